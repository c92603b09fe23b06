// An athlete's second day: each action does what it says, done through the real window and
// checked in what the athlete then sees and in what is stored. A session removed from a
// dashboard's training list, notes added to a session that has none.

#include "journeys/journey.h"

#include "app/navigation/views/base_navigation.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_view.h"
#include "common_components/graph/views/graph_with_data_query.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/abstract_custom_metric_repository.h"
#include "core/graph_configuration.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "core/service_registry.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "custom_metrics/views/custom_metric_manual_inputs_list.h"
#include "custom_metrics/custom_metric_editor_controller.h"
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"
#include "data/database.h"
#include "home/dashboard_grid_v2/views/dashboard_widget_with_action_buttons.h"
#include "home/home_page_controller.h"
#include "home/views/home_page.h"
#include "home/widgets/data_table/views/data_table_with_query.h"
#include "home/widgets/data_table/views/zavoriz_data_table.h"
#include "navigation/zavoriz_destination.h"
#include "support/test_support.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/views/session_item_delegate.h"
#include "training/components/views/session_metadata_header.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "utils/util.h"

#include <QAbstractButton>
#include <QAction>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace zavoriz::testing {
namespace {

// A stored date-time column: seconds since the epoch.
QDateTime storedTime(const Value &stored)
{
    // An integer cell is read as epoch seconds, so 86400 is one day after the start of 1970 UTC.
    // Anything else goes through the value's own conversion. The result is an instant; callers
    // that need the athlete's day turn it to local time first.
    return stored.isInt() ? QDateTime::fromSecsSinceEpoch(stored.toInt()) : stored.toDateTime();
}

// The fixture pairs each window action with a look at the store: helpers import a session, build a
// dashboard, open menus and read the database. The cases make the names of dashboards, tag kinds
// and metrics from sizeName(), so that what one window size stores does not meet what the other
// stores. Menus, dialogs and pages appear some time after a click, which is why the steps wait for
// a condition.
class ActionsJourney : public Journey {
protected:
    ZavorizDatabase &database() const { return app().registry().get<ZavorizDatabase>(); }
    HomePageController &home() const { return app().registry().get<HomePageController>(); }
    // The navigation may hold the home page itself or a page that contains it, so both are tried.
    // Null means it is not there yet, and the waits that use it test for that.
    HomePage *homePage() const
    {
        QWidget *page = navigation().page(HomePageIndex);
        if (auto *found = qobject_cast<HomePage *>(page))
            return found;
        return page ? page->findChild<HomePage *>() : nullptr;
    }
    // Gives null when the page at that index is of another type or missing. The callers use the
    // result unchecked, so the explorer must have been shown before, as importThroughTheExplorer
    // does first.
    SessionExplorerPageWithDrawer *explorer() const
    {
        return qobject_cast<SessionExplorerPageWithDrawer *>(navigation().page(SessionExplorerPageIndex));
    }

    // Turns a future into a plain value for the cases. A timeout is recorded as a failure without
    // leaving the function, and result() then blocks until the future finishes.
    template <typename T> T wait(QFuture<T> future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        // A future of void has no value to hand back, so the return is compiled only for the other
        // types.
        if constexpr (!std::is_void_v<T>)
            return future.result();
    }
    SqlRows select(const QString &sql, const ValueList &parameters = {})
    {
        return wait(database().select(sql, parameters));
    }
    // Table and column names cannot be bound as SQL parameters, so they are put into the text and
    // must be plain literals from the cases; only the id is bound. An answer without rows gives
    // -1, so it cannot pass for the 0 that the removal checks expect.
    qint64 count(const char *table, const char *column, const QString &id)
    {
        const SqlRows rows = select(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 = ?")
                                        .arg(QLatin1String(table), QLatin1String(column)),
                                    {id});
        return rows.empty() ? -1 : rows.front().value(QStringLiteral("n")).toInt();
    }
    // The ids come in no set order. The import helper compares the list before and after and does
    // not rely on positions.
    QStringList storedSessionIds()
    {
        QStringList ids;
        for (const ValueMap &row : select(QStringLiteral("SELECT id FROM training_sessions")))
            ids << row.value(QStringLiteral("id")).toQString();
        return ids;
    }

    // Imports the FIT file through the explorer's import button, as the athlete does, and gives
    // the id of the session it stored (none when it stored nothing new).
    QString importThroughTheExplorer(const QString &fixture)
    {
        // The list has to be read before the click, since the new session is found as the id that
        // was not there earlier. A file whose session is already stored adds none: the wait then
        // runs out and the result stays empty, which the cases assert against.
        const QStringList before = storedSessionIds();
        // An ASSERT macro returns from its function with no value, which does not compile in one
        // that returns a QString. The lambda gives it a void function to leave; after a failure
        // this helper itself carries on.
        [&] { ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex)); }();
        // The answer is queued before the click, because the click is what asks for a file.
        app().fileDialogs().answerNextPick({fixturePath(fixture)});
        [&] { ASSERT_NO_FATAL_FAILURE(click(explorer()->sideList()->importButton())); }();
        QString added;
        waitUntil([&] {
            for (const QString &id : storedSessionIds())
                if (!before.contains(id))
                    added = id;
            return !added.isEmpty();
        });
        // The import's notice or result dialog is closed before the next step.
        waitUntil(
            [&] { return explorer()->state().sessions().size() > 0 && !explorer()->state().isLoading(); });
        // Tidying comes after the explorer has finished loading with at least one session, so that
        // the callers start from a settled page with nothing lying over it.
        app().tidy();
        return added;
    }

    // A dashboard of this case with one training list over the session's day, shown; its table.
    DataTableWithQuery *showTrainingList(const QString &dashboard, const QString &sessionId,
                                         const QStringList &extraColumns = {})
    {
        const SqlRows rows =
            select(QStringLiteral("SELECT start_time, integration FROM training_sessions WHERE id = ?"),
                   {sessionId});
        // An id that is not stored gives null here, before a dashboard is made for it. The callers
        // assert on the pointer.
        if (rows.empty())
            return nullptr;
        const Value stored = rows.front().value(QStringLiteral("start_time"));
        const QDateTime start = storedTime(stored);
        const QString integration = rows.front().value(QStringLiteral("integration")).toQString();
        ZavorizWidget list;
        list.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        list.name = QStringLiteral("Sessions");
        list.type = ZavorizWidgetType::TrainingList;
        list.width = 4;
        list.height = 3;
        // The range reaches two days to each side of the start: a session of 10 May 08:00 gets 8
        // May 08:00 to 12 May 08:00. The quick selection is set to Custom to go with these
        // explicit ends.
        list.timeRange.start = start.addDays(-2);
        list.timeRange.end = start.addDays(2);
        list.timeRange.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
        // Metric keys begin with the integration that stored the session. With the integration
        // "zavoriz" the first column is "zavoriz.training.distance"; a fixed prefix would miss
        // sessions stored under another one.
        list.columns = {integration + QStringLiteral(".training.distance"),
                        integration + QStringLiteral(".training.duration")};
        list.columns << extraColumns;
        [&] { ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex)); }();
        // The dashboard has to exist before the switch to it, so the two futures are waited for
        // one after the other.
        wait(home().addDashboard(dashboard, {list}));
        wait(home().switchToDashboard(dashboard));
        DataTableWithQuery *table = nullptr;
        const bool shown = waitUntil([&] {
            HomePage *page = homePage();
            // The table is looked up only once the wanted dashboard is the current one. Without
            // that test, a list still shown from an earlier dashboard could be taken for the new
            // one. The lookup is repeated on each try, so the pointer is the latest one found.
            table = page && home().currentDashboard() == dashboard ? firstShown<DataTableWithQuery>(page)
                                                                   : nullptr;
            // The session's own row is the sign that the query has answered; a table that is
            // merely there may still be empty.
            return table && table->table() && table->table()->rowOf(sessionId) >= 0;
        });
        // The row figure in the message tells how far the list came: -2 means no list was found,
        // -1 a list without its inner table, and 0 or more the rows it did show.
        EXPECT_TRUE(shown) << "the list of " << list.columns.join(',').toStdString() << " from "
                           << start.toString(Qt::ISODate).toStdString() << " shows "
                           << (table ? (table->table() ? table->table()->rowCount() : -1) : -2) << " rows; "
                           << (table ? table->noDataText().toStdString() : std::string());
        return shown ? table : nullptr;
    }

    // Right-clicks the row of the session and gives the open menu.
    static QMenu *openRowMenu(DataTableWithQuery &list, const QString &sessionId)
    {
        ZavorizDataTable *table = list.table();
        // A missing table or row ends the helper before the click; otherwise the rectangle below
        // would come from an invalid index.
        if (!table || table->rowOf(sessionId) < 0)
            return nullptr;
        QTableWidget *cells = table->tableWidget();
        // The rectangle is in the coordinates of the viewport, so the click goes to the viewport
        // and not to the table widget, whose headers would shift the point.
        const QRect rect = cells->visualRect(cells->model()->index(table->rowOf(sessionId), 0));
        QTest::mouseClick(cells->viewport(), Qt::RightButton, {}, rect.center());
        QMenu *menu = nullptr;
        // The menu is assigned inside the condition and so looked up again on each try. When the
        // time runs out it may still be null, which the callers assert on.
        waitUntil([&] { return (menu = openContextMenu(&list)) && menu->isVisible(); });
        return menu;
    }

    // Opens the submenu of that name in the menu and gives it.
    static QMenu *openSubmenu(QMenu &menu, const QString &name)
    {
        QAction *entry = nullptr;
        // An entry counts only when it has the text and also carries a submenu, so a plain action
        // of the same name is passed over.
        for (QAction *action : menu.actions())
            if (action->text() == name && action->menu())
                entry = action;
        if (!entry)
            return nullptr;
        // The pointer is moved onto the entry first, as a hand would, so that the menu has it as
        // its active entry when the click comes.
        QTest::mouseMove(&menu, menu.actionGeometry(entry).center());
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
        waitUntil([&] { return entry->menu()->isVisible(); });
        // A submenu that never became visible is given as null, so one assertion in the caller
        // covers both a missing entry and one that did not open.
        return entry->menu()->isVisible() ? entry->menu() : nullptr;
    }

    // A kind of tag of this case, stored.
    AbstractTag insertDayTagKind(const QString &code, const QString &name)
    {
        // Id and type code are the same text, the given code followed by the size name, and the
        // label is built likewise. The label must be set, because assignTagToDay finds the card by
        // it and reads it without a check.
        AbstractTag kind;
        kind.id = code + sizeName();
        kind.tagTypeCode = code + sizeName();
        kind.customName = name + sizeName();
        kind.integration = QStringLiteral("zavoriz");
        kind.color = QStringLiteral("0xFF98C1D9");
        wait(insertAbstractTag(database(), kind));
        return kind;
    }

    // The day's menu, "Assign Tag", the kind's card (shown chosen once clicked, then grabbed
    // into the screenshot of that name) and "Assign".
    void assignTagToDay(const AbstractTag &kind, const QDate &day, const QString &screenshotName)
    {
        // The assertions here leave only this function. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that a failure in it ends their case too.
        ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
        // A notice of an earlier step (an import's) lies over the dialog's lower cards: it goes
        // first, as a person waits for it to.
        ASSERT_TRUE(waitUntil([&] { return !toaster().isShowingToast(); }));
        // The entries are built for the given day and shown at a fixed point of the window, so the
        // day need not be visible on any page. The day travels inside the entries.
        const QList<ZavorizMenuItem> items = wait(getZavorizContextMenuItemsDefault(day, &window()));
        showZavorizContextMenu(&window(), items, QPoint(200, 200));
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
        QAction *assign = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Assign Tag"))
                assign = action;
        ASSERT_NE(assign, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(assign).center());
        ZavorizDialog *dialog = nullptr;
        // Looks up the dialog and the card anew at each call, so that no step holds a card from
        // before the list was filled or redrawn. It also sets the outer dialog variable, which the
        // search for the "Assign" button below depends on.
        auto cardOf = [&]() -> QWidget * {
            dialog = ZavorizDialog::topmost(&window());
            if (!dialog)
                return nullptr;
            for (QWidget *card : dialog->findChildren<QWidget *>(QStringLiteral("assignTagCard")))
                for (QLabel *label : card->findChildren<QLabel *>())
                    if (label->text() == *kind.customName && card->isVisible())
                        return card;
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return cardOf() != nullptr; }));
        // The card must start out not chosen; otherwise the check after the click would pass
        // without the click having done anything.
        EXPECT_FALSE(cardOf()->property("chosen").toBool());
        // The kinds of earlier cases fill the list: the card is scrolled wholly into view, as a
        // person does, once the list has settled.
        ASSERT_TRUE(waitUntil([&] {
            QWidget *card = cardOf();
            if (!card)
                return false;
            // The walk up the parents stops at the nearest scroll area, the one that holds the
            // cards. An outer one would not bring the card into its list's view.
            for (QWidget *w = card->parentWidget(); w; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    scroll->ensureWidgetVisible(card, 0, 0);
                    break;
                }
            // The card counts as in view only when its visible part is its whole rectangle. If 20
            // of its 80 pixels in height are cut off, the visible height is 60, the two differ,
            // and the next try scrolls again.
            return card->visibleRegion().boundingRect() == card->rect();
        }));
        ASSERT_NO_FATAL_FAILURE(click(cardOf()));
        EXPECT_TRUE(waitUntil([&] { return cardOf() && cardOf()->property("chosen").toBool(); }));
        screenshot(screenshotName);
        ASSERT_NE(dialog, nullptr);
        QAbstractButton *confirm = nullptr;
        for (QAbstractButton *button : dialog->actionButtons())
            if (button->text() == QStringLiteral("Assign"))
                confirm = button;
        ASSERT_NE(confirm, nullptr);
        // The helper returns right after the click, while the tag may still be on its way to the
        // store. The callers wait for its row before they go on.
        ASSERT_NO_FATAL_FAILURE(click(confirm));
    }

    // Texts keep the order of the menu, and an action without text stays in as an empty string.
    // Positions in the list are therefore positions in the menu, which the check on neighbouring
    // entries uses.
    static QStringList entriesOf(const QMenu &menu)
    {
        QStringList texts;
        for (QAction *action : menu.actions())
            texts << action->text();
        return texts;
    }

    // Presses the first entry with that text and returns at once, since the press may close the
    // menu the loop is walking through. A missing entry is a failure that lists what the menu did
    // offer, but the case goes on.
    static void chooseEntry(QMenu &menu, const QString &name)
    {
        for (QAction *action : menu.actions())
            if (action->text() == name) {
                QTest::mouseMove(&menu, menu.actionGeometry(action).center());
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                return;
            }
        ADD_FAILURE() << "no entry " << name.toStdString() << " in "
                      << entriesOf(menu).join(',').toStdString();
    }
};

// The list's "Remove session", confirmed, takes the session out of the store with everything
// of it, and out of the list and the explorer.
TEST_P(ActionsJourney, ASessionRemovedFromTheTrainingListIsGoneEverywhere)
{
    // One file serves both sizes here, because the case ends with its session removed. The cases
    // that keep their session take a different file for each size.
    const QString id = importThroughTheExplorer(QStringLiteral("fit/edge500_power_ride.fit"));
    ASSERT_FALSE(id.isEmpty());
    // Laps and sub-sessions must be there beforehand. If the import had stored none, the zero
    // counts after the removal would prove nothing.
    ASSERT_GT(count("training_session_laps", "session_id", id), 0);
    ASSERT_GT(count("training_session_sessions", "session_id", id), 0);
    // A tag and a link to a planned session of its own.
    Tag tag;
    tag.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    tag.abstractTagId = QStringLiteral("race");
    // The four times share one instant of today, not of the session. What ties the tag to the
    // session is sessionId, which the count by session_id looks at.
    tag.startTime = tag.endTime = tag.startDay = tag.endDay = QDateTime::currentDateTime();
    tag.sessionId = id;
    tag.integration = QStringLiteral("zavoriz");
    wait(insertTag(database(), tag));
    // The link row is written directly to the table, with ids derived from the session's own so
    // that they are as distinct as it is. The case itself stores no planned session behind "plan-"
    // plus the id; only the link matters.
    wait(database().execute(
        QStringLiteral("INSERT INTO session_links (id, planned_session_id, training_session_id, "
                       "link_type, created_date) VALUES (?, ?, ?, 'manual', ?)"),
        {QStringLiteral("link-") + id, QStringLiteral("plan-") + id, id, QDateTime::currentDateTime()}));
    ASSERT_EQ(count("tags", "session_id", id), 1);
    ASSERT_EQ(count("session_links", "training_session_id", id), 1);

    DataTableWithQuery *list = showTrainingList(QStringLiteral("Remove ") + sizeName(), id);
    ASSERT_NE(list, nullptr);
    ZavorizDataTable *table = list->table();
    // The row is not negative here, since showTrainingList gives a list only once it shows the
    // session. It is kept for reading the first cell when the dialog is up.
    const int row = table->rowOf(id);
    QTableWidget *cells = table->tableWidget();
    const QRect rect = cells->visualRect(cells->model()->index(row, 0));
    QTest::mouseClick(cells->viewport(), Qt::RightButton, {}, rect.center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
    QAction *remove = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Remove session"))
            remove = action;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());

    // The confirmation names the session.
    ZavorizDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = ZavorizDialog::topmost(&window())) != nullptr; }));
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    const QString shown = texts.join(QLatin1Char('\n'));
    // The first cell's text is read while the dialog waits, before anything is removed. After the
    // confirmation this row number could belong to another session or to none.
    EXPECT_TRUE(shown.contains(table->cellText(row, 0))) << shown.toStdString();
    screenshot(QStringLiteral("remove_session_confirm"));
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : dialog->actionButtons())
        if (button->text() == QStringLiteral("Remove"))
            confirm = button;
    // The button is found by its text, so a confirmation that names its action differently ends
    // the case here and the session is left alone.
    ASSERT_NE(confirm, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(confirm));

    // Gone from the list and from the store with its laps, sub-sessions, tags
    // and links.
    EXPECT_TRUE(waitUntil([&] { return !list->table() || list->table()->rowOf(id) < 0; }));
    // Only the session's own row is waited for; the four counts after it are read once. The case
    // therefore demands that laps, sub-sessions, tags and links are gone by the time the session
    // is.
    EXPECT_TRUE(waitUntil([&] { return count("training_sessions", "id", id) == 0; }));
    EXPECT_EQ(count("training_session_laps", "session_id", id), 0);
    EXPECT_EQ(count("training_session_sessions", "session_id", id), 0);
    EXPECT_EQ(count("tags", "session_id", id), 0);
    EXPECT_EQ(count("session_links", "training_session_id", id), 0);
    screenshot(QStringLiteral("remove_session_done"));
    // And from the explorer.
    EXPECT_TRUE(waitUntil([&] {
        // This reads the explorer's state and not its drawn list, so the home page can stay in
        // front. A list without any sessions passes as well.
        for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
            if (s.id == id)
                return false;
        return true;
    }));
}

// The training list's row menu: "Add tag" lists the kinds and tags the row's session with the
// one chosen, saying so; "Remove tag" lists the session's tags and takes the chosen one off.
TEST_P(ActionsJourney, TheTrainingListRowMenuAddsAndRemovesATag)
{
    AbstractTag kind;
    kind.id = QStringLiteral("tempo_") + sizeName();
    kind.tagTypeCode = QStringLiteral("tempo_") + sizeName();
    kind.customName = QStringLiteral("Tempo ") + sizeName();
    kind.integration = QStringLiteral("zavoriz");
    kind.color = QStringLiteral("0xFFE07A5F");
    // The kind is stored before the row menu is opened, so that it is there when "Add tag" gathers
    // its entries.
    wait(insertAbstractTag(database(), kind));
    // Each size its own session.
    const QString id =
        importThroughTheExplorer(GetParam().width() < 1200 ? QStringLiteral("fit/pool_swim_hr_messages.fit")
                                                           : QStringLiteral("fit/run_unknown_base_type.fit"));
    ASSERT_FALSE(id.isEmpty());
    DataTableWithQuery *list =
        showTrainingList(QStringLiteral("Tags ") + sizeName(), id, {QStringLiteral("tags")});
    ASSERT_NE(list, nullptr);
    // Gives the text under the "Tags" heading in the session's row, looking up table, column and
    // row each time because a refresh may move them. An empty string means that column or row was
    // not found, while "-" is what the list shows for a session without tags, so the two cannot be
    // confused.
    auto tagCell = [&] {
        ZavorizDataTable *table = list->table();
        const int column = table ? table->headerTexts().indexOf(QStringLiteral("Tags")) : -1;
        return column < 0 || table->rowOf(id) < 0 ? QString() : table->cellText(table->rowOf(id), column);
    };
    EXPECT_EQ(tagCell(), QStringLiteral("-"));

    QMenu *menu = openRowMenu(*list, id);
    ASSERT_NE(menu, nullptr);
    const QStringList top = entriesOf(*menu);
    // "Add tag" must stand directly before "Remove session": at positions 3 and 4, 3 + 1 equals 4.
    // With both missing the sum is 0 against -1, so the check fails then too.
    EXPECT_EQ(top.indexOf(QStringLiteral("Add tag")) + 1, top.indexOf(QStringLiteral("Remove session")))
        << top.join(',').toStdString();
    // With no tag on the session there is nothing to take off, so the entry must be absent now. It
    // is expected further down, once the tag is stored.
    EXPECT_FALSE(top.contains(QStringLiteral("Remove tag"))) << top.join(',').toStdString();
    QMenu *add = openSubmenu(*menu, QStringLiteral("Add tag"));
    ASSERT_NE(add, nullptr);
    const QStringList kinds = entriesOf(*add);
    EXPECT_EQ(kinds.value(0), QStringLiteral("Open tag dialog...")) << kinds.join(',').toStdString();
    screenshot(QStringLiteral("training_list_add_tag"));
    // The spy is set up before the choice, because it records only signals sent after its creation
    // and the notice could come before the next wait.
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    chooseEntry(*add, *kind.customName);
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    SqlRows stored;
    EXPECT_TRUE(waitUntil([&] {
        stored =
            select(QStringLiteral("SELECT id, integration, start_time FROM tags WHERE session_id = ? AND "
                                  "abstract_tag_id = ?"),
                   {id, kind.id});
        return !stored.empty();
    }));
    // Exactly one row is demanded: a choice handled twice would leave two, which the wait above
    // would accept.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().value(QStringLiteral("integration")).toQString(), QStringLiteral("zavoriz"));
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    // The expectation before this does not stop the case, and last() must not be called on an
    // empty list. The guard leaves a missing notice as one plain failure. The notice's text is the
    // second argument of the signal.
    if (!toasts.isEmpty())
        EXPECT_EQ(toasts.last().at(1).toString(),
                  QStringLiteral("Tag '") + *kind.customName + QStringLiteral("' assigned to session"));
    // The list shows the tag.
    EXPECT_TRUE(waitUntil([&] { return tagCell() == *kind.customName; })) << tagCell().toStdString();

    // The menu is opened afresh, since the first one was made when the session had no tag and so
    // has no "Remove tag".
    menu = openRowMenu(*list, id);
    ASSERT_NE(menu, nullptr);
    QMenu *remove = openSubmenu(*menu, QStringLiteral("Remove tag"));
    ASSERT_NE(remove, nullptr) << entriesOf(*menu).join(',').toStdString();
    // The submenu holds the session's tags and not all kinds: the one just added must be its sole
    // entry, though other kinds may be stored.
    EXPECT_EQ(entriesOf(*remove), QStringList{*kind.customName});
    screenshot(QStringLiteral("training_list_remove_tag"));
    chooseEntry(*remove, *kind.customName);
    // The count takes in tags of any kind, so the session must end with none at all.
    EXPECT_TRUE(waitUntil([&] { return count("tags", "session_id", id) == 0; }));
    EXPECT_TRUE(waitUntil([&] { return tagCell() == QStringLiteral("-"); })) << tagCell().toStdString();
}

// A session without notes offers "Add Notes", which opens "Edit Notes"; the saved text shows as
// the session's NOTES and is stored.
TEST_P(ActionsJourney, NotesCanBeAddedToASessionThatHasNone)
{
    // Each size its own run.
    const QString id = importThroughTheExplorer(
        GetParam().width() < 1200 ? QStringLiteral("fit/forerunner110_run_without_cadence.fit")
                                  : QStringLiteral("fit/forerunner735xt_run_fractional_cadence.fit"));
    ASSERT_FALSE(id.isEmpty());
    // Whatever notes the import stored are cleared in the table directly. This comes before the
    // list and the details are opened, so that they load the session without notes.
    wait(database().execute(QStringLiteral("UPDATE training_sessions SET notes = NULL WHERE id = ?"), {id}));
    DataTableWithQuery *list = showTrainingList(QStringLiteral("Notes ") + sizeName(), id);
    ASSERT_NE(list, nullptr);
    QTableWidget *cells = list->table()->tableWidget();
    const QRect rect = cells->visualRect(cells->model()->index(list->table()->rowOf(id), 0));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, rect.center());

    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    // Finds the header in the window opened last, and gives null while there is no window, no
    // frame for it or no header in it. It is called again at each use, so a header that was
    // rebuilt in between does no harm.
    auto header = [&]() -> SessionMetadataHeader * {
        if (windows.windows().isEmpty())
            return nullptr;
        ZavorizResizableWindow *frame = navigation().windowLayer()->frameOf(windows.windows().last().id);
        return frame ? frame->findChild<SessionMetadataHeader *>() : nullptr;
    };
    // Finds the button only while it is shown, so null can mean no header yet or a header that
    // does not offer it. The last check of the case relies on the second.
    auto addButton = [&]() -> QWidget * {
        SessionMetadataHeader *shown = header();
        return shown ? firstShown<QWidget>(shown, QStringLiteral("addNotes")) : nullptr;
    };
    // Besides the button, the session's details controller must exist and be done loading the
    // athlete settings. Clicking earlier would act on a window that is still filling.
    ASSERT_TRUE(waitUntil([&] {
        auto *details = app().registry().find<TrainingSessionDetailsController>(id);
        return addButton() && details && !details->isLoadingAthleteSettings();
    }));
    EXPECT_TRUE(header()->shownNotes().isEmpty());
    screenshot(QStringLiteral("notes_none"));
    ASSERT_NO_FATAL_FAILURE(click(addButton()));
    ZavorizDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = ZavorizDialog::topmost(&window())) != nullptr; }));
    auto *field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("notesEdit"));
    ASSERT_NE(field, nullptr);
    // The notes have the keyboard at once: a blank typed must not press "Save".
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // The text holds blanks on purpose: typed while a button had the focus, a blank would press
    // it. The size name makes the notes differ between the two runs.
    const QString notes = QStringLiteral("Legs heavy after ") + sizeName();
    QTest::keyClicks(field, notes);
    QAbstractButton *save = nullptr;
    for (QAbstractButton *button : dialog->actionButtons())
        if (button->text() == QStringLiteral("Save"))
            save = button;
    ASSERT_NE(save, nullptr);
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(click(save));
    // The header is tested before it is read, because the window may be redrawn while the notes
    // are being saved.
    EXPECT_TRUE(waitUntil([&] { return header() && header()->shownNotes() == notes; }));
    EXPECT_TRUE(waitUntil([&] {
        const SqlRows rows = select(QStringLiteral("SELECT notes FROM training_sessions WHERE id = ?"), {id});
        return !rows.empty() && rows.front().value(QStringLiteral("notes")).toQString() == notes;
    }));
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    if (!toasts.isEmpty())
        EXPECT_EQ(toasts.last().at(1).toString(), QStringLiteral("Session Notes updated."));
    // No wait is needed: the header already shows the notes, and with notes present the offer to
    // add some must be gone.
    EXPECT_EQ(addButton(), nullptr);
    screenshot(QStringLiteral("notes_added"));
}

// A manual-input metric's values on the custom-metrics page: "+" opens the entry form for the
// metric, Enter in its field saves with a notice, and the eye lists what was stored. The day
// menu's input dialog saves on Enter too.
TEST_P(ActionsJourney, ManualValuesAreEnteredAndListedFromTheMetricsPage)
{
    CustomMetric metric;
    // The "x" of the size name becomes an underscore, so a size name of 1280x800 gives
    // "custom.soreness_1280_800". The metric's name then holds just letters, digits, underscores
    // and the dot after "custom".
    metric.name = QStringLiteral("custom.soreness_") + sizeName().replace(QLatin1Char('x'), QLatin1Char('_'));
    metric.type = CustomMetricType::ManualInput;
    metric.valueType = QStringLiteral("number");
    auto &repository = app().registry().get<AbstractCustomMetricRepository>();
    wait(repository.saveCustomMetric(metric));
    // Reads the stored values as text, sorted by value, so that the comparison with "7" and "8"
    // does not hang on the order in which the rows come back.
    auto values = [&] {
        QStringList stored;
        for (const ValueMap &row :
             select(QStringLiteral("SELECT value FROM custom_metric_manual_input_values "
                                   "WHERE metric_name = ? ORDER BY value"),
                    {metric.name}))
            stored << row.value(QStringLiteral("value")).toQString();
        return stored;
    };

    ASSERT_NO_FATAL_FAILURE(showPage(SettingsMetricsPageIndex));
    SettingsMetricsPage *page = nullptr;
    // Finds the metric's row in the list anew at each call and reads the page through the variable
    // above. It gives null until that is set, and skips a row that is not visible, since a click
    // could not reach it.
    auto row = [&]() -> CustomMetricListRow * {
        if (!page || !page->list())
            return nullptr;
        for (CustomMetricListRow *shown : page->list()->rows())
            if (shown->metric().name == metric.name && shown->isVisible())
                return shown;
        return nullptr;
    };
    // The page is assigned on the left of the "and", so it is set before row() looks at it.
    // Swapping the two would make row() work with the page of the previous try.
    ASSERT_TRUE(waitUntil([&] { return (page = firstShown<SettingsMetricsPage>(&window())) && row(); }));
    ASSERT_NE(row()->addManualInputButton(), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(row()->addManualInputButton()));
    AddManualInputDialog *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = firstShown<AddManualInputDialog>(&window())) != nullptr; }));
    KitTextField *field = nullptr;
    // The form can be up before the metric's field is, so the field is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return (field = form->form()->valueField(metric)) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(field->lineEdit()));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("7"));
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    press(field->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return values() == QStringList{QStringLiteral("7")}; }))
        << values().join(',').toStdString();
    EXPECT_TRUE(waitUntil([&] { return firstShown<AddManualInputDialog>(&window()) == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    if (!toasts.isEmpty())
        EXPECT_EQ(toasts.last().at(1).toString(), QStringLiteral("Value saved"));

    // The eye lists the stored value.
    ASSERT_TRUE(waitUntil([&] { return row() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(row()->showManualInputsButton()));
    ManualInputValuesList *list = nullptr;
    // The list must also be done loading; a list that is shown but still reading would have no
    // values, and the size check below would fail.
    ASSERT_TRUE(waitUntil(
        [&] { return (list = firstShown<ManualInputValuesList>(&window())) && !list->isLoading(); }));
    ASSERT_EQ(list->values().size(), 1);
    EXPECT_EQ(list->values().front().value, QStringLiteral("7"));
    screenshot(QStringLiteral("manual_values_list"));
    // The list of values is closed before the next dialog is asked for, so that the clicks meant
    // for that dialog reach it.
    app().tidy();

    // The day menu's dialog: the metric chosen, a value typed, Enter.
    showCustomMetricInputDialog(&window(), QDate::currentDate());
    // The variable is filled again because it still holds the first form, which has been closed
    // since.
    ASSERT_TRUE(waitUntil([&] { return (form = firstShown<AddManualInputDialog>(&window())) != nullptr; }));
    ZavorizCheckbox *box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The checkbox carries the short form of the metric's name, so the full name is turned
        // into that form for the comparison.
        for (ZavorizCheckbox *shown : form->form()->metricCheckboxes())
            if (shown->text() == customMetricShortName(metric.name))
                box = shown;
        return box != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(click(box));
    // This form was opened for a day and not for one metric, so the value field is looked for only
    // after the metric's box has been ticked.
    ASSERT_TRUE(waitUntil([&] { return (field = form->form()->valueField(metric)) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(field->lineEdit()));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("8"));
    press(field->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] {
        // Both values must be there: the second entry adds a row and leaves the first one as it
        // was.
        return values() == QStringList{QStringLiteral("7"), QStringLiteral("8")};
    })) << values().join(',').toStdString();
    EXPECT_TRUE(waitUntil([&] { return firstShown<AddManualInputDialog>(&window()) == nullptr; }));
}

// A metric added on the custom-metrics page is offered at once by a graph's metric picker and
// listed by the palette's "Custom metrics" dialog, with no restart.
TEST_P(ActionsJourney, ANewCustomMetricIsOfferedAtOnce)
{
    // A graph on a dashboard of its own, its editor open.
    ZavorizWidget graph;
    graph.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    graph.name = QStringLiteral("Load");
    graph.type = ZavorizWidgetType::Graph;
    graph.width = 4;
    graph.height = 3;
    GraphConfiguration configuration;
    // The graph starts with one ordinary metric, so its editor has a variable to show a picker
    // for.
    ZavorizVariable variable;
    variable.key = QStringLiteral("v1");
    variable.variable = QStringLiteral("zavoriz.training.distance");
    configuration.variables.push_back(variable);
    graph.graphConfiguration = configuration;
    const QString dashboard = QStringLiteral("Metrics ") + sizeName();
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    wait(home().addDashboard(dashboard, {graph}));
    wait(home().switchToDashboard(dashboard));
    ASSERT_TRUE(waitUntil(
        [&] { return homePage() && home().currentDashboard() == dashboard && !home().isLoading(); }));

    // The metric, added through the page's form.
    ASSERT_NO_FATAL_FAILURE(showPage(SettingsMetricsPageIndex));
    SettingsMetricsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = firstShown<SettingsMetricsPage>(&window())) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(page->addButton()));
    ASSERT_TRUE(waitUntil([&] { return page->form() && page->form()->isVisible(); }));
    // The counter lives as long as the test program and goes up at each run of this case, so the
    // first run ends its name in "_1" and the next in "_2". A repeat in one process thus never
    // asks for a name it has already saved.
    static int runs = 0;
    const QString name = QStringLiteral("effort_") + sizeName().replace(QLatin1Char('x'), QLatin1Char('_')) +
                         QStringLiteral("_%1").arg(++runs);
    ASSERT_NO_FATAL_FAILURE(click(page->form()->nameField()->lineEdit()));
    QTest::keyClicks(page->form()->nameField()->lineEdit(), name);
    ASSERT_NO_FATAL_FAILURE(click(page->form()->saveButton()));
    // The form is given the name without a prefix, while the list and the pickers know the metric
    // with "custom." in front. The searches below compare with this full name.
    const QString full = QStringLiteral("custom.") + name;
    // The wait for the row shows that the save has gone through. Looking into the graph's picker
    // before that could fail for want of time alone.
    ASSERT_TRUE(waitUntil([&] {
        if (!page->list())
            return false;
        for (const CustomMetricListRow *row : page->list()->rows())
            if (row->metric().name == full)
                return true;
        return false;
    }));

    // The graph's metric picker offers it.
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    ASSERT_TRUE(waitUntil([&] { return homePage() && homePage()->isVisible(); }));
    homePage()->openWidgetEditor(graph);
    // Looks for the metric among the items the picker offers, by variable name and not by the text
    // shown. A missing editor or picker counts as not offered yet, so the wait simply tries again.
    auto offered = [&] {
        GraphDataSelector *selector = firstShown<GraphDataSelector>(&window());
        if (!selector || !selector->metricPicker())
            return false;
        for (const ZavorizQuerableMetric &metric : selector->metricPicker()->offeredItems())
            if (metric.variable == full)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(offered));
    // The widget editor is closed first, so that the palette's shortcut and the typing after it do
    // not go to the editor.
    home().setEditingWidget(std::nullopt);

    // The palette's "Custom metrics" lists it.
    ASSERT_NO_FATAL_FAILURE(press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() != nullptr; }));
    CommandDialog *palette = openCommandDialog();
    // The text goes to whatever has the keyboard, so this works only once the palette is open and
    // has taken the focus.
    typeIntoFocus(QStringLiteral("Custom metrics"));
    // The entry's place is worked out again at each use, as the results move while the search
    // narrows. A negative number means the entry is not shown, so the wait before the key presses
    // is needed.
    auto position = [&] { return shownCommandPosition(*palette, QStringLiteral("Custom metrics")); };
    ASSERT_TRUE(waitUntil([&] { return position() >= 0; }));
    // The selection is led to the entry by keys, as a person would do it. From index 0 to an entry
    // at 2, Down is pressed twice and the Up loop does nothing; from 3 it is the other way round,
    // with one Up.
    while (palette->controller().selectedIndex() < position())
        press(palette->searchField(), Qt::Key_Down);
    while (palette->controller().selectedIndex() > position())
        press(palette->searchField(), Qt::Key_Up);
    press(palette->searchField(), Qt::Key_Return);
    auto listed = [&] {
        CommandDialog *stillOpen = openCommandDialog();
        (void)stillOpen;
        CustommetricListDialog *dialog = firstShown<CustommetricListDialog>(&window());
        // The list is searched for inside the dialog, so the one on the settings page, which
        // already has the metric, cannot satisfy the check.
        auto *list = dialog ? dialog->findChild<CustomMetricList *>() : nullptr;
        if (!list)
            return false;
        for (const CustomMetricListRow *row : list->rows())
            if (row->metric().name == full)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(listed));
    screenshot(QStringLiteral("custom_metrics_dialog"));
}

// The explorer's "Add tag" submenu lists the kinds of tag (never only "Loading tags...") and
// choosing one tags the session.
TEST_P(ActionsJourney, TheSessionMenuTagsWithAKind)
{
    AbstractTag kind;
    kind.id = QStringLiteral("interval_") + sizeName();
    kind.tagTypeCode = QStringLiteral("interval_") + sizeName();
    kind.customName = QStringLiteral("Intervals ") + sizeName();
    kind.integration = QStringLiteral("zavoriz");
    kind.color = QStringLiteral("0xFF3D5A80");
    wait(insertAbstractTag(database(), kind));
    // Each size its own ride.
    const QString id = importThroughTheExplorer(
        GetParam().width() < 1200 ? QStringLiteral("fit/misfit_ride.fit")
                                  : QStringLiteral("fit/fenix2_ride_hr_in_records_only.fit"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    SessionExplorerPageSideList *side = explorer()->sideList();
    SessionExplorerListModel &model = side->model();
    // The list mixes month headings with sessions, so the kind is tested before the row is read as
    // a session. -1 means the session has no row at present, for instance while its month is
    // closed.
    auto rowOf = [&] {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.kindAt(row) == SessionExplorerListModel::RowKind::Session &&
                model.sessionAt(row).id == id)
                return row;
        return -1;
    };
    // The session's month open.
    ASSERT_TRUE(waitUntil([&] {
        // The session must be in the explorer's state before months are opened; without it no
        // month would bring up its row and the loop below would be clicking in vain.
        for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
            if (s.id == id)
                return true;
        return false;
    }));
    // When the row is not there, month headings are clicked one after another until it appears.
    // The row count is read again at each turn, because an opened month adds rows beneath its
    // heading.
    if (rowOf() < 0)
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.kindAt(row) == SessionExplorerListModel::RowKind::Month) {
                const QRect header = side->listView()->visualRect(model.index(row));
                QTest::mouseClick(side->listView()->viewport(), Qt::LeftButton, {}, header.center());
                if (waitUntil([&] { return rowOf() >= 0; }, 2000))
                    break;
            }
    // The month opens over 200 ms: its cards have their places once it is open.
    ASSERT_TRUE(waitUntil([&] { return rowOf() >= 0 && !model.isAnimating(); }));
    // Scrolling comes before the rectangle is taken, since the rectangle depends on the scroll
    // position. The other way round, the click would land where the card used to be.
    side->listView()->scrollTo(model.index(rowOf()));
    const QRect card = side->listView()->visualRect(model.index(rowOf()));
    // The "more" button is drawn by the delegate and is no widget of its own, so its place is
    // worked out from the card's rectangle and the click goes to the list's viewport.
    QTest::mouseClick(side->listView()->viewport(), Qt::LeftButton, {},
                      SessionItemDelegate::moreButtonRect(card).center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
    QMenu *add = nullptr;
    QAction *addEntry = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Add tag")) {
            add = action->menu();
            addEntry = action;
        }
    ASSERT_NE(add, nullptr);
    QTest::mouseMove(menu, menu->actionGeometry(addEntry).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(addEntry).center());
    ASSERT_TRUE(waitUntil([&] { return add->isVisible(); }));
    QStringList entries;
    QAction *chosen = nullptr;
    // The entries are read after the submenu has become visible, and without a further wait. The
    // kinds must therefore be there when it opens, and a placeholder that is filled in later would
    // fail.
    for (QAction *action : add->actions()) {
        entries << action->text();
        if (action->text() == *kind.customName)
            chosen = action;
    }
    EXPECT_FALSE(entries.contains(QStringLiteral("Loading tags..."))) << entries.join(',').toStdString();
    ASSERT_NE(chosen, nullptr) << entries.join(',').toStdString();
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    QTest::mouseMove(add, add->actionGeometry(chosen).center());
    QTest::mouseClick(add, Qt::LeftButton, {}, add->actionGeometry(chosen).center());
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] {
        // The row must match both the session and the kind, so a tag put on another session or a
        // tag of another kind does not pass.
        return !select(QStringLiteral("SELECT id FROM tags WHERE session_id = ? AND abstract_tag_id = ?"),
                       {id, kind.id})
                    .empty();
    }));
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    if (!toasts.isEmpty())
        EXPECT_EQ(toasts.last().at(1).toString(),
                  QStringLiteral("Tag '") + *kind.customName + QStringLiteral("' assigned to session"));
}

// The day menu's "Assign Tag": the chosen kind shows as chosen, Assign stores the tag on that
// day and says so.
TEST_P(ActionsJourney, TaggingADayShowsTheChoiceAndSaysSo)
{
    const AbstractTag kind = insertDayTagKind(QStringLiteral("rest_day_"), QStringLiteral("Rest "));
    // The two sizes tag different days: on the 10th, the narrower window takes the 7th and the
    // wider one the 6th. Both lie in the past and neither has the other run's tag.
    const QDate day = QDate::currentDate().addDays(GetParam().width() < 1200 ? -3 : -4);
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(assignTagToDay(kind, day, QStringLiteral("day_tag_chosen")));
    SqlRows stored;
    EXPECT_TRUE(waitUntil([&] {
        stored = select(QStringLiteral("SELECT start_time, session_id FROM tags WHERE abstract_tag_id = ?"),
                        {kind.id});
        return !stored.empty();
    }));
    if (!stored.empty()) {
        const Value start = stored.front().value(QStringLiteral("start_time"));
        const QDateTime at = storedTime(start);
        // The stored instant is turned to local time before its date is taken, because the day was
        // chosen in local time. In UTC, a local midnight can fall on the day before.
        EXPECT_EQ(at.toLocalTime().date(), day);
        // A tag for a day carries no session, which is what sets it apart from the tags of the row
        // menu.
        EXPECT_TRUE(stored.front().value(QStringLiteral("session_id")).isNull());
    }
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    if (!toasts.isEmpty())
        EXPECT_EQ(toasts.last().at(1).toString(), QStringLiteral("Tag assigned to date"));
}

// A day tagged through the day menu is marked on a dashboard graph over that day, at the day's
// point, with the tag's name and colour as stored.
TEST_P(ActionsJourney, ATaggedDayIsMarkedOnAGraphOverIt)
{
    const QString id = importThroughTheExplorer(
        GetParam().width() < 1200 ? QStringLiteral("fit/forerunner735xt_triathlon.fit")
                                  : QStringLiteral("fit/forerunner735xt_pool_swim_with_pauses.fit"));
    ASSERT_FALSE(id.isEmpty());
    const SqlRows rows =
        select(QStringLiteral("SELECT start_time, integration FROM training_sessions WHERE id = ?"), {id});
    ASSERT_FALSE(rows.empty());
    const QDateTime start = storedTime(rows.front().value(QStringLiteral("start_time")));
    const QString integration = rows.front().value(QStringLiteral("integration")).toQString();
    // The local day of the start is what the tag and the graph go by. A start at 23:30 UTC on the
    // 10th belongs to the 11th for an athlete two hours ahead.
    const QDate day = start.toLocalTime().date();
    const AbstractTag kind = insertDayTagKind(QStringLiteral("race_day_"), QStringLiteral("Race "));

    ZavorizVariable distance;
    distance.key = QStringLiteral("distance");
    // As in the training list, the variable's prefix is the session's own integration, so the
    // graph has this session's distance to draw on that day.
    distance.variable = integration + QStringLiteral(".training.distance");
    distance.name = QStringLiteral("Distance");
    distance.color = 0xFF1E88E5;
    distance.type = GraphType::Bar;
    GraphConfiguration graph;
    graph.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    graph.variables = {distance};
    // Tags have to be switched on for the graph, since the whole case is about the mark they make.
    graph.showTags = true;
    graph.startYAxisFromZero = true;
    ZavorizWidget widget;
    widget.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    widget.name = QStringLiteral("Distance");
    widget.type = ZavorizWidgetType::Graph;
    widget.width = 4;
    widget.height = 4;
    // The range covers seven local days with the tagged one in the middle: for the 10th, from the
    // 7th at 00:00 to the 13th at 23:59. The day's point is thus well away from both edges.
    widget.timeRange.start = QDateTime(day.addDays(-3), QTime(0, 0));
    widget.timeRange.end = QDateTime(day.addDays(3), QTime(23, 59));
    widget.timeRange.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
    widget.graphConfiguration = graph;
    const QString dashboard = QStringLiteral("Tagged days ") + sizeName();
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    wait(home().addDashboard(dashboard, {widget}));
    wait(home().switchToDashboard(dashboard));

    GraphView *shownGraph = nullptr;
    const auto shown = [&] {
        HomePage *page = homePage();
        auto *query =
            page && home().currentDashboard() == dashboard ? firstShown<GraphWithDataQuery>(page) : nullptr;
        // The graph is taken only while the query widget is on page 2; otherwise the pointer is
        // set back to null. Each call refreshes shownGraph, so after a failed call it must not be
        // used.
        shownGraph = query && query->shownPage() == 2 ? query->graph() : nullptr;
        return shownGraph != nullptr;
    };
    // Calls shown() first, so that it reads the graph on screen now and not one from before a
    // refresh. It matches by the kind's id, and gives null both without a graph and without the
    // mark.
    const auto marker = [&]() -> const TagPosition * {
        if (!shown())
            return nullptr;
        for (const TagPosition &position : shownGraph->tagPositions())
            if (position.tagId == kind.id)
                return &position;
        return nullptr;
    };
    // The day has its session and no tag yet.
    ASSERT_TRUE(waitUntil(shown));
    // A mark found now would make the later check meaningless, since the tag has not been given
    // yet.
    EXPECT_EQ(marker(), nullptr);

    ASSERT_NO_FATAL_FAILURE(assignTagToDay(kind, day, QStringLiteral("graph_day_tag_chosen")));
    // The tag must be in the store before the refresh is clicked; a refresh that came first would
    // read the graph without it, and nothing later in the case would ask again.
    ASSERT_TRUE(waitUntil([&] {
        return !select(QStringLiteral("SELECT id FROM tags WHERE abstract_tag_id = ?"), {kind.id}).empty();
    }));
    // The dashboard's refresh reads the graph again.
    ASSERT_NO_FATAL_FAILURE(
        click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("refreshDashboardButton"))));
    EXPECT_TRUE(waitUntil([&] { return marker() != nullptr; }))
        << (shownGraph ? shownGraph->build().tags.size() : 0) << " tags on the graph";
    screenshot(QStringLiteral("graph_day_tag"));
    // The wait above does not end the case when it fails, and marker() may have left the pointer
    // null. It is checked here because the lines below read through it.
    ASSERT_NE(shownGraph, nullptr);
    if (const TagPosition *position = marker())
        EXPECT_EQ(position->day.date(), day);
    // The built tags are held under one name, so that the begin and end of the search belong to
    // the same container. Calling build() for each could compare iterators of two different ones.
    const auto &tags = shownGraph->build().tags;
    const auto tag =
        std::find_if(tags.begin(), tags.end(), [&](const TagDisplayData &t) { return t.tagId == kind.id; });
    // The mark's position and the tag's display data are separate results of the graph, so finding
    // the mark does not make this check needless. Reading the fields below without a match would
    // go past the end.
    ASSERT_NE(tag, tags.end());
    EXPECT_EQ(tag->customName, kind.customName);
    EXPECT_EQ(tag->color, kind.color);
    EXPECT_EQ(tag->startTime.date(), day);
}

// Runs each case above once for each window size, which the cases read through GetParam(). The
// choices by width need one size under 1200 and one not under it: two on the same side would
// import the same file, and the second import would add nothing new.
JOURNEY_AT_BOTH_SIZES(ActionsJourney);

} // namespace
} // namespace zavoriz::testing
