/*
 * Searches stored sessions as the user types. The text goes to a controller, whose results, busy
 * state and panel state come back through its changed signal into render(). That fills the list
 * through listResults(), sizes it and has makeRowsInView() build widgets for the rows near the
 * viewport, as scrolling does again later. A click leads to selectResult(), which fetches the
 * session before it touches the field or calls the owner. The controller holds the search state;
 * the widget remembers the listed ids to tell whether the list must be rebuilt.
 */
#include "training/components/views/training_session_simple_search_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "training/components/training_session_search_controller.h"
#include "utils/when_done.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

// The initial session only supplies the field's text: the code here starts no search for it and
// does not call the owner back. The controller is a child of the widget and is deleted with it.
TrainingSessionSimpleSearchWidget::TrainingSessionSimpleSearchWidget(
    ZavorizDatabase &database, std::optional<TrainingSession> initialSession,
    SessionSelected onSessionSelected, QWidget *parent)
    : QWidget(parent), m_controller(new TrainingSessionSearchController(database, this)),
      m_onSessionSelected(std::move(onSessionSelected))
{
    setObjectName(QStringLiteral("trainingSessionSimpleSearch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    ZavorizTextFieldOptions options;
    options.label = QStringLiteral("Training Session");
    options.hint = QStringLiteral("Search for training sessions...");
    if (initialSession)
        options.text = TrainingSessionSearchController::sessionDisplayText(*initialSession);
    // Renders at once as well as on the controller's signal, because the clear button depends on
    // the text alone and must follow each edit.
    options.onChanged = [this](const QString &text) {
        m_controller->performSearch(text);
        render();
    };
    options.onSubmitted = [this](const QString &text) { m_controller->performSearch(text); };
    m_field = new ZavorizDenseTextField(std::move(options), this);
    // Installed only once m_field is set, because eventFilter() reads m_field for each event it
    // gets.
    m_field->lineEdit()->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_clear = new ZavorizIconButton(
        materialIcon("close"), [this] { clearSelection(); }, 16, this);
    m_clear->setTooltipText(QStringLiteral("Clear selection"));
    row->addWidget(m_clear);
    layout->addLayout(row);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("sessionSearchResults"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(1, 1, 1, 1);
    m_busy = new QWidget(m_panel);
    auto *busyLayout = new QVBoxLayout(m_busy);
    auto *bike = new ZavorizIconSvgAnimated(ZavorizSvgVariant::Bike, std::nullopt, m_busy);
    bike->setFixedSize(32, 32);
    busyLayout->addWidget(bike, 0, Qt::AlignHCenter);
    auto *searching = new QLabel(QStringLiteral("Searching..."), m_busy);
    searching->setAlignment(Qt::AlignCenter);
    busyLayout->addWidget(searching);
    m_panelLayout->addWidget(m_busy);
    m_empty = new QLabel(QStringLiteral("No training sessions found"), m_panel);
    static_cast<QLabel *>(m_empty)->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #9E9E9E; padding: 12px;"));
    m_panelLayout->addWidget(m_empty);
    m_list = new QListWidget(m_panel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectResult(m_list->row(item)); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TrainingSessionSimpleSearchWidget::makeRowsInView);
    m_panelLayout->addWidget(m_list);
    layout->addWidget(m_panel);
    layout->addStretch();

    connect(m_controller, &TrainingSessionSearchController::changed, this,
            &TrainingSessionSimpleSearchWidget::render);
    connect(m_controller, &TrainingSessionSearchController::searchFailed, this,
            [this](const QString &message) {
                showZavorizSnackbar(this, message, QString(), SnackbarType::Error);
            });
    render();
}

QString TrainingSessionSimpleSearchWidget::text() const
{
    return m_field->text();
}

bool TrainingSessionSimpleSearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->lineEdit() && event->type() == QEvent::FocusOut)
        m_controller->focusLost();
    return QWidget::eventFilter(watched, event);
}

// The order matters: listResults() gives the rows their size hints, the list's height is summed
// from those, and makeRowsInView() uses that height to decide how far to go.
void TrainingSessionSimpleSearchWidget::render()
{
    const ThemeColors &theme = currentTheme();
    m_clear->setVisible(!m_field->text().isEmpty());
    m_panel->setVisible(m_controller->isPanelShown());
    m_panel->setStyleSheet(
        QStringLiteral(
            "#sessionSearchResults { background: %1; border: 1px solid #E0E0E0; border-radius: 8px; }")
            .arg(theme.surface.name()));
    const bool searching = m_controller->isSearching();
    const auto &results = m_controller->results();
    m_busy->setVisible(searching);
    m_empty->setVisible(!searching && results.empty());
    m_list->setVisible(!searching && !results.empty());
    m_list->setStyleSheet(
        QStringLiteral(
            "QListWidget { background: transparent; color: %1; } QListWidget::item:hover { background: %2; }")
            .arg(theme.onSurface.name(QColor::HexArgb),
                 withOpacity(theme.primary, 0.1).name(QColor::HexArgb)));
    listResults();
    int height = 0;
    for (int i = 0; i < m_list->count(); ++i)
        height += m_list->item(i)->sizeHint().height();
    // Two rows of 44 and one of 32 make 120, so the list is 122 tall and the panel 124. Five rows
    // of 44 make 220, which is cut to 196 and scrolls; the panel then gets 198.
    m_list->setFixedHeight(qMin(height + 2, 196));
    makeRowsInView();
    // The box is as tall as what it shows, up to 200.
    const int shown = searching ? 80 : results.empty() ? 44 : m_list->height() + 2;
    m_panel->setFixedHeight(qMin(shown, 200));
}

// The comparison looks at ids and their order. When they match, the rows stay as they are, along
// with their widgets and the scroll position, so a render with unchanged hits costs little.
void TrainingSessionSimpleSearchWidget::listResults()
{
    const auto &results = m_controller->results();
    // Sizes are compared first because std::equal reads as many ids as there are results and would
    // run past the end of a shorter m_listedIds.
    const bool same =
        results.size() == m_listedIds.size() &&
        std::equal(results.begin(), results.end(), m_listedIds.begin(),
                   [](const TrainingSessionSearchResult &hit, const QString &id) { return hit.id == id; });
    if (same)
        return;
    m_list->clear();
    m_listedIds.clear();
    // All rows in one insertion (one layout of the list), each as tall as its texts.
    m_list->model()->insertRows(0, int(results.size()));
    for (size_t i = 0; i < results.size(); ++i) {
        const TrainingSessionSearchResult &hit = results[i];
        QListWidgetItem *item = m_list->item(int(i));
        item->setData(Qt::UserRole, hit.id);
        // The height is set from the hit's texts before its widget exists, since render() adds up
        // the heights of rows that may not have been built.
        item->setSizeHint(QSize(0, TrainingSessionSearchController::resultSubtitle(hit).isEmpty() ? 32 : 44));
        m_listedIds.push_back(hit.id);
    }
}

void TrainingSessionSimpleSearchWidget::makeRowsInView()
{
    const auto &results = m_controller->results();
    // Rows and hits are paired by index, so nothing is built while the counts differ, as when a
    // scroll signal arrives with the list cleared for refilling.
    if (m_list->count() == 0 || size_t(m_list->count()) != results.size())
        return;
    const QModelIndex top = m_list->indexAt(QPoint(1, 1));
    // Goes one tall row past the visible part. With a height of 196 the reach is 240, so in an
    // unscrolled list of 44-pixel rows the tops 0 to 220 qualify and six widgets are made; the row
    // at 264 ends the loop.
    const int reach = std::max(m_list->viewport()->height(), m_list->height()) + 44;
    for (int row = top.isValid() ? top.row() : 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (m_list->visualItemRect(item).top() > reach)
            break;
        if (m_list->itemWidget(item))
            continue;
        const TrainingSessionSearchResult &hit = results[size_t(row)];
        m_list->setItemWidget(item, hitRow(TrainingSessionSearchController::resultDisplayText(hit),
                                           TrainingSessionSearchController::resultSubtitle(hit)));
    }
}

// Created without a parent: setItemWidget() in makeRowsInView() hands the row to the list, which
// then owns it.
QWidget *TrainingSessionSimpleSearchWidget::hitRow(const QString &title, const QString &subtitle)
{
    // The row only shows the texts: the list under it takes the hover tint and the click.
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setStyleSheet(
        QStringLiteral("background: transparent; color: %1;").arg(currentTheme().onSurface.name()));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("sessionHitTitle"));
    column->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new QLabel(subtitle, row);
        subtitleLabel->setObjectName(QStringLiteral("sessionHitSubtitle"));
        subtitleLabel->setFont(textFont(TextStyle::SmallBody, 10));
        column->addWidget(subtitleLabel);
    }
    return row;
}

// An index outside the current results is ignored. The pick takes effect only when the session
// arrives: until then the field, the panel and the owner are left alone.
void TrainingSessionSimpleSearchWidget::selectResult(int index)
{
    const auto &results = m_controller->results();
    if (index < 0 || size_t(index) >= results.size())
        return;
    whenDone(m_controller->sessionOf(results[size_t(index)]), this,
             [this](const std::optional<TrainingSession> &session) {
                 if (!session)
                     return; // the row has gone: nothing changes
                 {
                     // Blocks the line edit's signals so that the filled-in title is not taken for
                     // typing, which would search for it.
                     const QSignalBlocker quiet(m_field->lineEdit());
                     m_field->setText(TrainingSessionSearchController::sessionDisplayText(*session));
                 }
                 // Comes before clearFocus(), whose focus-out event leads through eventFilter() to
                 // focusLost(): by then the controller has already been told of the pick.
                 m_controller->closeAfterPick();
                 if (m_onSessionSelected)
                     m_onSessionSelected(session);
                 m_field->lineEdit()->clearFocus();
                 render();
             });
}

// Empties the field without starting a search and resets the controller before telling the owner,
// so an owner that reads text() in its callback finds it empty already. The last render() hides
// the clear button.
void TrainingSessionSimpleSearchWidget::clearSelection()
{
    {
        const QSignalBlocker quiet(m_field->lineEdit());
        m_field->setText(QString());
    }
    m_controller->clear();
    if (m_onSessionSelected)
        m_onSessionSelected(std::nullopt);
    render();
}

} // namespace zavoriz

#include "moc_training_session_simple_search_widget.cpp"
