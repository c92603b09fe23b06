/*
 * Lists sessions with check boxes, puts the tags on the ticked ones and reports the outcome as a
 * toast. SimilarSessionsDialog creates the controller and the view; the controller holds the
 * entries, the selection and the assigning state, and the view draws from it. A click on a row
 * goes to the controller's toggle, and selectionChanged brings the result back to renderButton,
 * which updates the button and the check boxes. Rows are made in pages while the user scrolls, and
 * entriesChanged starts the list afresh.
 */
#include "tags/views/similar_sessions_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/toast_service.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "tags/similar_sessions_controller.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {
namespace {

QLabel *similarLabel(const QString &text, TextStyle style, QWidget *parent, bool muted = false)
{
    auto *label = new KitThemed<QLabel>(
        [muted](QLabel *l) {
            const ThemeColors &t = currentTheme();
            l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(cssColor(muted ? withOpacity(t.onSurface, 0.65) : t.onSurface)));
        },
        text, parent);
    label->setFont(textFont(style));
    return label;
}

// Toasts that outlive the dialog: through the application's toast service when there is one,
// else on the window's toaster.
void similarToast(QWidget *context, const QString &title, const QString &message, SnackbarType type)
{
    if (ToastService *toasts = ServiceRegistry::instance().find<ToastService>()) {
        toasts->show(title, message, type, 5000);
        return;
    }
    showZavorizSnackbar(context->window(), title, message, type);
}

// Rows made at a time: a window and more of them.
constexpr int kRowsPerPage = 40;

// One session in the list, with the whole row as click target. The row does not store whether it
// is ticked: the constructor's value only sets the box at first, and renderButton updates the box
// from the controller afterwards.
class SimilarSessionRow final : public QWidget {
public:
    SimilarSessionRow(const QString &title, const QString &subtitle, bool ticked, std::function<void()> onToggle,
                      QWidget *parent)
        : QWidget(parent), m_title(title), m_subtitle(subtitle), m_onToggle(std::move(onToggle))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 6, 4, 6);
        row->setSpacing(10);
        // The box's new value is ignored, as the controller decides what is selected; a click on
        // the box and one on the row take the same path.
        row->addWidget(new ZavorizCheckbox(ticked, [this](bool) { toggle(); }, QString(), this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(similarLabel(title, TextStyle::MediumBody, this));
        texts->addWidget(similarLabel(subtitle, TextStyle::SmallBody, this, true));
        row->addLayout(texts, 1);
    }

    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    void toggle()
    {
        // Runs a copy, so the function object stays alive even if the call leads to the end of
        // this row.
        const auto onToggle = m_onToggle;
        onToggle();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            toggle();
    }

private:
    QString m_title;
    QString m_subtitle;
    std::function<void()> m_onToggle;
};

// The card-style panel both forms share: the title above the list view.
QVBoxLayout *similarPanelLayout(QWidget *panel)
{
    panel->setMinimumSize(420, 320);
    panel->setMaximumSize(800, 600);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(similarLabel(QStringLiteral("Tag Similar Sessions"), TextStyle::MediumTitle, panel));
    return layout;
}

} // namespace

SimilarSessionsDialogView::SimilarSessionsDialogView(SimilarSessionsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_empty = similarLabel(QStringLiteral("No similar sessions found."), TextStyle::MediumBody, this, true);
    m_empty->setAlignment(Qt::AlignCenter);
    // The empty note and the scroll area have equal stretch, but render() shows just one of them,
    // which then fills the space.
    layout->addWidget(m_empty, 1);
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Has no parent here because setWidget below makes the scroll area its owner.
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("similarRows"));
    // The selector by object name keeps this style on the container, so it does not spread to the
    // rows inside.
    m_rows->setStyleSheet(QStringLiteral("#similarRows { background: transparent; }"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] { close(false); }, this);
    buttons->addWidget(m_cancel);
    m_assign = new ZavorizButton(QStringLiteral("Assign Tags"), [this] { assign(); }, this);
    buttons->addWidget(m_assign);
    layout->addLayout(buttons);
    // Near the end of the rows made, the next page of them.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Loads ahead by two viewport heights: with a maximum of 1600 and a viewport 300 high, the
        // next page is made from value 1000 on. When all rows exist, makeRows adds nothing.
        if (value >= m_scroll->verticalScrollBar()->maximum() - 2 * m_scroll->viewport()->height())
            makeRows(kRowsPerPage);
    });
    // New entries rebuild the list, while a change of selection or assigning state goes to
    // renderButton alone, which leaves the rows and the scroll position as they are.
    connect(&controller, &SimilarSessionsController::entriesChanged, this, &SimilarSessionsDialogView::render);
    connect(&controller, &SimilarSessionsController::selectionChanged, this, &SimilarSessionsDialogView::renderButton);
    connect(&controller, &SimilarSessionsController::assigningChanged, this, &SimilarSessionsDialogView::renderButton);
    // The signals report later changes only, so the first state is drawn here.
    render();
}

int SimilarSessionsDialogView::rowCount() const
{
    return int(m_controller.entries().size());
}

void SimilarSessionsDialogView::toggleRow(int index)
{
    m_controller.toggle(index);
}

// The index must lie between 0 and rowCount() - 1; the same holds for rowSubtitle.
QString SimilarSessionsDialogView::rowTitle(int index) const
{
    return SimilarSessionsController::sessionTitle(m_controller.entries().at(size_t(index)));
}

QString SimilarSessionsDialogView::rowSubtitle(int index) const
{
    return SimilarSessionsController::sessionSubtitle(m_controller.entries().at(size_t(index)));
}

void SimilarSessionsDialogView::assign()
{
    if (!m_controller.canAssign())
        return;
    // The result is empty when assigning failed, and the dialog then stays open with its selection
    // for another try. A count of 0 is not a failure: it takes the success path and closes.
    whenDone(m_controller.assignTagsToSelectedSessions(), this, [this](const std::optional<int> &count) {
        if (!count) {
            similarToast(this, QStringLiteral("Error"), QStringLiteral("Failed to assign tags: ") + m_controller.lastError(),
                         SnackbarType::Error);
            return;
        }
        // Shown before close(true), because the toast may need this view to find its window.
        similarToast(this, QStringLiteral("Success"),
                     QString::number(*count) + QStringLiteral(" tags assigned to selected sessions."), SnackbarType::Success);
        close(true);
    });
}

void SimilarSessionsDialogView::render()
{
    // takeAt passes the layout item to the caller, so it is deleted here. The item does not own
    // its widget, which is released with deleteLater so that a row whose own click led here
    // survives until control returns to the event loop. The stretch item has no widget.
    while (m_rowsLayout->count() > 0) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const ValueList &entries = m_controller.entries();
    m_empty->setVisible(entries.empty());
    m_scroll->setVisible(!entries.empty());
    // makeRows continues from this count, so it must be 0 before the first page of a new list.
    m_rowsMade = 0;
    m_rowsLayout->addStretch(1);
    makeRows(kRowsPerPage);
    renderButton();
}

// Adds up to count rows after those already made. With 95 entries and pages of 40, the calls bring
// m_rowsMade to 40, 80 and 95, and a further call makes none. Row i sits at layout position i,
// with the stretch behind the last row; renderButton relies on this to match rows with entries.
void SimilarSessionsDialogView::makeRows(int count)
{
    const int end = std::min(rowCount(), m_rowsMade + count);
    for (int i = m_rowsMade; i < end; ++i) {
        auto *row = new SimilarSessionRow(
            rowTitle(i), rowSubtitle(i), m_controller.isSelected(i), [this, i] { toggleRow(i); }, m_rows);
        m_rowsLayout->insertWidget(i, row); // before the stretch under the rows
    }
    m_rowsMade = std::max(m_rowsMade, end);
}

void SimilarSessionsDialogView::renderButton()
{
    m_assign->setEnabledFlag(m_controller.canAssign());
    // While storing, a spinner stands in place of the label; the label stays, unseen, so the
    // button keeps its width.
    const bool assigning = m_controller.isAssigning();
    m_assign->setCustomLabelColor(assigning ? std::optional<QColor>(QColor(Qt::transparent)) : std::nullopt);
    // The test for an existing spinner matters because this method also runs on selection changes,
    // and a second spinner must not be stacked on the first.
    if (assigning && !m_spinner) {
        m_spinner = new ZavorizProgressSpinner(16, 2, withOpacity(currentTheme().kitPrimaryForeground, 0.5),
                                               m_assign);
        // Lets mouse events pass through the spinner to the button beneath it.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *centre = new QHBoxLayout(m_assign);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(m_spinner, 0, Qt::AlignCenter);
        m_spinner->show();
    } else if (!assigning && m_spinner) {
        // A widget can hold only one layout, so the old one must go before the next run can
        // install its own. Deleting a layout leaves its widgets alive, hence the separate delete
        // of the spinner.
        delete m_assign->layout();
        delete m_spinner;
    }
    // Keep the check boxes in step with the selection.
    for (int i = 0; i < m_rowsMade; ++i) {
        // Covers the rows made so far; rows made later read their state from the controller in
        // makeRows.
        if (QWidget *row = m_rowsLayout->itemAt(i)->widget())
            if (auto *box = row->findChild<ZavorizCheckbox *>())
                box->setState(m_controller.isSelected(i));
    }
}

// The view holds no pointer to its dialog, so it climbs its parents to the nearest ZavorizDialog.
// That one finishes with true after an assignment and is dismissed on Cancel; with no such parent
// the call does nothing.
void SimilarSessionsDialogView::close(bool assigned)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
            if (assigned)
                dialog->finish(QVariant(true));
            else
                dialog->dismiss();
            return;
        }
    }
}

SimilarSessionsDialog::SimilarSessionsDialog(ZavorizDatabase &database, ValueList sessions, std::vector<TagModel> tags,
                                             QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *layout = similarPanelLayout(this);
    // Owned by this widget, because the view keeps only a reference to the controller and uses it
    // for as long as it is shown.
    auto *controller = new SimilarSessionsController(database, std::move(sessions), std::move(tags), this);
    m_view = new SimilarSessionsDialogView(*controller, this);
    layout->addWidget(m_view, 1);
}

} // namespace zavoriz

#include "moc_similar_sessions_dialog.cpp"
