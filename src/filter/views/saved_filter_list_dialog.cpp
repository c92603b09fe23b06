/*
 * Lets the user pick or delete a saved filter in a dialog. SavedFilterListDialog::show builds a
 * SavedFilterListView, which loads the filters from the repository and hands them to a
 * SavedFilterList to draw as rows. A press on a row travels back through the list's callback to
 * choose(), which stores the filter, emits filterChosen and then finishes the dialog; show()
 * copies the filter on that signal and delivers it when the dialog's future completes. A delete
 * goes to the repository first, and the rows change only after the reload that follows.
 */
#include "filter/views/saved_filter_list_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "filter/file_zavoriz_filter_repository.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace zavoriz {

namespace {

// One row of the list: a press anywhere on it picks the filter, not only on its name.
class SavedFilterRow final : public QWidget {
public:
    // The callback may be empty; a release is then passed to QWidget like any other unused event.
    SavedFilterRow(std::function<void()> onPressed, QWidget *parent) : QWidget(parent), m_onPressed(std::move(onPressed))
    {
        setObjectName(QStringLiteral("savedFilterRow"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The pick happens on release, and only while the pointer is still inside the row, so a user
    // who pressed the wrong row can drag off it and let go without choosing. The position is
    // relative to the row, which is why it is compared with rect().
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPressed)
            m_onPressed();
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onPressed;
};

// The line under the title, drawn in the colours of the theme shown now.
class TitleDivider final : public QWidget {
public:
    explicit TitleDivider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("savedFiltersDivider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The theme is read at each paint rather than stored, so a repaint is enough to pick up a
    // theme change.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), withOpacity(currentTheme().onSurface, 0.2));
    }
};

}  // namespace

// render() comes last because it fills m_rows. Either callback may be empty, in which case the
// matching press does nothing.
SavedFilterList::SavedFilterList(QList<SavedZavorizFilter> filters, Callback onSelected, Callback onDeleted, QWidget *parent)
    : QWidget(parent), m_filters(std::move(filters)), m_onSelected(std::move(onSelected)), m_onDeleted(std::move(onDeleted))
{
    setObjectName(QStringLiteral("savedFilterList"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    render();
}

void SavedFilterList::setFilters(QList<SavedZavorizFilter> filters)
{
    m_filters = std::move(filters);
    render();
}

// Rebuilds the rows from m_filters. The closures hold their own copy of the filter, not a
// reference into m_filters, because setFilters() replaces that list while old rows may still
// exist.
void SavedFilterList::render()
{
    clearLayoutLater(m_rows);
    for (const SavedZavorizFilter &filter : m_filters) {
        auto *row = new SavedFilterRow([this, filter] {
            if (m_onSelected)
                m_onSelected(filter);
        }, this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 0, 0);
        // The name carries the same callback as the row around it, so that a press on the button
        // picks the filter just as one beside it does.
        auto *name = new ZavorizTextButton(filter.name, [this, filter] {
            if (m_onSelected)
                m_onSelected(filter);
        }, row);
        name->setObjectName(QStringLiteral("savedFilterName"));
        line->addWidget(name, 1, Qt::AlignLeft);
        // Only reports the wish to delete: the row stays until the owner calls setFilters() with a
        // list that lacks the filter.
        auto *remove = new ZavorizIconButton(materialIcon(u"delete"), [this, filter] {
            if (m_onDeleted)
                m_onDeleted(filter);
        }, 14, row);
        remove->setBorderless(true);
        remove->setTooltipText(QStringLiteral("Delete filter"));
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
    // The stretch takes the spare height below the last row, which keeps a short list at the top
    // instead of spreading its rows over the panel.
    m_rows->addStretch(1);
}

// The repository is not owned and may be null; the view then shows its title over an empty list.
SavedFilterListView::SavedFilterListView(AbstractZavorizFilterRepository *repository, QWidget *parent)
    : QWidget(parent), m_repository(repository)
{
    setObjectName(QStringLiteral("savedFilterListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(QStringLiteral("Saved Filters"), this);
    title->setFont(textFont(TextStyle::LargeTitle));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(new TitleDivider(this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new SavedFilterList({}, [this](const SavedZavorizFilter &f) { choose(f); },
                                 [this](const SavedZavorizFilter &f) { remove(f); });
    // The scroll area takes ownership of the list, which was made without a parent.
    scroll->setWidget(m_list);
    // The list lies on the dialog's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), since QScrollArea turns the background fill of its widget on when
    // it takes it.
    m_list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // Comes after m_list is set, because the completion handler writes to it.
    loadFilters();
}

// Runs at construction and again after a delete. Without a repository it returns at once and
// filtersLoaded is not emitted, so a caller must not wait for that signal in this case.
void SavedFilterListView::loadFilters()
{
    if (!m_repository)
        return;
    whenDone(m_repository->getFilters(), this, [this](QList<SavedZavorizFilter> filters) {
        m_list->setFilters(std::move(filters));
        emit filtersLoaded();
    });
}

// The order matters: m_chosen is set before the signal because the receiver in show() reads
// chosen(), and the signal precedes finish() so that the copy exists when the dialog's future
// completes. The QVariant only marks the dialog as finished rather than dismissed; its value is
// not read in show().
void SavedFilterListView::choose(const SavedZavorizFilter &filter)
{
    m_chosen = filter;
    emit filterChosen();
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->finish(QVariant(true));
}

// Deletes by id and then reloads from the repository instead of dropping the row here, so the list
// shows what the store holds.
void SavedFilterListView::remove(const SavedZavorizFilter &filter)
{
    if (!m_repository)
        return;
    // A failed delete is logged and the list stays as it is.
    whenDone(m_repository->deleteFilter(filter.id), this, [this] { loadFilters(); });
}

QFuture<std::optional<SavedZavorizFilter>> SavedFilterListDialog::show(QWidget *context, AbstractZavorizFilterRepository *repository)
{
    // The lookup may also find nothing; the view accepts a null repository.
    if (!repository)
        repository = ServiceRegistry::instance().find<AbstractZavorizFilterRepository>();
    auto *view = new SavedFilterListView(repository);
    // A panel of 600 by 600: the view fills it inside the panel's padding, so nothing scrolls.
    constexpr int dialogSide = 600;
    view->setFixedHeight(dialogSide - 2 * ZavorizDialog::desktopKitPadding);
    view->setMinimumWidth(dialogSide - 2 * ZavorizDialog::desktopKitPadding);
    // Shared between the signal handler and the continuation, so the picked filter can be
    // delivered without asking the view, which need not outlive its dialog.
    auto chosen = std::make_shared<std::optional<SavedZavorizFilter>>();
    QObject::connect(view, &SavedFilterListView::filterChosen, [chosen, view] { *chosen = view->chosen(); });
    ZavorizDialogOptions options;
    options.maxWidth = dialogSide;
    return andThen(ZavorizDialog::show(view, context, options),
                   [chosen](const ZavorizDialog::Result &result) -> std::optional<SavedZavorizFilter> {
                       // A dismissed dialog has no result, and the caller gets nullopt.
                       if (!result)
                           return std::nullopt;
                       return *chosen;
                   });
}

}  // namespace zavoriz

#include "moc_saved_filter_list_dialog.cpp"
