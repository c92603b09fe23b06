/*
 * Checks what the planning calendar shows and when it reads its data. The first tests give dates,
 * sizes and rows to functions that need no stored data. The CalendarLoads tests open a real
 * database and plan store in a temporary directory and create a CalendarState on them; its loads
 * run asynchronously, so they settle or poll before they look at a day. Several switch between
 * month and week to see which cached range is kept and which is read again. The hover test runs on
 * a clock of its own.
 */
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/calendar/planning_hover_state.h"

#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// end is the first day after the range, so a week from 3 March ends on 10 March while its title
// says 3-9.
struct RangeCase {
    const char *name;
    CalendarViewMode mode;
    QDate focused;
    QDate start;
    QDate end;
    const char *title;
};
class CalendarRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CalendarRanges, GiveMidnightBoundsAndTitle)
{
    const RangeCase &c = GetParam();
    // An afternoon hour, so that bounds which kept the time of day would fail. The expected bounds
    // use startOfDay, which also holds in zones where a clock change skips midnight.
    const QDateTime focused(c.focused, QTime(15, 20));
    const CalendarRange range = CalendarState::visibleRange(c.mode, focused);
    EXPECT_EQ(range.start, c.start.startOfDay());
    EXPECT_EQ(range.end, c.end.startOfDay());
    EXPECT_EQ(CalendarState::title(c.mode, focused), QString::fromUtf8(c.title));
}

// Weeks begin on Monday. The month cases are grids of six weeks from the Monday on or before the
// first: 24 February to 7 April is 5 + 31 + 6 = 42 days. Where clocks go forward on 30 March 2025
// that week has 167 hours, so an end found by adding 168 hours would miss midnight.
INSTANTIATE_TEST_SUITE_P(
    Modes, CalendarRanges,
    ::testing::Values(RangeCase{"week_in_one_month", CalendarViewMode::Week, {2025, 3, 5}, {2025, 3, 3}, {2025, 3, 10}, "March 3-9, 2025"},
                      RangeCase{"week_over_new_year", CalendarViewMode::Week, {2026, 1, 1}, {2025, 12, 29}, {2026, 1, 5},
                                "December 29 - January 4, 2025"},
                      RangeCase{"week_over_clock_change", CalendarViewMode::Week, {2025, 3, 30}, {2025, 3, 24}, {2025, 3, 31},
                                "March 24-30, 2025"},
                      RangeCase{"month_from_saturday", CalendarViewMode::Month, {2025, 3, 31}, {2025, 2, 24}, {2025, 4, 7}, "March 2025"},
                      RangeCase{"month_from_monday", CalendarViewMode::Month, {2026, 6, 10}, {2026, 6, 1}, {2026, 7, 13}, "June 2026"},
                      RangeCase{"month_from_sunday", CalendarViewMode::Month, {2026, 2, 1}, {2026, 1, 26}, {2026, 3, 9}, "February 2026"}),
    [](const auto &info) { return std::string(info.param.name); });

// ISO 8601 week numbers: the week of the year's first Thursday is week 1.
TEST(CalendarWeekButtons, AreTheIsoWeekNumbers)
{
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2026, 11, 30)), 49); // 30 Nov - 6 Dec 2026
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2026, 1, 5)), 2);    // 2026 began on a Thursday
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2025, 12, 29)), 1);  // the week holding 1 January 2026
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2024, 12, 30)), 1);  // 2025's first week
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2024, 1, 1)), 1);
    // Week 1 of 2026 begins on Monday 29 December 2025; 2 March is 63 days later, nine full weeks,
    // so it opens week 10.
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2026, 3, 2)), 10);
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2020, 12, 28)), 53); // a year of 53 weeks
    EXPECT_EQ(CalendarState::weekButtonNumber(QDate(2021, 1, 4)), 1);
}

struct SlotCase {
    const char *name;
    QTime time;
    int minutesPerSlot;
    int hour;
    int minute;
    bool inside;
};
class CalendarSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CalendarSlots, PlaceSessionsByHourAndHalfHour)
{
    const SlotCase &c = GetParam();
    EXPECT_EQ(liesInSlot(QDateTime(QDate(2025, 3, 5), c.time), c.hour, c.minute, c.minutesPerSlot), c.inside);
}

// A slot includes its start and leaves out its end: 07:45 lies in the hour from 07:00 and in the
// half hour from 07:30, while 08:00 is no longer in the hour from 07:00.
INSTANTIATE_TEST_SUITE_P(Cases, CalendarSlots,
                         ::testing::Values(SlotCase{"hourly_0745_in_0700", {7, 45}, 60, 7, 0, true},
                                           SlotCase{"half_0745_in_0730", {7, 45}, 30, 7, 30, true},
                                           SlotCase{"half_0745_not_0700", {7, 45}, 30, 7, 0, false},
                                           SlotCase{"half_0729_in_0700", {7, 29}, 30, 7, 0, true},
                                           SlotCase{"hourly_0800_not_0700", {8, 0}, 60, 7, 0, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CalendarStyle, ColoursAndLabels)
{
    EXPECT_EQ(calendarTagColor(QStringLiteral("#808080")).rgba(), 0xFF808080u);
    EXPECT_EQ(calendarTagColor(QStringLiteral("0xFF808080")).rgba(), 0xFF808080u);
    // A colour name that Qt knows is not accepted here; it gives the same grey as no colour at
    // all.
    EXPECT_EQ(calendarTagColor(QStringLiteral("blue")).rgba(), 0xFFBDBDBDu);
    EXPECT_EQ(calendarTagColor(std::nullopt).rgba(), 0xFFBDBDBDu);
    EXPECT_EQ(workoutTypeColor(WorkoutType::Swim).rgba(), 0xFF00ACC1u);
    EXPECT_EQ(workoutTypeColor(WorkoutType::Mtb).rgba(), 0xFF757575u);
    EXPECT_EQ(sportColor(QStringLiteral("Running")).rgba(), 0xFFE53935u);
    EXPECT_EQ(sportColor(QStringLiteral("Hiking")).rgba(), 0xFF757575u);
    // The argument is in hours, and the minutes are cut, not rounded: 1.999 * 60 = 119.94 gives
    // 119.
    EXPECT_EQ(plannedMinutesLabel(0.75), QStringLiteral("45min"));
    EXPECT_EQ(plannedMinutesLabel(1.999), QStringLiteral("119min"));
    // 5.25 lies exactly between 5.2 and 5.3 and must go up; rounding ties to even would give 5.2.
    EXPECT_EQ(plannedKilometresLabel(5250), QStringLiteral("5.3km"));
    EXPECT_EQ(plannedKilometresLabel(12340), QStringLiteral("12.3km"));
    // Half-hour slots begin at the size where 48 of them get 80 each, 48 * 80 = 3840; one less
    // gives 24 hourly slots.
    EXPECT_EQ(weekTimeSlotInfo(3839), (TimeSlotInfo{24, 60, 60}));
    EXPECT_EQ(weekTimeSlotInfo(3840), (TimeSlotInfo{48, 30, 80}));
    TrainingSessionTemplate xtrain;
    xtrain.title = QStringLiteral("Circuit");
    xtrain.workoutType = WorkoutType::XTrain;
    EXPECT_TRUE(templateMatchesSearch(xtrain, QStringLiteral("xtrain")));
    EXPECT_FALSE(templateMatchesSearch(xtrain, QStringLiteral("run")));
}

TEST(CalendarItems, ARowWithoutStartIsNotBuiltAndKindsAreChecked)
{
    const QDateTime start = at(2025, 3, 5, 7);
    // The duration under the garmin key is a text, so it has to be passed over in favour of
    // training.duration, 3600. The distance is stored as a whole number and must still come out as
    // a real.
    const ValueMap row{{QStringLiteral("garmin.training.id"), QStringLiteral("s1")},
                       {QStringLiteral("garmin.training.start_time"), start},
                       {QStringLiteral("garmin.training.end_time"), start.addSecs(3600)},
                       {QStringLiteral("garmin.training.duration"), QStringLiteral("long")},
                       {QStringLiteral("training.duration"), qint64(3600)},
                       {QStringLiteral("garmin.training.distance"), qint64(10000)}};
    const std::optional<CalendarTrainingSessionItem> item = CalendarTrainingSessionItem::fromMap(row);
    ASSERT_TRUE(item);
    // The row names no type and no heart rate: the type falls back to a fixed word, while the
    // heart rate stays absent instead of becoming 0.
    EXPECT_EQ(item->type, QStringLiteral("Unknown"));
    EXPECT_EQ(item->durationSeconds, 3600);
    EXPECT_EQ(item->distance, 10000.0);
    EXPECT_FALSE(item->hrAverage);
    EXPECT_FALSE(CalendarTrainingSessionItem::fromMap(ValueMap{{QStringLiteral("training.end_time"), start}}));
}

class CalendarLoads : public ::testing::Test {
protected:
    PlannedTrainingSession plan(const QString &templateId, const QDateTime &when)
    {
        PlannedTrainingSession s;
        s.templateId = templateId;
        s.scheduledDate = when;
        return sessions.savePlannedSession(s).result().record.value();
    }
    void record(const QString &id, const QDateTime &start)
    {
        // The session row refers to a device, so the device goes in first, and its key is taken
        // from the result of the insert, not from the 0 passed in.
        const qint64 device = insertCompanion(db, devicesTable(), DevicesCompanion::insert(DeviceEntity{0, id, "garmin", "fr", "w"})).result();
        TrainingSessionEntity row;
        row.id = id;
        row.type = QStringLiteral("running");
        row.integration = QStringLiteral("garmin");
        row.startTime = start;
        row.endTime = start.addSecs(1800);
        row.durationSeconds = 1800;
        row.deviceId = device;
        insertRow(db, trainingSessionsTable(), row).waitForFinished();
    }
    // Waits until the state has finished the load it is running.
    void settle(CalendarState &state)
    {
        // The spy's wait runs the event loop, so work queued for this thread can go on, and it
        // returns at a change or after two seconds. The loop then asks the future again, so a
        // change with another cause just costs one more turn.
        QFuture<void> reload = state.reloadCurrentView();
        while (!reload.isFinished())
            QSignalSpy(&state, &CalendarState::changed).wait(2000);
    }

    // Members are built in this order and destroyed in reverse: the services refer to the stores
    // above them, and the directory goes last, after the database that lives in it. A
    // CalendarState made in a test body is gone before all of them.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    FilePlannedTrainingSessionRepository sessions{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService linking{links, sessions, db};
    CalendarState::Services services{&sessions, &linking, &db};
};

TEST_F(CalendarLoads, TheMonthHoldsItsPlannedAndRecordedSessionsByDay)
{
    const PlannedTrainingSession linked = plan(QStringLiteral("t1"), at(2025, 3, 5, 7));
    plan(QStringLiteral("t2"), at(2025, 3, 5, 18));
    plan(QStringLiteral("t3"), at(2025, 4, 7, 9));   // the day after the grid
    record(QStringLiteral("r1"), at(2025, 3, 5, 7, 10));
    record(QStringLiteral("r2"), at(2025, 4, 7, 6));
    ASSERT_TRUE(linking.createManualLink(linked.id, QStringLiteral("r1")).result());

    CalendarState state(services, true, nullptr, at(2025, 3, 12));
    settle(state);
    // Asked at noon, the day still gives both sessions, so the time of day in the question does
    // not matter. They come in the order of their start, 07:00 before 18:00, which makes index 0
    // the linked one.
    const QList<CalendarPlannedSessionItem> day = state.getPlannedSessionsForDate(at(2025, 3, 5, 12));
    ASSERT_EQ(day.size(), 2);
    EXPECT_TRUE(day[0].isLinked);
    EXPECT_FALSE(day[1].isLinked);
    EXPECT_TRUE(state.getPlannedSessionsForDate(at(2025, 4, 7)).isEmpty());
    ASSERT_EQ(state.getTrainingSessionsForDate(at(2025, 3, 5)).size(), 1);
    EXPECT_EQ(state.getTrainingSessionsForDate(at(2025, 3, 5))[0].type, QStringLiteral("running"));
    EXPECT_TRUE(state.getTrainingSessionsForDate(at(2025, 4, 7)).isEmpty());

    state.updateShowAllTrainingSessions(false);
    settle(state);
    EXPECT_TRUE(state.getTrainingSessionsForDate(at(2025, 3, 5)).isEmpty());

    // A removal shows without waiting for a load. day is a list of its own, so its ids stay usable
    // while the state drops the sessions.
    state.removePlannedSession(day[0].id);
    state.removePlannedSession(day[1].id);
    EXPECT_TRUE(state.getPlannedSessionsForDate(at(2025, 3, 5)).isEmpty());
}

// A link removed or a recorded session deleted elsewhere (a details window over the planner)
// shows on the calendar without a reload asked by a view.
TEST_F(CalendarLoads, ALinkRemovedOrASessionDeletedElsewhereShowsAtOnce)
{
    const PlannedTrainingSession planned = plan(QStringLiteral("t1"), at(2025, 3, 5, 7));
    record(QStringLiteral("r1"), at(2025, 3, 5, 7, 10));
    record(QStringLiteral("r2"), at(2025, 3, 6, 7));
    ASSERT_TRUE(linking.createManualLink(planned.id, QStringLiteral("r1")).result());
    CalendarState state(services, true, nullptr, at(2025, 3, 12));
    settle(state);
    ASSERT_TRUE(state.getPlannedSessionsForDate(at(2025, 3, 5))[0].isLinked);

    // The link is deleted through the repository with no call to the state, which has to notice by
    // itself. The poll below reads index 0 each time, so the planned session must stay listed
    // while its link goes.
    const std::vector<SessionLink> found = links.getLinksForTrainingSession(QStringLiteral("r1")).result();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(links.deleteSessionLink(found[0].id).result());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !state.getPlannedSessionsForDate(at(2025, 3, 5))[0].isLinked; }, 5000));

    db.execute(QStringLiteral("DELETE FROM training_sessions WHERE id = 'r2'")).waitForFinished();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state.getTrainingSessionsForDate(at(2025, 3, 6)).isEmpty(); }, 5000));
}

TEST_F(CalendarLoads, NavigationLoadsOnlyANewRangeAndModesKeepTheirOwnCache)
{
    plan(QStringLiteral("t1"), at(2025, 2, 3, 7));
    CalendarState state(services, false, nullptr, at(2025, 1, 31));
    settle(state);
    // From 31 January the focus moves to the first day of the next month; adding a month to the
    // date would give 28 February.
    state.navigateNext();
    EXPECT_EQ(state.focusedDate(), at(2025, 2, 1));
    settle(state);
    EXPECT_EQ(state.getPlannedSessionsForDate(at(2025, 2, 3)).size(), 1);

    state.setFocusedDate(at(2025, 12, 15));
    state.setViewMode(CalendarViewMode::Month);   // already month: nothing
    state.navigateNext();
    EXPECT_EQ(state.focusedDate(), at(2026, 1, 1));

    state.setViewMode(CalendarViewMode::Week);
    EXPECT_FALSE(state.needsDataLoad());   // its first load is running
    settle(state);
    EXPECT_EQ(state.getVisibleDateRange().start, at(2025, 12, 29));
    EXPECT_EQ(state.displayTitle(), QStringLiteral("December 29 - January 4, 2025"));

    QSignalSpy changes(&state, &CalendarState::changed);
    state.setFocusedDate(at(2025, 12, 30));   // same week
    state.navigatePrevious();
    state.navigateNext();
    settle(state);
    EXPECT_EQ(state.getVisibleDateRange().start, at(2025, 12, 29));
}

// A mode whose cache holds another range than the one it now shows (the focus moved while the
// other mode was current) reads its range again when it becomes current: a week picked in a
// later month shows that week's sessions, not an empty grid.
TEST_F(CalendarLoads, AModeSwitchReadsARangeItsCacheDoesNotHold)
{
    plan(QStringLiteral("t1"), at(2025, 3, 5, 7));
    plan(QStringLiteral("t2"), at(2025, 5, 6, 7));
    plan(QStringLiteral("t3"), at(2025, 6, 10, 7));
    CalendarState state(services, false, nullptr, at(2025, 3, 12));
    const auto shows = [&](const QDateTime &day) {
        return QTest::qWaitFor([&] { return state.getPlannedSessionsForDate(day).size() == 1; }, 5000);
    };
    ASSERT_TRUE(shows(at(2025, 3, 5)));
    state.setFocusedDate(at(2025, 3, 5));
    state.setViewMode(CalendarViewMode::Week);
    ASSERT_TRUE(shows(at(2025, 3, 5)));

    state.setViewMode(CalendarViewMode::Month);
    EXPECT_EQ(state.getPlannedSessionsForDate(at(2025, 3, 5)).size(), 1); // its own range: no read
    state.navigateNext();
    state.navigateNext();
    ASSERT_TRUE(shows(at(2025, 5, 6)));

    // The week mode's cache still holds 3 to 9 March from the earlier visit, while the focus is
    // now in the week from 5 May.
    state.setFocusedDate(at(2025, 5, 6));
    state.setViewMode(CalendarViewMode::Week);
    EXPECT_EQ(state.getVisibleDateRange().start, at(2025, 5, 5));
    EXPECT_TRUE(shows(at(2025, 5, 6)));

    // Five weeks after 6 May is 10 June. The month cache holds the grid of May, 28 April to 8
    // June, so that day cannot come from it.
    for (int i = 0; i < 5; ++i)
        state.navigateNext();
    ASSERT_TRUE(shows(at(2025, 6, 10)));
    state.setViewMode(CalendarViewMode::Month);
    EXPECT_EQ(state.displayTitle(), QStringLiteral("June 2025"));
    EXPECT_TRUE(shows(at(2025, 6, 10)));
}

// A session planned in one mode (the view reloads the mode it shows) and the recorded-sessions
// switch turned in one mode both show in the other mode once it is current, though its range
// is the same.
TEST_F(CalendarLoads, WhatChangedInOneModeShowsInTheOther)
{
    record(QStringLiteral("r1"), at(2025, 3, 4, 7));
    CalendarState state(services, false, nullptr, at(2025, 3, 5));
    const auto plannedOn = [&](const QDateTime &day) {
        return QTest::qWaitFor([&] { return state.getPlannedSessionsForDate(day).size() == 1; }, 5000);
    };
    settle(state);
    // Both modes have finished a load before anything changes, so both caches cover the days asked
    // for below and lack what is added next.
    state.setViewMode(CalendarViewMode::Week);
    settle(state);

    plan(QStringLiteral("t1"), at(2025, 3, 6, 7));
    state.reloadCurrentView();
    ASSERT_TRUE(plannedOn(at(2025, 3, 6)));
    state.updateShowAllTrainingSessions(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state.getTrainingSessionsForDate(at(2025, 3, 4)).size() == 1; }, 5000));

    // The month's range is the one its cache was read for, so comparing ranges alone would keep
    // the old contents; the changes made in week mode have to mark it as out of date.
    state.setViewMode(CalendarViewMode::Month);
    EXPECT_TRUE(plannedOn(at(2025, 3, 6)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state.getTrainingSessionsForDate(at(2025, 3, 4)).size() == 1; }, 5000));
}

TEST_F(CalendarLoads, ARecordedSessionWithoutEndIsLeftOutWithAWarning)
{
    record(QStringLiteral("r1"), at(2025, 3, 5, 7));
    db.execute(QStringLiteral("UPDATE training_sessions SET end_time = NULL WHERE id = 'r1'"))
        .waitForFinished();
    record(QStringLiteral("r2"), at(2025, 3, 6, 7));
    // Set up before the state is created, so that the messages of its first load are caught too.
    testing::LogCapture log;
    CalendarState state(services, true, nullptr, at(2025, 3, 12));
    settle(state);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to parse training session: missing end_time")));
    EXPECT_TRUE(state.getTrainingSessionsForDate(at(2025, 3, 5)).isEmpty());
    EXPECT_EQ(state.getTrainingSessionsForDate(at(2025, 3, 6)).size(), 1);
}

TEST_F(CalendarLoads, ARecordedSessionsReadThatFailsIsLoggedAndTheLoadEnds)
{
    plan(QStringLiteral("t1"), at(2025, 3, 5, 7));
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF")).waitForFinished();
    // With the table under another name the read of recorded sessions fails, while the plan saved
    // above is still in its own store. The test expects no planned session all the same: a load
    // that fails in one part does not show the other.
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO training_sessions_away"))
        .waitForFinished();
    testing::LogCapture log;
    CalendarState state(services, true, nullptr, at(2025, 3, 12));
    // A failed load emits nothing: wait for the load itself.
    testing::awaitFuture(state.reloadCurrentView());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading calendar sessions: ")));
    // The loading flag is cleared and the cache keeps its old (empty) contents.
    EXPECT_TRUE(state.needsDataLoad());
    EXPECT_TRUE(state.getPlannedSessionsForDate(at(2025, 3, 5)).isEmpty());
}

TEST(PlanningHover, AThrottledReportIsAppliedWhenItsWindowEnds)
{
    // The hover state reads this variable as its clock, so the test decides how much time lies
    // between two reports.
    qint64 now = 1000;
    PlanningPageHoverState hover(nullptr, [&now] { return now; });
    QSignalSpy changes(&hover, &PlanningPageHoverState::hoveredDateChanged);
    hover.onCalendarDayHover(at(2025, 3, 5));
    now += 10;
    // Ten milliseconds after the first report the second is held back. It is applied during the
    // wait below, with no further report and with the test's clock standing still.
    hover.onCalendarDayHover(at(2025, 3, 6));
    EXPECT_EQ(hover.hoveredDate(), at(2025, 3, 5));
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(hover.hoveredDate(), at(2025, 3, 6));
    EXPECT_EQ(changes.count(), 2);

    now += 20;
    hover.onCalendarDayHover(at(2025, 3, 6));   // the same day: nothing
    EXPECT_EQ(changes.count(), 2);
    hover.onCalendarDayHover(std::nullopt);
    EXPECT_FALSE(hover.hoveredDate());
    hover.dispose();
    now += 20;
    // After dispose a report is ignored, so the day stays empty.
    hover.onCalendarDayHover(at(2025, 3, 7));
    EXPECT_FALSE(hover.hoveredDate());
}

}  // namespace
}  // namespace zavoriz
