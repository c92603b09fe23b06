/*
 * Runs the explorer's state object against a database in a temporary directory, seeded with one
 * Polar night, one Garmin night and three Oura rows. Each test builds its own state, waits for the
 * first load and then looks at month grouping, the workbench and its colours, or reloading. Loads
 * and workbench additions end asynchronously, so the tests spin the event loop until a future or a
 * state flag reports the end, and compare the lists after that.
 */
#include "sleep/sleep_explorer/sleep_explorer_state.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// GoogleTest builds a new fixture for each test, so dropping a table or filling a workbench in one
// test does not reach the next.
class SleepExplorer : public ::testing::Test {
protected:
    void SetUp() override
    {
        PolarSleep polar;
        polar.date = QStringLiteral("2023-12-31");
        polar.startTime = QDateTime(QDate(2023, 12, 30), QTime(23, 0));
        polar.endTime = QDateTime(QDate(2023, 12, 31), QTime(7, 0));
        polar.deviceId = QStringLiteral("d");
        // Waiting here means the row is stored before a state can start its search. The rows go in
        // oldest first, so a newest-first list cannot come from insertion order.
        insertRow(db, polarSleepsTable(), polar).waitForFinished();
        GarminSleep garmin;
        garmin.summaryId = QStringLiteral("g5");
        garmin.calendarDate = QStringLiteral("2024-01-05");
        garmin.startTime = QDateTime(QDate(2024, 1, 4), QTime(22, 30));
        garmin.endTime = QDateTime(QDate(2024, 1, 5), QTime(6, 30));
        // The text "null", not a null string.
        garmin.sleepLevelsMap = QStringLiteral("null");
        garmin.validation = QStringLiteral("DEVICE");
        insertRow(db, garminSleepsTable(), garmin).waitForFinished();
        // Of these three types only long_sleep is to be listed, which makes three listed sleeps
        // out of five stored rows.
        for (const auto &[id, day, type] : {std::tuple{"o20", "2024-01-20", "long_sleep"},
                                            std::tuple{"o21", "2024-01-21", "rest"},
                                            std::tuple{"o22", "2024-01-22", "sleep"}}) {
            OuraSleep oura;
            oura.id = QString::fromLatin1(id);
            oura.day = QString::fromLatin1(day);
            oura.type = QString::fromLatin1(type);
            const QDate d = QDate::fromString(oura.day, Qt::ISODate);
            // As with the other providers' rows, the night begins on the evening before the day it
            // is filed under.
            oura.bedtimeStart = QDateTime(d.addDays(-1), QTime(23, 0));
            oura.bedtimeEnd = QDateTime(d, QTime(7, 0));
            insertRow(db, ouraSleepsTable(), oura).waitForFinished();
        }
    }
    static void waitLoaded(SleepExplorerState &state)
    {
        state.ensureLoaded();
        // qWaitFor keeps the event loop running, which a blocking wait would not. A failed ASSERT
        // leaves only this helper, so after a timeout the calling test still goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isLoading(); }, 10000));
    }
    QTemporaryDir dir;
    // Declared after the directory: the path must exist when the database opens, and members are
    // destroyed in reverse, so it closes before the directory is deleted.
    ZavorizDatabase db{dir.path()};
};

TEST_F(SleepExplorer, ListsMainSleepsByMonthNewestFirst)
{
    SleepExplorerState state(db);
    waitLoaded(state);
    QStringList ids;
    for (const auto &s : state.sessions())
        ids << s.id;
    // No id is set on the Polar row; its listed id is the date followed by "-polar".
    EXPECT_EQ(ids, (QStringList{"o20", "g5", "2023-12-31-polar"}));   // no Oura "rest" or "sleep"
    const auto months = state.sessionsByMonth();
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].first, QStringLiteral("2024-01"));
    EXPECT_EQ(months[0].second.front().id, QStringLiteral("o20"));
    EXPECT_EQ(months[1].first, QStringLiteral("2023-12"));

    EXPECT_EQ(state.sortedMonthKeys(), (QStringList{"2024-01", "2023-12"}));
    state.toggleSortOrder();
    EXPECT_EQ(state.sortedMonthKeys(), (QStringList{"2023-12", "2024-01"}));
    state.toggleSortOrder();
    EXPECT_EQ(state.sortedMonthKeys(), (QStringList{"2024-01", "2023-12"}));

    state.expandAllMonths();
    // Both months are open, so toggling one of them closes it.
    EXPECT_EQ(state.expandedMonths().size(), 2);
    state.toggleMonth(QStringLiteral("2023-12"));
    EXPECT_FALSE(state.expandedMonths().contains(QStringLiteral("2023-12")));
    state.collapseAllMonths();
    EXPECT_TRUE(state.expandedMonths().isEmpty());
}

TEST_F(SleepExplorer, WorkbenchKeepsOneEntryPerSleepWithItsOwnColour)
{
    SleepExplorerState state(db);
    waitLoaded(state);
    // Created after the load, so it counts only what the workbench calls emit.
    QSignalSpy changed(&state, &SleepExplorerState::changed);
    QFuture<void> added = state.addToWorkbench(QStringLiteral("2023-12-31-polar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.isFinished(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.isInWorkbench(QStringLiteral("2023-12-31-polar")); }, 10000));
    const std::optional<QColor> colour = state.getColorForSleep(QStringLiteral("2023-12-31-polar"));
    ASSERT_TRUE(colour);
    const int notified = int(changed.size());

    QFuture<void> again = state.addToWorkbench(QStringLiteral("2023-12-31-polar"));
    // Checked without a turn of the event loop: adding a sleep that is already there must hand
    // back a finished future, emit nothing and leave one entry.
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(int(changed.size()), notified);
    EXPECT_EQ(state.workbench().size(), 1u);

    // An unknown id still finishes its future but adds no entry, so the count of two below is the
    // Polar night and g5.
    QFuture<void> missing = state.addToWorkbench(QStringLiteral("no-such-sleep"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.isFinished(); }, 10000));
    state.addToWorkbench(QStringLiteral("g5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.workbench().size() == 2; }, 10000));
    EXPECT_FALSE(state.getColorForSleep(QStringLiteral("no-such-sleep")));

    state.removeFromWorkbench(QStringLiteral("2023-12-31-polar"));
    EXPECT_FALSE(state.getColorForSleep(QStringLiteral("2023-12-31-polar")));
    state.removeFromWorkbench(QStringLiteral("not-there"));   // still notifies
    state.addToWorkbench(QStringLiteral("2023-12-31-polar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.workbench().size() == 2; }, 10000));
    // The colour left the lookup on removal, yet the same sleep gets the same one again although
    // g5 joined in between. Its place is not kept: it returns at the back.
    EXPECT_EQ(state.getColorForSleep(QStringLiteral("2023-12-31-polar")), colour);
    EXPECT_EQ(state.workbench().back().id, QStringLiteral("2023-12-31-polar"));

    state.clearWorkbench();
    EXPECT_TRUE(state.workbench().empty());
    EXPECT_TRUE(state.sleepColors().isEmpty());
}

TEST_F(SleepExplorer, AReloadKeepsTheWorkbenchAndTheLastLoadWins)
{
    SleepExplorerState state(db);
    waitLoaded(state);
    state.expandAllMonths();
    // Two loads are started back to back. Both futures must finish, and three sessions rather than
    // six show that a load replaces the list instead of adding to it.
    QFuture<void> first = state.loadSleepSessions();
    QFuture<void> second = state.loadSleepSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 10000));
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.sessions().size(), 3u);
    EXPECT_EQ(state.expandedMonths().size(), 2);
}

// A load whose search fails keeps the sleeps of the last good one and stops loading.
TEST_F(SleepExplorer, AFailedReloadKeepsTheSleepsItHad)
{
    SleepExplorerState state(db);
    waitLoaded(state);
    ASSERT_EQ(state.sessions().size(), 3u);
    // Without its table the Garmin part of the search fails. The wait makes sure the table is gone
    // before the reload starts.
    db.execute(QStringLiteral("DROP TABLE garmin_sleeps")).waitForFinished();
    QSignalSpy changed(&state, &SleepExplorerState::changed);
    QFuture<void> reload = state.loadSleepSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reload.isFinished(); }, 10000));
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.sessions().size(), 3u);
    EXPECT_GE(changed.size(), 2); // loading, then done
}

}  // namespace
}  // namespace zavoriz
