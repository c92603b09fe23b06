/*
 * Builds the month list beside the workbench and turns clicks, filter text and menu choices into
 * commands on the shared SessionExplorerState. The state answers with changed(), upon which
 * render() picks which of three stacked pages shows: the list, a message or a loading bar. Filter
 * text takes another way, through a short delay into applyFilter() and the list model, whose reset
 * also ends in render(). Tag changes from the menu are written to the database first and reach the
 * state in memory only once the write has succeeded. Menu, dialog and snackbar callbacks run
 * later, so they hold copies of ids and sessions rather than references.
 */
#include "training/session_explorer/views/session_explorer_side_list.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "utils/uuid_generator.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "tags/tag_color.h"
#include "tags/tag_entity.h"
#include "tags/tag_remove.h"
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "training/session_explorer/views/similar_sessions_dialog_with_query.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_item_delegate.h"
#include "training/training_log.h"
#include "utils/future_outcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

constexpr int kSideListWidth = 280;

// Falls back on Qt's own UUIDs when the registry holds no generator, so tags can be given an id
// without that service.
QString newTagId()
{
    if (const UuidGenerator *uuid = ServiceRegistry::instance().find<UuidGenerator>())
        return uuid->v4();
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The small square chip that stands for a tag's colour in the menu (a filled square glyph).
QChar tagSquareGlyph()
{
    return materialIcon("stop");
}

// A tag entry of the session without a colour shows black.
QColor removeEntryColor(const QString &color)
{
    return color.isEmpty() ? QColor::fromRgba(0xFF000000) : readChipColor(color);
}

} // namespace

// The button handlers use m_model, which is created further down; that works because they run on a
// click, after construction. The closing render() needs the model, the stack and the message
// label, so it has to stay behind all of them.
SessionExplorerPageSideList::SessionExplorerPageSideList(SessionExplorerState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("SessionExplorerPageSideList"));
    setFixedWidth(kSideListWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    ZavorizTextFieldOptions filterOptions;
    filterOptions.label = QStringLiteral("Filter");
    filterOptions.hint = QStringLiteral("Filter sessions...");
    // Starting a running timer begins its interval again, so typing "run" with less than 300 ms
    // between the keys filters once, 300 ms after the last key.
    filterOptions.onChanged = [this](const QString &) { m_debounce.start(); };
    m_filter = new ZavorizDenseTextField(filterOptions);
    column->addWidget(m_filter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_import = new ZavorizIconButton(materialIcon("upload_file"), [this] {
        if (m_importAction)
            m_importAction();
    });
    m_import->setObjectName(QStringLiteral("importTrainingFilesButton"));
    m_import->setTooltipText(QStringLiteral("Import training file (.tcx, .fit)"));
    // Stays hidden until setImportAction() supplies something to run.
    m_import->hide();
    buttons->addWidget(m_import);
    // Once the load is done the filter is applied with the text then in the field, which may
    // include typing the delay timer has not handed on yet.
    m_refresh = new ZavorizIconButton(materialIcon("refresh"), [this] {
        whenDone(m_state.loadTrainingSessions(), this, [this] { applyFilter(); });
    });
    m_refresh->setTooltipText(QStringLiteral("Refresh Sessions"));
    m_expandAll = new ZavorizIconButton(materialIcon("unfold_more"), [this] { m_model->toggleExpandAll(); });
    m_expandAll->setTooltipText(QStringLiteral("Expand/Collapse All"));
    m_sort = new ZavorizIconButton(materialIcon("arrow_downward"), [this] {
        m_state.toggleSortOrder();
        applyFilter();
    });
    for (KitButton *button : {m_refresh, m_expandAll, m_sort})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_model = new SessionExplorerListModel(state, this);
    m_delegate = new SessionItemDelegate(*m_model, this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("sessionExplorerMonthList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Month rows and cards differ in height, and a card grows with its tag chips, so scrolling by
    // whole rows would jump unevenly.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A click is not a selection here: eventFilter() turns it into a command, and membership in
    // the workbench is kept by the state.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards' tag chips wrap at the rows' width: a scroll bar coming or going lays them out anew.
    m_list->setResizeMode(QListView::Adjust);
    // In a scroll area the mouse events arrive at the viewport, so a filter on the list itself
    // would not see the clicks on the rows.
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_delegate, &SessionItemDelegate::repaintNeeded, m_list->viewport(),
            qOverload<>(&QWidget::update));
    // A month opening or closing changes the heights of its cards at every step.
    connect(m_model, &SessionExplorerListModel::animationStep, m_list, [this] {
        // A repaint alone would keep the old row positions, since the view asks for row heights
        // when it lays out its items.
        m_list->doItemsLayout();
        m_list->viewport()->update();
    });

    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(m_loading);
    auto *bar = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt show a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(bar, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_stack = new QStackedLayout;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_message);
    m_stack->addWidget(m_loading);
    column->addLayout(m_stack, 1);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(300);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        m_searchQuery = m_filter->text();
        // A new text is a new search, so applyFilter() may again open the first month that
        // matches. Without this reset only the first search would open one.
        m_hasAutoExpanded = false;
        applyFilter();
    });
    connect(&state, &SessionExplorerState::changed, this, &SessionExplorerPageSideList::render);
    // render() reads the model's shown months, and these can change through the filter text alone,
    // without a change of the state.
    connect(m_model, &QAbstractItemModel::modelReset, this, &SessionExplorerPageSideList::render);
    refreshKitStyle();
    render();
}

SessionExplorerPageSideList::~SessionExplorerPageSideList() = default;

// The label keeps its last text while another page is shown, so the current page decides: the
// result is empty while the list or the loading bar is up.
QString SessionExplorerPageSideList::messageText() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

// The pattern is needed twice: the delegate draws the cards with it, and openDetails() puts it
// into the tab title. Rows already on screen need the repaint to pick it up.
void SessionExplorerPageSideList::setDatePattern(const QString &pattern)
{
    m_datePattern = pattern;
    m_delegate->setDatePattern(pattern);
    m_list->viewport()->update();
}

// An empty function hides the button again.
void SessionExplorerPageSideList::setImportAction(std::function<void()> action)
{
    m_importAction = std::move(action);
    m_import->setVisible(bool(m_importAction));
}

// Hands the field's text to the model, then opens the first shown month once per search. If "run"
// leaves 2024-05 and 2024-03 in that order, 2024-05 is opened. The flag then stays set, so a later
// refresh or change of sort order does not reopen a month the user has closed. When nothing
// matches, the flag stays clear and a later call can still open one.
void SessionExplorerPageSideList::applyFilter()
{
    const QString text = m_filter->text();
    m_model->setFilterText(text);
    if (!text.isEmpty() && !m_hasAutoExpanded && !m_model->shownMonths().empty()) {
        m_hasAutoExpanded = true;
        const QString first = m_model->shownMonths().front().key;
        // toggleMonth() would close a month that is already open, hence the check.
        if (!m_state.isMonthExpanded(first))
            m_state.toggleMonth(first);
    }
}

// The checks run in order of priority: a running load hides everything else, then comes the
// message for an empty list, then the list itself. The sort button is updated first because the
// early returns would otherwise skip it.
void SessionExplorerPageSideList::render()
{
    m_sort->setGlyph(materialIcon(m_state.sortAscending() ? "arrow_upward" : "arrow_downward"));
    m_sort->setTooltipText(m_state.sortAscending() ? QStringLiteral("Sort Oldest First")
                                                   : QStringLiteral("Sort Newest First"));
    if (m_state.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (m_model->shownMonths().empty()) {
        // A failed load keeps the previous sessions, so the error is shown only when there are
        // none at all. With old sessions present and a filter that matches nothing, the message
        // speaks of the search instead.
        if (!m_state.loadError().isEmpty() && m_state.sessions().empty())
            m_message->setText(QStringLiteral("Failed to load sessions: ") + m_state.loadError());
        else
            m_message->setText(m_model->filterText().isEmpty()
                                   ? QStringLiteral("No sessions")
                                   : QStringLiteral("No sessions match your search"));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    m_stack->setCurrentWidget(m_list);
}

// The colour is read from the current theme at the time of the call and baked into the style
// sheet, so after a theme change this has to run again.
void SessionExplorerPageSideList::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme.kitMutedForeground.name()));
    m_message->setFont(textFont(TextStyle::MediumBody, 13));
    m_list->viewport()->update();
}

// Acts on the release of a button. Returning true keeps the release from the list view, also when
// it falls below the last row or comes from a button without a use here. Other events go on to the
// view as usual.
bool SessionExplorerPageSideList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The event's position is already in viewport coordinates, which indexAt() and the
        // delegate's rectangles use as well.
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            if (mouse->button() == Qt::LeftButton)
                clickRow(index.row(), mouse->position().toPoint());
            else if (mouse->button() == Qt::RightButton &&
                     m_model->kindAt(index.row()) == SessionExplorerListModel::RowKind::Session)
                openSessionMenu(index.row(), mouse->position().toPoint(), false);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A click on a month row opens or closes it; on a card it opens the menu or moves the session into
// or out of the workbench.
void SessionExplorerPageSideList::clickRow(int row, QPoint viewportPosition)
{
    if (m_model->kindAt(row) == SessionExplorerListModel::RowKind::Month) {
        m_state.toggleMonth(m_model->monthKeyAt(row));
        return;
    }
    const QRect rect = m_list->visualRect(m_model->index(row));
    // The button is part of the drawn row and not a widget, so the click is tested against its
    // rectangle. This has to come before the workbench step, or opening the menu would also add or
    // remove the session.
    if (SessionItemDelegate::moreButtonRect(rect).contains(viewportPosition)) {
        openSessionMenu(row, viewportPosition, true);
        return;
    }
    const QString id = m_model->sessionAt(row).id;
    if (m_state.isInWorkbench(id))
        m_state.removeFromWorkbench(id);
    else
        m_state.addToWorkbenchById(id);
}

void SessionExplorerPageSideList::openSessionMenu(int row, QPoint viewportPosition, bool fromMoreButton)
{
    // A copy, because the menu is built only after the kinds of tag have been read, and by then
    // the rows may have changed.
    const TrainingSessionSearchResult session = m_model->sessionAt(row);
    QPoint at;
    QPoint offset;
    if (fromMoreButton) {
        const QRect card = SessionItemDelegate::cardRect(m_list->visualRect(m_model->index(row)));
        at = m_list->viewport()->mapTo(window(), card.topRight());
    } else {
        // A right click opens the menu at the pointer, moved up by 16 when at least 320 remain
        // below it. In a window 800 high, a click at y 400 leaves 400 and is moved; one at y 600
        // leaves 200 and is not.
        at = m_list->viewport()->mapTo(window(), viewportPosition);
        if (window()->height() - at.y() >= 320)
            offset = QPoint(0, -16);
    }
    // A right click passes on the month of its row. From the button no month is passed, and
    // sessionMenuItems() works it out from the start time.
    const std::optional<QString> monthKey =
        fromMoreButton ? std::nullopt : std::optional<QString>(m_model->monthKeyAt(row));
    // The kinds of tag are read each time the menu opens, and the menu shows with them: a menu
    // shown before the answer would keep "Loading tags..." while it is open. A failed read
    // leaves "Loading tags..." in it.
    whenDone(settle(getAbstractTags(m_state.database())), this,
             [this, session, monthKey, at, offset](Outcome<std::vector<AbstractTagModel>> kinds) {
                 // After a failed read the kinds from an earlier successful one, if there was one,
                 // stay in place and are offered again.
                 if (kinds.ok())
                     m_abstractTags = std::move(*kinds.value);
                 else
                     training_log::error(QStringLiteral("Could not read the kinds of tag: ") + kinds.error);
                 showMenu(this, sessionMenuItems(session, monthKey), at, offset);
             });
}

// Builds the entries anew for each opening, so they reflect the tags the session had when its row
// was clicked. The handlers capture by value because they run when an entry is picked, long after
// the references passed in here have ended.
QList<ZavorizMenuItem>
SessionExplorerPageSideList::sessionMenuItems(const TrainingSessionSearchResult &session,
                                              const std::optional<QString> &monthKey)
{
    QList<ZavorizMenuItem> items;
    const QString id = session.id;
    items << ZavorizMenuItem{materialIcon("open_in_new"), QStringLiteral("Open Details"),
                             [this, id] { openDetails(id); }};

    QList<ZavorizMenuItem> multiple;
    std::optional<QString> month = monthKey;
    // A session without start time opened from the button ends up without a month, and its menu
    // then has no "Add all for month" entries.
    if (!month && session.startTime)
        month = monthKeyOf(*session.startTime);
    for (const TrainingSessionSearchTag &tag : session.tags) {
        const QString code = tag.tagTypeCode();
        // The search behind these entries goes by type code, so a tag without one has nothing to
        // search for.
        if (code.isEmpty())
            continue;
        const QString name = tag.name();
        multiple << ZavorizMenuItem{materialIcon("playlist_add"), QStringLiteral("Add all ") + name,
                                    [this, code] { openAllWithTag(code, std::nullopt); }};
        if (month)
            multiple << ZavorizMenuItem{materialIcon("date_range"),
                                        QStringLiteral("Add all for month ") + name,
                                        [this, code, month] { openAllWithTag(code, month); }};
    }
    const QChar submenu = materialIcon("chevron_right");
    // Left out when none of the session's tags has a type code, so no empty submenu appears.
    if (!multiple.isEmpty())
        items << ZavorizMenuItem{
            materialIcon("playlist_add"), QStringLiteral("Add Multiple"), {}, multiple, submenu};
    items << ZavorizMenuItem{materialIcon("add_circle_outline"), QStringLiteral("Add to Workbench"),
                             [this, id] { m_state.addToWorkbenchById(id); }};

    QList<ZavorizMenuItem> add;
    // A session without start time opens the dialog at the present moment.
    const QDateTime date = session.startTime.value_or(QDateTime::currentDateTime());
    add << ZavorizMenuItem{materialIcon("label"), QStringLiteral("Open tag dialog..."), [this, id, date] {
                               AssignTagDialogOptions options;
                               options.sessionId = id;
                               options.database = &m_state.database();
                               // The dialog's save may come after this list has been destroyed;
                               // the guarded pointer then reads null and the handler returns.
                               QPointer<SessionExplorerPageSideList> self(this);
                               options.onSave = [self](const std::vector<TagModel> &) {
                                   if (!self)
                                       return;
                                   showZavorizSuccessSnackbar(self, QStringLiteral("Success"),
                                                              QStringLiteral("Tags assigned to session"));
                                   // The saved tags are not merged into the state one by one as
                                   // assignTag() does; loading the sessions again brings them in.
                                   self->m_state.loadTrainingSessions();
                               };
                               AssignTagDialog::show(this, date, options);
                           }};
    // Reached as long as no read of the kinds has succeeded.
    if (!m_abstractTags) {
        add << ZavorizMenuItem{
            materialIcon("schedule"), QStringLiteral("Loading tags..."), {}, {}, {}, false};
    } else {
        for (const AbstractTagModel &kind : *m_abstractTags) {
            ZavorizMenuItem entry{tagSquareGlyph(), kind.displayName(),
                                  [this, session, kind] { assignTag(session, kind); }};
            entry.iconColor = readChipColor(kind.color);
            add << entry;
        }
    }
    items << ZavorizMenuItem{materialIcon("label"), QStringLiteral("Add tag"), {}, add, submenu};

    if (!session.tags.empty()) {
        QList<ZavorizMenuItem> remove;
        for (const TrainingSessionSearchTag &tag : session.tags) {
            QString name = tag.name();
            if (name.isEmpty())
                name = QStringLiteral("Unknown Tag");
            const QString tagId = tag.id();
            // Removal goes by the tag's own id, so of two tags with the same name only the chosen
            // one is removed.
            ZavorizMenuItem entry{tagSquareGlyph(), name, [this, id, tagId] { removeTagEntry(id, tagId); }};
            entry.iconColor = removeEntryColor(tag.color());
            remove << entry;
        }
        items << ZavorizMenuItem{
            materialIcon("delete_outline"), QStringLiteral("Remove tag"), {}, remove, submenu};
    }
    return items;
}

// Without a month the whole state is searched. The filter text plays no part, so sessions it hides
// in the list are added too.
void SessionExplorerPageSideList::openAllWithTag(const QString &tagTypeCode,
                                                 const std::optional<QString> &monthKey)
{
    const std::vector<TrainingSessionSearchResult> found =
        monthKey ? m_state.getSessionsWithTagForMonth(tagTypeCode, *monthKey)
                 : m_state.getSessionsWithTag(tagTypeCode);
    // Can happen although the menu was opened on a tagged session: the tags may have changed while
    // it was open.
    if (found.empty()) {
        showZavorizSnackbar(this, QStringLiteral("No sessions found"),
                            QStringLiteral("No sessions found with tag \"%1\"").arg(tagTypeCode) +
                                (monthKey ? QStringLiteral(" for this month") : QString()),
                            SnackbarType::Info);
        return;
    }
    QStringList ids;
    for (const TrainingSessionSearchResult &s : found)
        ids << s.id;
    // Passes the ids in one call; the state itself skips those already in the workbench or being
    // added.
    m_state.addMultipleToWorkbench(ids);
}

// Stores a new tag of this kind for the session, then shows it on the card without loading the
// sessions again, and offers to tag similar sessions. The write is asynchronous, so the method
// returns before the tag exists.
void SessionExplorerPageSideList::assignTag(const TrainingSessionSearchResult &session,
                                            const AbstractTagModel &kind)
{
    Tag tag;
    // The id is made here so that the stored row and the entry in memory share it;
    // removeTagEntry() later finds the tag in both by this id.
    tag.id = newTagId();
    tag.abstractTagId = kind.id;
    // All four times get the same value, so the tag marks a moment and not a span. For a session
    // that starts at 07:30 on 2024-05-01, the day fields hold 07:30 as well, not midnight.
    tag.startTime = tag.endTime = tag.startDay = tag.endDay =
        session.startTime.value_or(QDateTime::currentDateTime());
    tag.sessionId = session.id;
    tag.integration = QStringLiteral("zavoriz");
    const QString sessionId = session.id;
    whenDone(settle(insertTag(m_state.database(), tag)), this,
             [this, tag, kind, sessionId](Outcome<void> stored) {
                 // Nothing in memory has been touched yet, so a failed write leaves the card as it
                 // was.
                 if (!stored.ok()) {
                     training_log::error(QStringLiteral("Failed to assign tag: ") + stored.error);
                     showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                              QStringLiteral("Failed to assign tag: ") + stored.error);
                     return;
                 }
                 m_state.addTagToSession(sessionId, TrainingSessionSearchTag(tag.id, kind.displayName(),
                                                                             kind.tagTypeCode, kind.color));
                 const TagModel model = TagModel::fromEntity(TypedTag{tag, kind.toEntity()});
                 auto *similar = new ZavorizOutlinedButton(QStringLiteral("Tag similar sessions"));
                 // The button lives in the snackbar and may be pressed after this list is gone, so
                 // it checks a guarded pointer instead of relying on this.
                 QPointer<SessionExplorerPageSideList> self(this);
                 similar->setPressHandler([self, sessionId, model] {
                     if (!self)
                         return;
                     auto *content =
                         new SimilarSessionsDialogWithQuery(self->m_state.database(), sessionId, {model});
                     // The panel brings its own title, "Tag Similar Sessions".
                     ZavorizDialog::show(content, self, ZavorizDialogOptions{});
                 });
                 showZavorizSnackbar(this, QStringLiteral("Success"),
                                     QStringLiteral("Tag '%1' assigned to session").arg(kind.displayName()),
                                     SnackbarType::Success, similar);
             });
}

// Mirrors assignTag(): the database comes first, and the chip leaves the card only after the row
// has been removed. The other order would hide a tag that is still stored when the removal fails.
void SessionExplorerPageSideList::removeTagEntry(const QString &sessionId, const QString &tagId)
{
    whenDone(settle(removeTag(m_state.database(), tagId)), this,
             [this, sessionId, tagId](Outcome<void> removed) {
                 if (!removed.ok()) {
                     training_log::error(QStringLiteral("Failed to remove tag: ") + removed.error);
                     showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                              QStringLiteral("Failed to remove tag: ") + removed.error);
                     return; // the chip stays
                 }
                 m_state.removeTagFromSession(sessionId, tagId);
             });
}

// Looks through all sessions of the state, not just the filtered rows, and opens nothing when the
// id is gone, for instance after a reload that followed a deletion.
void SessionExplorerPageSideList::openDetails(const QString &sessionId)
{
    for (const TrainingSessionSearchResult &s : m_state.sessions()) {
        if (s.id != sessionId)
            continue;
        // With the pattern yyyy-MM-dd the tab reads "2024-05-01 - running". Without a start time
        // the date part is empty and the title begins with the separator.
        const QString date =
            s.startTime ? DateFormatHelper::formatDate(m_datePattern, *s.startTime) : QString();
        ZavorizNavigator::to(new TrainingSessionDetailsWithQuery(sessionId, m_state.database()),
                             date + QStringLiteral(" - ") + s.type);
        return;
    }
}

} // namespace zavoriz

#include "moc_session_explorer_side_list.cpp"
