/*
 * Drives the real table widgets offscreen or in small windows: the plain table with fixed inputs,
 * the view that follows a controller's fetches, and the editor that changes the list's widget.
 * Rows pass from fake sources through the controller into the view, which shows either a table or
 * a text saying why there is none. Layout, menus and fetches finish in the event loop, so the
 * tests process events or wait before they look. The entrance animation is moved by hand to a
 * fixed time so that no check depends on the clock. Theme and service registry are shared by the
 * whole process, so a test that registers a service takes it out again.
 */
#include "common_components/theme/views/application_theme.h"
#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "home/widgets/data_table/views/data_table_widget_editor.h"
#include "home/widgets/data_table/views/data_table_with_query.h"
#include "home/widgets/data_table/views/zavoriz_data_table.h"
#include "common_components/views/ordering_selector.h"
#include "common_components/views/row_motion_effect.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "support/fixed_date_format.h"
#include "support/test_support.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// A training row at 7:30 on the given day of March 2025. The calories come from the day, 403 for
// day 3, so they differ between rows of different days.
Value trainingRow(const char *id, int day, double distance, qint64 heartRate)
{
    return Value::map({{"domainType", "training"},
                       {"id", id},
                       {"garmin.training.id", id},
                       {"date", Value(QDateTime(QDate(2025, 3, day), QTime(7, 30)))},
                       {"garmin.training.distance", distance},
                       {"garmin.training.hr_avg", heartRate},
                       {"garmin.training.calories", 400 + day}});
}

// Builds a tag that belongs to a row through its session id. `name` serves as both the id and the
// type code, and the type code is what a cell with a single tag shows.
TagModel sessionTag(const char *session, const char *name, const char *color)
{
    TagModel tag;
    tag.id = QString::fromLatin1(name);
    tag.tagTypeCode = QString::fromLatin1(name);
    tag.sessionId = QString::fromLatin1(session);
    tag.color = QString::fromLatin1(color);
    return tag;
}

// Four rows that cover the cases of a cell: "a" has one tag, "b" none and "c" two, while "d" has
// neither date nor metrics. Several tests rely on this order and on the count of 4.
ZavorizDataTable::Inputs tableInputs(QStringList columns)
{
    ZavorizDataTable::Inputs inputs;
    inputs.rows = {trainingRow("a", 3, 12345, 145), trainingRow("b", 4, 5000, 130),
                   trainingRow("c", 6, 21097, 150), Value::map({{"domainType", "training"}, {"id", "d"}})};
    inputs.columns = std::move(columns);
    inputs.tags = {sessionTag("a", "race", "4294198070"), sessionTag("c", "long", "4283215696"),
                   sessionTag("c", "hilly", "4294940672")};
    return inputs;
}

// The query of a list widget: the rows and tags of tableInputs, or none.
WidgetDataSources tableSources(bool withRows)
{
    // The functions ignore the asked columns, range and ids and build their answer anew on each
    // call, so each fetch sees the same data.
    WidgetDataSources sources;
    sources.metricQuery = [withRows](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return readyFuture(withRows ? tableInputs({}).rows : ValueList{});
    };
    sources.tagsForSessions = [withRows](const QStringList &) {
        return readyFuture(withRows ? tableInputs({}).tags : std::vector<TagModel>{});
    };
    return sources;
}

TEST(ZavorizDataTable, HidesMetricColumnsThatDoNotFitAndCountsThem)
{
    // A desktop-size window with the table 500 wide in it.
    QWidget window;
    window.resize(1200, 400);
    // The window owns the table. It sits in no layout, so it keeps the width of 500 set below
    // whatever the window's size is.
    auto *tablePointer = new ZavorizDataTable(
        tableInputs({"garmin.training.distance", "garmin.training.hr_avg", "tags", "garmin.training.calories",
                     "garmin.training.duration", "garmin.training.ascent"}),
        &window);
    ZavorizDataTable &table = *tablePointer;
    table.resize(500, 300);
    window.show();
    QApplication::processEvents();
    // Six columns are asked for. At 500 the tags column and one metric column fit, which leaves 6
    // - 2 = 4 for the badge.
    EXPECT_EQ(table.visibleColumns().columns, (QStringList{"garmin.training.distance", "tags"}));
    EXPECT_EQ(table.hiddenBadgeText(), QStringLiteral("+4 hidden"));
    // The badge is the header of the last column, whose header is empty when nothing is hidden.
    EXPECT_EQ(table.headerTexts(), (QStringList{"Date", "distance", "Tags", "+4 hidden"}));
    // Cells are addressed by shown position: column 0 is the date, 1 the distance and 2 the tags.
    // No sort has run, so the rows stand as they were given.
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("03.03.2025"));
    EXPECT_EQ(table.cellText(0, 2), QStringLiteral("race"));
    EXPECT_EQ(table.cellText(1, 2), QStringLiteral("-"));
    EXPECT_EQ(table.cellText(2, 2), QStringLiteral("2 tags"));
    EXPECT_EQ(table.cellText(3, 0), QStringLiteral("-"));
}

TEST(ZavorizDataTable, HeaderTapsSortAndReverse)
{
    ZavorizDataTable table(tableInputs({"garmin.training.distance"}));
    table.resize(700, 300);
    // The first tap sorts ascending and the second one on the same column reverses it. The
    // distances run 0 for "d", then 5000, 12345 and 21097, so "d" leads first and "c" of March 6
    // afterwards.
    table.sortByColumn(1);
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("-")); // no distance sorts as 0
    table.sortByColumn(1);
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("06.03.2025"));
}

// The second argument is the share of the whole run that has passed, from 0 to 1. Row 0 moves from
// 0.0 to 0.3 and row 9 from 0.45 to 0.75: both take 0.3 of the run, and the later row starts
// later.
TEST(ZavorizDataTable, RowsEnterOneAfterAnother)
{
    EXPECT_DOUBLE_EQ(ZavorizDataTable::rowEntrance(0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(ZavorizDataTable::rowEntrance(0, 0.3), 1.0);
    EXPECT_LT(ZavorizDataTable::rowEntrance(9, 0.74), 1.0);
    EXPECT_DOUBLE_EQ(ZavorizDataTable::rowEntrance(9, 0.75), 1.0);
    EXPECT_DOUBLE_EQ(ZavorizDataTable::rowEntrance(9, 0.45), 0.0);
}

TEST(ZavorizDataTable, RowsFadeAndRiseIntoPlaceWhileTheyStayClickable)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ZavorizDataTable::Inputs inputs = tableInputs({"garmin.training.distance", "tags"});
        std::vector<QString> opened;
        // Keeps a reference to `opened`, which is declared before the table and so is still alive
        // when the table goes.
        inputs.openRow = [&opened](const Value &row) { opened.push_back(row["id"].toQString()); };
        ZavorizDataTable table(std::move(inputs));
        table.resize(700, 220);
        table.show();
        // Showing the table starts the entrance by itself, before any event is processed.
        ASSERT_EQ(table.entrance()->state(), QAbstractAnimation::Running);
        // Paused so that the opacity stays the same from one check to the next; a running
        // animation would move on while the screenshot is taken.
        table.entrance()->pause();
        table.entrance()->setCurrentTime(90); // 0.15 of the run: row 0 well on its way, row 3 not started
        EXPECT_GT(table.rowOpacity(0), 0.5);
        EXPECT_LT(table.rowOpacity(0), 1.0);
        EXPECT_DOUBLE_EQ(table.rowOpacity(3), 0.0);
        // The tags cell is a widget of its own laid over the grid, so it does not move with
        // painted items and needs an effect to follow its row.
        auto *tagCell = table.findChild<QTableWidget *>()->cellWidget(0, 2);
        ASSERT_TRUE(tagCell);
        auto *motion = dynamic_cast<RowMotionEffect *>(tagCell->graphicsEffect());
        ASSERT_TRUE(motion);
        EXPECT_DOUBLE_EQ(motion->opacity(), table.rowOpacity(0));
        // The shift shrinks as the opacity grows: at an opacity of 0.75 it would be 0.25 * 20 = 5,
        // and it reaches 0 when the row is fully shown.
        EXPECT_NEAR(motion->shift(), (1.0 - table.rowOpacity(0)) * 20, 1e-9);
        EXPECT_FALSE(
            testing::saveScreenshot(table, QStringLiteral("widget_trainingList_entrance_%1")
                                               .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                .isEmpty());

        // A row that is still entering takes a click where it will stand.
        QTableWidget *grid = table.findChild<QTableWidget *>();
        // Item views take mouse events on their viewport, and visualRect() gives the cell's place
        // in the viewport's coordinates. The row's final place is what counts, not where it is
        // drawn during the entrance.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("b")});

        // 600 ms is the full length of the run (90 ms was 0.15 of it), and reaching the end stops
        // the animation even from the paused state.
        table.entrance()->setCurrentTime(600);
        EXPECT_EQ(table.entrance()->state(), QAbstractAnimation::Stopped);
        for (int row = 0; row < table.rowCount(); ++row)
            EXPECT_DOUBLE_EQ(table.rowOpacity(row), 1.0);
        // The effect has to be gone once the row stands still, so that the cell is painted
        // directly again.
        EXPECT_FALSE(grid->cellWidget(0, 2)->graphicsEffect());
    }
}

TEST(ZavorizDataTable, NewRowsFromTheDataSideAppearAtOnceAndKeepTheArrow)
{
    ZavorizDataTable table(tableInputs({"garmin.training.distance"}));
    table.resize(700, 300);
    table.sortByColumn(1);
    // Ends the first entrance, so that a running animation after setInputs() could only be a new
    // one.
    table.entrance()->setCurrentTime(600);
    ZavorizDataTable::Inputs more = tableInputs({"garmin.training.distance"});
    more.rows.push_back(trainingRow("e", 9, 3000, 120));
    table.setInputs(std::move(more));
    EXPECT_EQ(table.rowCount(), 5);
    EXPECT_EQ(table.entrance()->state(), QAbstractAnimation::Stopped);
    // Index 4 is the added row. It is fully visible at once although it was never part of an
    // entrance.
    EXPECT_DOUBLE_EQ(table.rowOpacity(4), 1.0);
    // Ascending by distance would put the undated row "d" first, so the rows were not sorted
    // again. Only the arrow from the earlier tap stays on column 1.
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("03.03.2025")); // the data side's order
    QTableWidget *grid = table.findChild<QTableWidget *>();
    EXPECT_TRUE(grid->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), 1);
}

// The row's "more" button opens the row menu under itself, also when the pointer never moved
// over the table's grid before (it came straight onto the button).
TEST(ZavorizDataTable, TheRowMenuButtonOpensTheMenuAtTheButton)
{
    QWidget window; // a desktop-size window: the table has its menu column
    window.resize(1000, 400);
    window.move(40, 30);
    auto *table = new ZavorizDataTable(tableInputs({"garmin.training.distance"}), &window);
    table->setGeometry(10, 10, 700, 300);
    window.show();
    QApplication::processEvents();
    table->entrance()->setCurrentTime(600);
    QTableWidget *grid = table->tableWidget();
    // The menu column is the last one, whatever number of metric columns is visible, so it is
    // found by count and not by a fixed index.
    QWidget *cell = grid->cellWidget(1, grid->columnCount() - 1);
    ASSERT_TRUE(cell);
    auto *button = cell->findChild<KitButton *>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The menu need not be open when the click returns, so it is waited for, for up to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([table] { return openContextMenu(table) != nullptr; }, 10000));
    QMenu *menu = openContextMenu(table);
    const QPoint under = button->mapToGlobal(QPoint(0, button->height()));
    // The top of the menu must meet the lower edge of the button exactly. Sideways it may lie up
    // to one menu width away.
    EXPECT_EQ(menu->y(), under.y());
    EXPECT_LE(std::abs(menu->x() - under.x()), menu->width()) << menu->x() << " vs " << under.x();
    // An open popup takes the application's mouse input, so it must not stay open for the tests
    // that follow.
    menu->close();
}

// A table of one distance column, shown in `window` at a desktop width: one metric column fits
// any width, so only the window's size changes its columns.
ZavorizDataTable *showDistanceTable(QWidget &window)
{
    window.resize(1000, 400);
    // Owned by the window, so the returned pointer is good only as long as `window` lives. Without
    // a layout the table stays 500 wide when the window is resized.
    auto *table = new ZavorizDataTable(tableInputs({"garmin.training.distance"}), &window);
    table->setGeometry(10, 10, 500, 300);
    window.show();
    QApplication::processEvents();
    return table;
}

TEST(ZavorizDataTable, TheMenuColumnFollowsTheWindowAcrossThePhoneWidth)
{
    QWidget window;
    ZavorizDataTable *table = showDistanceTable(window);
    EXPECT_EQ(table->headerTexts(), (QStringList{"Date", "distance", ""}));
    // At a window width of 700 the menu column goes, and at 1000 it comes back. The table's own
    // width is 500 throughout, so the window's width must be what it reacts to.
    window.resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(table->headerTexts(), (QStringList{"Date", "distance"}));
    window.resize(1000, 400);
    QApplication::processEvents();
    EXPECT_EQ(table->headerTexts(), (QStringList{"Date", "distance", ""}));
}

TEST(ZavorizDataTable, TheMenuColumnHoldsItsButtonsAfterAThemeSwitch)
{
    // The theme holds for the whole application, so the one found here is put back below.
    const bool dark = currentTheme().dark;
    QWidget window;
    ZavorizDataTable *table = showDistanceTable(window);
    QTableWidget *grid = table->tableWidget();
    const int last = grid->columnCount() - 1;
    const int before = grid->columnWidth(last);
    applyApplicationTheme(!dark);
    QApplication::processEvents();
    const int after = grid->columnWidth(last);
    // Restored before the checks: ASSERT_TRUE leaves the test on failure and would otherwise let
    // the switched theme leak into later tests.
    applyApplicationTheme(dark);
    QApplication::processEvents();
    // Looked up only after both switches, so the pointer is right even if a switch replaces the
    // cell widgets.
    QWidget *cell = grid->cellWidget(0, last);
    ASSERT_TRUE(cell);
    EXPECT_EQ(after, before);
    EXPECT_GE(grid->columnWidth(last), cell->findChild<KitButton *>()->sizeHint().width());
}

TEST(DataTableWithQuery, ShowsTheTableOrNoDataInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        WidgetDataSources sources = tableSources(true);
        ZavorizWidget widget;
        widget.id = QStringLiteral("list");
        widget.type = ZavorizWidgetType::TrainingList;
        widget.columns = {"garmin.training.distance", "garmin.training.hr_avg", "garmin.training.calories",
                          "tags"};
        DataTableWithDataQueryController controller(DomainType::Training, widget, sources);
        // The view refers to the controller and is declared after it, so it is destroyed first.
        DataTableWithQuery view(controller);
        view.resize(760, 260);
        // Before the first fetch there is no table to show. updateWidget() below starts that
        // fetch.
        EXPECT_TRUE(view.showsNoData());
        controller.updateWidget(widget);
        // At most 40 waits of 50 ms each, cut short by stateChanged. If the load has not ended
        // after these 2 seconds, the assertions below fail.
        for (int i = 0; i < 40 && controller.isLoading(); ++i)
            QSignalSpy(&controller, &DataTableWithDataQueryController::stateChanged).wait(50);
        QApplication::processEvents();
        ASSERT_FALSE(view.showsNoData());
        ASSERT_TRUE(view.table());
        EXPECT_EQ(view.table()->rowCount(), 4);
        // Moves the entrance to its end, so that the screenshot shows rows at full opacity in
        // their final place.
        view.table()->entrance()->setCurrentTime(600);
        EXPECT_FALSE(
            testing::saveScreenshot(view, QStringLiteral("widget_trainingList_table_%1")
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                .isEmpty());
    }
}

// The date column speaks the user's date format (without its time part), and follows a change.
TEST(DataTableWithQuery, TheDateColumnFollowsTheUsersDateFormat)
{
    // The pattern has a time part on purpose: the column must show 2025-03-03 without it.
    auto format = std::make_shared<testing::FixedDateFormat>(QStringLiteral("yyyy-MM-dd HH:mm"));
    ServiceRegistry::instance().registerNow<DateFormatSource>(format);
    // Takes the service out again on every way out of the test, including a failed ASSERT_TRUE.
    // The inner block ends earlier, so view and controller are gone before the format source
    // leaves the registry.
    struct Unregister {
        ~Unregister() { ServiceRegistry::instance().unregister<DateFormatSource>(); }
    } unregister;
    {
        WidgetDataSources sources = tableSources(true);
        ZavorizWidget widget;
        widget.id = QStringLiteral("runs");
        widget.type = ZavorizWidgetType::TrainingList;
        widget.columns = {"garmin.training.distance"};
        DataTableWithDataQueryController controller(DomainType::Training, widget, sources);
        DataTableWithQuery view(controller);
        view.resize(760, 260);
        controller.updateWidget(widget);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.table() && !controller.isLoading(); }, 10000));
        EXPECT_EQ(view.table()->cellText(0, 0), QStringLiteral("2025-03-03"));
        format->setPattern(QStringLiteral("dd/MM/yyyy"));
        // Read right after the change with no event processing between, so the cells must be
        // rewritten while setPattern() runs.
        EXPECT_EQ(view.table()->cellText(0, 0), QStringLiteral("03/03/2025"));
    }
}

// A list without rows says why: a new list (no column yet) asks for a column, one whose columns
// find nothing says there is no data.
struct EmptyListCase {
    // Used as the suffix of the test's name, so it must be unique and free of spaces.
    const char *name;
    ZavorizWidgetType type;
    DomainType domain;
    QStringList columns;
    // The whole text expected in the view. Only a list without columns names what it lists; with
    // columns both kinds say the same.
    const char *shown;
};
class EmptyList : public ::testing::TestWithParam<EmptyListCase> {};

TEST_P(EmptyList, SaysWhyItIsEmpty)
{
    const EmptyListCase &c = GetParam();
    WidgetDataSources sources = tableSources(false);
    ZavorizWidget widget;
    widget.id = QStringLiteral("list");
    widget.type = c.type;
    widget.columns = c.columns;
    DataTableWithDataQueryController controller(c.domain, widget, sources);
    DataTableWithQuery view(controller);
    controller.updateWidget(widget);
    for (int i = 0; i < 40 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &DataTableWithDataQueryController::stateChanged).wait(50);
    QApplication::processEvents();
    EXPECT_TRUE(view.showsNoData());
    EXPECT_EQ(view.noDataText(), QString::fromLatin1(c.shown));
}

// The two cases of a domain differ only in their columns, while the sources return no rows in all
// four. So it is the column list, and not the result of the query, that picks the text.
INSTANTIATE_TEST_SUITE_P(Lists, EmptyList,
                         ::testing::Values(EmptyListCase{"new_training_list",
                                                         ZavorizWidgetType::TrainingList,
                                                         DomainType::Training,
                                                         {},
                                                         "Add a column to show sessions"},
                                           EmptyListCase{"new_sleep_list",
                                                         ZavorizWidgetType::SleepList,
                                                         DomainType::Sleep,
                                                         {},
                                                         "Add a column to show sleeps"},
                                           EmptyListCase{"training_list_finding_nothing",
                                                         ZavorizWidgetType::TrainingList,
                                                         DomainType::Training,
                                                         {"garmin.training.distance"},
                                                         "No data available"},
                                           EmptyListCase{"sleep_list_finding_nothing",
                                                         ZavorizWidgetType::SleepList,
                                                         DomainType::Sleep,
                                                         {"garmin.sleep.duration"},
                                                         "No data available"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataTableWithQuery, AFetchFillsTheShownTableInPlaceAndTheEntranceReturnsAfterNoData)
{
    // Shared with the query function, which copies the list when it is called: changing it here
    // alters what the next fetch returns, not what is already shown.
    auto rows = std::make_shared<ValueList>(tableInputs({}).rows);
    WidgetDataSources sources;
    sources.metricQuery = [rows](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return readyFuture(*rows);
    };
    sources.tagsForSessions = [](const QStringList &) { return readyFuture(std::vector<TagModel>{}); };
    ZavorizWidget widget;
    widget.id = QStringLiteral("list");
    widget.type = ZavorizWidgetType::TrainingList;
    widget.columns = {"garmin.training.distance"};
    DataTableWithDataQueryController controller(DomainType::Training, widget, sources);
    DataTableWithQuery view(controller);
    view.resize(700, 260);
    // Starts a fetch, waits up to 2 seconds for it to end, then lets the view handle what is still
    // queued.
    auto fetch = [&controller] {
        controller.refresh();
        for (int i = 0; i < 40 && controller.isLoading(); ++i)
            QSignalSpy(&controller, &DataTableWithDataQueryController::stateChanged).wait(50);
        QApplication::processEvents();
    };
    controller.updateWidget(widget);
    fetch();
    ZavorizDataTable *first = view.table();
    ASSERT_TRUE(first);
    // Finished by hand, so that the check after the next fetch can tell a restarted entrance from
    // this one.
    first->entrance()->setCurrentTime(600);

    rows->push_back(trainingRow("e", 9, 3000, 120));
    fetch();
    // The same pointer proves that the view filled the existing table instead of building a new
    // one, which would lose the user's place and sorting.
    EXPECT_EQ(view.table(), first);
    EXPECT_EQ(first->rowCount(), 5);
    EXPECT_EQ(first->entrance()->state(), QAbstractAnimation::Stopped);

    // An empty result replaces the table with the text. When rows return, they count as newly
    // shown and enter again.
    rows->clear();
    fetch();
    EXPECT_TRUE(view.showsNoData());
    rows->push_back(trainingRow("a", 3, 12345, 145));
    fetch();
    // Asked from the view again, since `first` need not be the shown table after the list was
    // empty.
    ASSERT_TRUE(view.table());
    EXPECT_EQ(view.table()->entrance()->state(), QAbstractAnimation::Running);
}

// The row menu of a dated sleep is the menu of its day (its date, "Assign Tag", ...), not "Show
// details", and it has no session entries.
TEST(DataTableWithQuery, ADatedSleepRowOffersTheMenuOfItsDay)
{
    WidgetDataSources sources;
    sources.metricQuery = [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return readyFuture(ValueList{Value::map({{"domainType", "sleep"},
                                                 {"id", "night"},
                                                 {"date", Value(QDateTime(QDate(2025, 3, 4), QTime(23, 10)))},
                                                 {"garmin.sleep.duration", 27000}})});
    };
    sources.tagsForSessions = [](const QStringList &) { return readyFuture(std::vector<TagModel>{}); };
    ZavorizWidget widget;
    widget.id = QStringLiteral("sleeps");
    widget.type = ZavorizWidgetType::SleepList;
    widget.columns = {"garmin.sleep.duration"};
    DataTableWithDataQueryController controller(DomainType::Sleep, widget, sources);
    QWidget window;
    window.resize(1000, 400);
    auto *view = new DataTableWithQuery(controller, &window);
    view->setGeometry(0, 0, 900, 300);
    window.show();
    controller.updateWidget(widget);
    // Waits for both conditions: the table must exist and the load must be over before the grid is
    // used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->table() && !controller.isLoading(); }, 10000));
    view->table()->entrance()->setCurrentTime(600);
    QTableWidget *grid = view->table()->tableWidget();
    // A right click in the date cell of the only row. The point is in the viewport's coordinates,
    // as visualItemRect() gives it.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([view] { return openContextMenu(view) != nullptr; }, 10000));
    QMenu *menu = openContextMenu(view);
    QStringList entries;
    // Entries without text, such as separators, are left out. The texts are copied here, so the
    // menu can be closed before the checks.
    for (QAction *action : menu->actions())
        if (!action->text().isEmpty())
            entries << action->text();
    menu->close();
    EXPECT_TRUE(entries.contains(QStringLiteral("Assign Tag"))) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Custom Metric Manual Input")));
    EXPECT_FALSE(entries.contains(QStringLiteral("Show details")));
    EXPECT_FALSE(entries.contains(QStringLiteral("Add tag")));
}

// A sleep row whose sleep is not stored (or with no database at hand) opens nothing and says
// "Could not open sleep details".
TEST(DataTableWithQuery, ASleepRowThatCannotBeLoadedSaysSo)
{
    WidgetDataSources sources = tableSources(false);
    ZavorizWidget widget;
    widget.id = QStringLiteral("sleeps");
    widget.type = ZavorizWidgetType::SleepList;
    DataTableWithDataQueryController controller(DomainType::Sleep, widget, sources);
    // The first pass finds an empty database in a fresh folder, the second finds no database in
    // the registry. Both must end in the same message.
    for (const bool withDatabase : {true, false}) {
        QTemporaryDir dir;
        if (withDatabase)
            ServiceRegistry::instance().registerNow<ZavorizDatabase>(
                std::make_shared<ZavorizDatabase>(dir.path()));
        QWidget window;
        window.resize(800, 500);
        auto *view = new DataTableWithQuery(controller, &window);
        window.show();
        // Connected before openSleep(), so a message shown during the call itself is counted.
        QSignalSpy toasts(ZavorizToaster::of(view), &ZavorizToaster::toastShown);
        view->openSleep(QStringLiteral("no-such-sleep"));
        // wait() reports only signals that arrive after it starts, so the ones already received
        // are checked first.
        ASSERT_TRUE(toasts.size() > 0 || toasts.wait(10000)) << withDatabase;
        EXPECT_EQ(ZavorizToaster::of(view)->description(), QStringLiteral("Could not open sleep details"));
        // Taken out before the end of the pass, when `dir` deletes the folder the database lies
        // in, and so that the second pass really runs without one.
        if (withDatabase)
            ServiceRegistry::instance().unregister<ZavorizDatabase>();
    }
}

TEST(DataTableWidgetEditor, SavesAddUpAndClearTheMaximum)
{
    WidgetDataSources none;
    ZavorizWidget widget;
    widget.id = QStringLiteral("list");
    widget.type = ZavorizWidgetType::TrainingList;
    widget.maxItems = 10;
    DataTableWithDataQueryController controller(DomainType::Training, widget, none);
    std::vector<ZavorizWidget> saved;
    // Each save hands the callback a whole widget and not just the changed part, so the last entry
    // of `saved` must hold all the changes made so far.
    DataTableWidgetEditor editor(widget, DomainType::Training, controller,
                                 [&saved](const ZavorizWidget &w) { saved.push_back(w); });
    editor.saveOrderType(OrderType::Ascending);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().orderType, OrderType::Ascending);
    // Choosing a direction does not choose a key: orderBy stays unset.
    EXPECT_FALSE(saved.back().orderBy);
    editor.saveColumns({"garmin.training.distance"});
    // An empty optional means no limit, so the 10 from above has to be cleared and not kept as if
    // nothing had been given.
    editor.saveMaxItems(std::nullopt);
    EXPECT_FALSE(saved.back().maxItems);
    EXPECT_EQ(saved.back().columns, QStringList{"garmin.training.distance"});
    EXPECT_EQ(saved.back().orderType, OrderType::Ascending);
    // The saves also reach the controller, so the list follows the editor without waiting for the
    // stored widget to come back.
    EXPECT_EQ(controller.columns(), QStringList{"garmin.training.distance"});
    EXPECT_FALSE(controller.maxItems());
    applyApplicationTheme(false);
    // Takes the height the editor asks for, with 260 as the least, so that the screenshots do not
    // cut off its sections.
    editor.resize(520, std::max(260, editor.sizeHint().height()));
    testing::saveScreenshot(editor, QStringLiteral("widget_trainingList_editor_light"));
    applyApplicationTheme(true);
    testing::saveScreenshot(editor, QStringLiteral("widget_trainingList_editor_dark"));
}

// Every section of the editor holds its controls the same way: "Order and Sort" and "Columns"
// start at the same inset as "Filters", inside their rounded panel, not on its edge.
TEST(DataTableWidgetEditor, EverySectionInsetsItsControlsAlike)
{
    WidgetDataSources none;
    ZavorizWidget widget;
    widget.id = QStringLiteral("list");
    widget.type = ZavorizWidgetType::TrainingList;
    DataTableWithDataQueryController controller(DomainType::Training, widget, none);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Adding the editor to the layout below makes the window its owner. Nothing is saved in this
    // test, so the callback is left empty.
    auto *editor = new DataTableWidgetEditor(widget, DomainType::Training, controller, {});
    layout->addWidget(editor);
    // Tall enough for all sections at their preferred height, so that they are not squeezed when
    // their positions are measured.
    window.resize(600, std::max(800, window.sizeHint().height()));
    window.show();
    QApplication::processEvents();
    // Measures a widget's left edge in the editor's coordinates, which makes widgets comparable
    // although they sit at different depths. The widget must be a descendant of the editor, as
    // mapTo() requires.
    const auto left = [editor](const QWidget *w) { return w->mapTo(editor, QPoint(0, 0)).x(); };
    const QWidget *filters = editor->findChild<QWidget *>(QStringLiteral("widgetEditorFilters"));
    const QWidget *ordering = editor->findChild<OrderingSelector *>();
    const QWidget *columns = editor->findChild<QWidget *>(QStringLiteral("columnSelector"));
    // Two of the three are found by object name, so renaming one in the editor makes the lookup
    // return null and stops the test here.
    ASSERT_TRUE(filters && ordering && columns);
    EXPECT_EQ(left(ordering), left(filters));
    EXPECT_EQ(left(columns), left(filters));
    QList<int> headers;
    for (const QWidget *header : editor->findChildren<QWidget *>(QStringLiteral("sectionHeader")))
        headers << left(header);
    // Also guards first() below, which must not be called on an empty list.
    ASSERT_GE(headers.size(), 4);
    for (int x : headers)
        EXPECT_EQ(x, headers.first());
}

} // namespace
} // namespace zavoriz
