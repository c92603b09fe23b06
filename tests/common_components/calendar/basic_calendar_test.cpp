/*
 * Tests the basic calendar from its pure functions up to the controller that loads its data. The
 * first groups feed hand-made rows to buildBasicCalendarDays and check on which day each session,
 * plan, tag and metric value lands; days come back in order, so index 0 is the first day of the
 * range. The grid and cell tests check date arithmetic and how much fits in a cell. The controller
 * tests replace its data sources with lambdas returning futures, which lets them choose the order
 * in which loads finish and which read fails.
 */
#include "home/widgets/calendar/basic_calendar_data.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "utils/future_chain.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <stdexcept>

namespace zavoriz {
namespace {

// The end is midnight at the start of the 31st, yet that whole day belongs to the range: the tests
// expect 31 days, and a plan at 23:30 on the 31st is kept.
const DateTimeRange kMarch{QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 31), QTime(0, 0))};

// A null duration leaves the key out of the row altogether, which is how a test gets a session
// without one.
Value sessionRow(const char *id, const QDateTime &start, Value duration, const char *type = "Running")
{
    Value row = Value::map({{"garmin.training.id", id},
                            {"garmin.training.type", type},
                            {"garmin.training.start_time", Value(start)},
                            {"garmin.training.distance", 12300.0}});
    if (!duration.isNull())
        row["garmin.training.duration"] = duration;
    return row;
}

// A basic calendar widget over March 2025.
ZavorizWidget marchCalendarWidget()
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("basic");
    widget.type = ZavorizWidgetType::BasicCalendar;
    widget.timeRange.start = kMarch.start;
    widget.timeRange.end = kMarch.end;
    widget.timeRange.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
    return widget;
}

// The variable doubles as the key under which a metric row holds its value. The name is what the
// built day returns under "name".
ZavorizVariable metric(const char *variable, const char *name)
{
    ZavorizVariable v;
    v.key = QString::fromLatin1(variable);
    v.variable = QString::fromLatin1(variable);
    v.name = QString::fromLatin1(name);
    return v;
}

// A tag alone does not count as something to show. The result is an empty list, not 31 empty days.
TEST(BasicCalendarDays, NothingToShowGivesNoDaysEvenWithTags)
{
    TagModel tag;
    tag.startDay = QDateTime(QDate(2025, 3, 4), QTime(0, 0));
    EXPECT_TRUE(buildBasicCalendarDays(kMarch, {}, {}, {}, {tag}, {}).empty());
}

TEST(BasicCalendarDays, GroupsSessionsPlansTagsAndValuesByDay)
{
    // Covers three kinds of duration: an integer, a fraction and none at all. The last row has no
    // start time, so there is no day to put it on.
    const ValueList sessions{sessionRow("a", QDateTime(QDate(2025, 3, 3), QTime(7, 0)), 3900),
                             sessionRow("b", QDateTime(QDate(2025, 3, 3), QTime(18, 0)), 12.5),
                             sessionRow("c", QDateTime(QDate(2025, 3, 5), QTime(9, 0)), Value()),
                             Value::map({{"garmin.training.id", "no-start"}, {"garmin.training.type", "Run"}})};
    PlannedTrainingSession late;
    late.id = QStringLiteral("p");
    late.scheduledDate = QDateTime(QDate(2025, 3, 31), QTime(23, 30));
    // Runs from the 10th to the 14th but is expected on its first day only: days[9] holds it and
    // days[10] has no tags.
    TagModel spanning;
    spanning.id = QStringLiteral("trip");
    spanning.startDay = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    spanning.endDay = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
    // Only the sleep score on the 3rd has a value. The steps on that day, and both metrics on the
    // other days, have none and must read "N/A".
    const ValueList metrics{Value::map({{"date", Value(QDateTime(QDate(2025, 3, 3), QTime(0, 0)))},
                                        {"oura.sleep.score", 81}})};
    const std::vector<BasicCalendarDayData> days =
        buildBasicCalendarDays(kMarch, {metric("oura.sleep.score", "Sleep"), metric("garmin.activity.steps", "Steps")},
                               sessions, {late}, {spanning}, metrics);
    ASSERT_EQ(days.size(), 31u);
    // Index 2 is 3 March, as the list starts with the 1st.
    const BasicCalendarDayData &third = days[2];
    ASSERT_EQ(third.trainingSessions.size(), 2u);
    EXPECT_EQ(third.trainingSessions[0].id, QStringLiteral("b"));   // the later start first
    EXPECT_EQ(third.trainingSessions[0].durationSeconds, 0);        // not an integer
    EXPECT_EQ(third.trainingSessions[1].durationSeconds, 3900);
    // The rows carry no name, so the session shows its type instead.
    EXPECT_EQ(third.trainingSessions[1].name, QStringLiteral("Running"));
    ASSERT_EQ(third.variables.size(), 2u);
    EXPECT_EQ(third.variables[0]["name"].toQString(), QStringLiteral("Sleep"));
    EXPECT_EQ(third.variables[0]["value"], Value(81));
    EXPECT_EQ(third.variables[1]["value"], Value("N/A"));
    // The session on the 5th has no duration at all, which reads as 0 just like the fraction
    // above.
    EXPECT_EQ(days[4].trainingSessions.at(0).durationSeconds, 0);
    EXPECT_EQ(days[9].tags.size(), 1u);
    EXPECT_TRUE(days[10].tags.empty());
    // 23:30 on the last day is later than the range's end time, but the day still counts.
    EXPECT_EQ(days[30].plannedSessions.size(), 1);
    EXPECT_EQ(days[1].variables[0]["value"], Value("N/A"));
}

struct MetricDateCase {
    const char *name;
    Value date;
    int expectedDay;   // day of March 2025 holding the value; 0: none
};
class BasicCalendarMetricDates : public ::testing::TestWithParam<MetricDateCase> {};

TEST_P(BasicCalendarMetricDates, EachFormOfDateLandsOnItsLocalDay)
{
    const MetricDateCase &c = GetParam();
    const ValueList metrics{Value::map({{"date", c.date}, {"m.n.o", 7}})};
    const std::vector<BasicCalendarDayData> days = buildBasicCalendarDays(kMarch, {metric("m.n.o", "M")}, {}, {}, {}, metrics);
    ASSERT_EQ(days.size(), 31u);
    // Looks at every day, so a value that lands on a second day fails as well. An expected day of
    // 0 matches no day of the month and therefore demands "N/A" throughout.
    for (const BasicCalendarDayData &day : days)
        EXPECT_EQ(day.variables.at(0)["value"], day.day.day() == c.expectedDay ? Value(7) : Value("N/A")) << day.day.toString().toStdString();
}

// The same day is given as local time, milliseconds, UTC and text. Half past midnight is chosen
// because in zones ahead of UTC it is still 8 March in UTC, so using the UTC day would be caught
// there. The last case is a number of milliseconds far beyond any real calendar date, which must
// give no value rather than a wrong day.
INSTANTIATE_TEST_SUITE_P(
    Forms, BasicCalendarMetricDates,
    ::testing::Values(MetricDateCase{"local", Value(QDateTime(QDate(2025, 3, 9), QTime(0, 0))), 9},
                    MetricDateCase{"milliseconds", Value(QDateTime(QDate(2025, 3, 9), QTime(0, 30)).toMSecsSinceEpoch()), 9},
                    MetricDateCase{"utc", Value(QDateTime(QDate(2025, 3, 9), QTime(0, 30)).toUTC()), 9},
                    MetricDateCase{"text", Value("2025-03-09T08:00:00"), 9},
                    MetricDateCase{"before_the_range", Value(QDateTime(QDate(2025, 2, 28), QTime(0, 0))), 0},
                    MetricDateCase{"after_the_range", Value(QDateTime(QDate(2025, 4, 1), QTime(0, 0))), 0},
                    MetricDateCase{"out_of_reach", Value(qint64(1) << 62), 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The outer sessions miss the range narrowly: one starts an hour before 1 March, the other half an
// hour after the 31st ends. The two metric rows share a date, and the second one's 2 must replace
// the first one's 1.
TEST(BasicCalendarDays, SessionsOutsideTheRangeAreLeftOutAndALaterRowOfADayWins)
{
    const ValueList sessions{sessionRow("before", QDateTime(QDate(2025, 2, 28), QTime(23, 0)), 60),
                             sessionRow("in", QDateTime(QDate(2025, 3, 1), QTime(0, 30)), 60),
                             sessionRow("after", QDateTime(QDate(2025, 4, 1), QTime(0, 30)), 60)};
    const ValueList metrics{Value::map({{"date", Value(QDateTime(QDate(2025, 3, 2), QTime(0, 0)))}, {"m.n.o", 1}}),
                            Value::map({{"date", Value(QDateTime(QDate(2025, 3, 2), QTime(0, 0)))}, {"m.n.o", 2}})};
    const std::vector<BasicCalendarDayData> days =
        buildBasicCalendarDays(kMarch, {metric("m.n.o", "M")}, sessions, {}, {}, metrics);
    ASSERT_EQ(days.size(), 31u);
    // Counted over all days, so an outside session that was moved onto some day of March would
    // also be noticed.
    size_t sessionCount = 0;
    for (const BasicCalendarDayData &day : days)
        sessionCount += day.trainingSessions.size();
    EXPECT_EQ(sessionCount, 1u);
    ASSERT_EQ(days[0].trainingSessions.size(), 1u);
    EXPECT_EQ(days[0].trainingSessions[0].id, QStringLiteral("in"));
    EXPECT_EQ(days[1].variables[0]["value"], Value(2));
}

TEST(BasicCalendarDays, ARangeFromMidMonthCoversOnlyItsDays)
{
    const DateTimeRange half{QDateTime(QDate(2025, 3, 15), QTime(10, 0)), QDateTime(QDate(2025, 3, 31), QTime(0, 0))};
    const std::vector<BasicCalendarDayData> days = buildBasicCalendarDays(half, {metric("a.b.c", "C")}, {}, {}, {}, {});
    // The 15th to the 31st, both included, makes 17 days.
    ASSERT_EQ(days.size(), 17u);
    // The first day keeps the 10:00 of the range's start and is not moved back to midnight.
    EXPECT_EQ(days.front().date(), half.start);
}

// The flag of basicCalendarGridStart selects weeks that begin on Monday; without it they begin on
// Sunday. 1 February 2026 is a Sunday and stays as it is, while Thursday 1 January 2026 goes back
// to Monday 29 December 2025.
TEST(BasicCalendarGrid, StartsOnTheWeekDayAndLabelsIsoWeeks)
{
    EXPECT_EQ(basicCalendarGridStart(QDate(2026, 2, 1), false), QDate(2026, 2, 1));
    EXPECT_EQ(basicCalendarGridStart(QDate(2026, 1, 1), true), QDate(2025, 12, 29));
    EXPECT_EQ(basicCalendarWeekLabel(QDate(2026, 1, 5)), QStringLiteral("W2"));
    EXPECT_EQ(basicCalendarWeekLabel(QDate(2026, 1, 12)), QStringLiteral("W3"));
    // ISO weeks run from Monday to Sunday and belong to the year that holds their Thursday. So 29
    // December 2025 is already in week 1 of 2026, and Sunday 1 January 2023 is still in week 52 of
    // 2022.
    EXPECT_EQ(basicCalendarWeekLabel(QDate(2026, 1, 4)), QStringLiteral("W1"));
    EXPECT_EQ(basicCalendarWeekLabel(QDate(2025, 12, 29)), QStringLiteral("W1"));
    EXPECT_EQ(basicCalendarWeekLabel(QDate(2023, 1, 1)), QStringLiteral("W52"));
    const DateTimeRange january{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 31), QTime(0, 0))};
    // False asks for the month before and true for the one after. From January it has to step back
    // into the previous year, and the end is again midnight at the start of the last day.
    EXPECT_EQ(basicCalendarNeighbourMonth(january, false).start, QDateTime(QDate(2024, 12, 1), QTime(0, 0)));
    EXPECT_EQ(basicCalendarNeighbourMonth(january, false).end, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
}

// One metric and one completed session still fit without crowding; a planned session on top tips
// the day over.
TEST(BasicCalendarCell, CrowdingAndFitRules)
{
    BasicCalendarDayData day;
    day.variables = {Value::map({{"name", "a"}, {"value", 1}})};
    day.trainingSessions.resize(1);
    CalendarConfiguration configuration;
    EXPECT_FALSE(isBasicCalendarDayCrowded(day, configuration));
    day.plannedSessions.resize(1);
    EXPECT_TRUE(isBasicCalendarDayCrowded(day, configuration));
    // Hidden sessions do not count towards crowding, although they are still in the day's data.
    configuration.showCompletedSessions = false;
    EXPECT_FALSE(isBasicCalendarDayCrowded(day, configuration));

    EXPECT_EQ(basicCalendarShownMetricCount(140, 5, false, false, false), 3);   // r 116 -> k 3
    EXPECT_EQ(basicCalendarShownMetricCount(50, 5, false, false, false), 1);
    // The count does not simply shrink with the height: at 20 all five metrics come back, though
    // at 50 it was one.
    EXPECT_EQ(basicCalendarShownMetricCount(20, 5, false, false, false), 5);
    // The chip's own width comes from the function under test, and these two values pin down the
    // limit at which one chip fits, to a tenth of a pixel.
    EXPECT_EQ(basicCalendarFittingChips({basicCalendarPlannedChipWidth()}, 107.2), 0);
    EXPECT_EQ(basicCalendarFittingChips({basicCalendarPlannedChipWidth()}, 107.3), 1);
    // Three chips need at least 150, so only the first two fit into 130.
    EXPECT_EQ(basicCalendarFittingChips({50, 50, 50}, 130), 2);
    // Fractions are rounded to two decimals, whole numbers get none, and a null value reads "N/A".
    EXPECT_EQ(basicCalendarValueText(Value(12.3456)), QStringLiteral("12.35"));
    EXPECT_EQ(basicCalendarValueText(Value(7)), QStringLiteral("7"));
    EXPECT_EQ(basicCalendarValueText(Value()), QStringLiteral("N/A"));
}

TEST(BasicCalendarController, LoadsTheRecordsMonthAndDropsOlderLoads)
{
    // One promise for each load, in the order the controller asked: index 0 is March, index 1 is
    // April.
    QList<std::shared_ptr<QPromise<ValueList>>> pending;
    WidgetDataSources sources;
    sources.trainingSessions = [&pending](const QDateTime &, const QDateTime &, const QStringList &) {
        auto promise = std::make_shared<QPromise<ValueList>>();
        promise->start();
        pending << promise;
        return promise->future();
    };
    // Fails for each load, which must not keep the training sessions from being shown.
    sources.plannedSessions = [](const QDateTime &, const QDateTime &) {
        return failedFuture<QList<PlannedTrainingSession>>(std::make_exception_ptr(std::runtime_error("unreadable")));
    };
    ZavorizWidget widget = marchCalendarWidget();
    BasicCalendarQueryController controller(widget, sources);
    // Starts the load of March. The change of range below starts the one for April while March is
    // still unanswered.
    controller.updateWidget(widget);
    controller.onDateRangeChanged(basicCalendarNeighbourMonth(controller.dateRange(), true));
    ASSERT_EQ(pending.size(), 2);
    // The newer load is answered first, so the older answer arrives when April is already in
    // place.
    pending[1]->addResult(ValueList{sessionRow("april", QDateTime(QDate(2025, 4, 2), QTime(7, 0)), 60)});
    pending[1]->finish();
    // Waits at most 40 times 50 ms. Each wait returns early on a signal, and the loop then checks
    // again, as a signal need not mean that the load is over.
    for (int i = 0; i < 40 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &BasicCalendarQueryController::stateChanged).wait(50);
    pending[0]->addResult(ValueList{sessionRow("march", QDateTime(QDate(2025, 3, 2), QTime(7, 0)), 60)});
    pending[0]->finish();
    // Gives the late March answer time to arrive. Without it the checks below could pass before
    // the controller had a chance to take it wrongly.
    QSignalSpy(&controller, &BasicCalendarQueryController::stateChanged).wait(100);
    ASSERT_EQ(controller.days().size(), 30u);
    // Both sessions fall on the 2nd of their month, so index 1 is filled either way and only the
    // id tells which load won.
    EXPECT_EQ(controller.days()[1].trainingSessions.at(0).id, QStringLiteral("april"));
    EXPECT_FALSE(controller.isLoading());
}

// A read of the basic calendar that fails: the log names it, and what did read is still shown
// (nothing when the sessions themselves cannot be read); the load always ends.
struct CalendarReadFailure {
    const char *name;
    // Replaces one of the working sources with one that fails; the other two are left alone.
    std::function<void(WidgetDataSources &)> breakSource;
    const char *logLine;
    bool daysShown;
};
class BasicCalendarReadFailures : public ::testing::TestWithParam<CalendarReadFailure> {};

// The error text "unreadable" is the ending of each expected log line, so the lines also show that
// the cause is passed on.
template <typename T> QFuture<T> refusal()
{
    return failedFuture<T>(std::make_exception_ptr(std::runtime_error("unreadable")));
}

TEST_P(BasicCalendarReadFailures, AreLoggedAndTheLoadEnds)
{
    WidgetDataSources sources;
    sources.trainingSessions = [](const QDateTime &, const QDateTime &, const QStringList &) {
        return QtFuture::makeReadyFuture(ValueList{sessionRow("march", QDateTime(QDate(2025, 3, 2), QTime(7, 0)), 60)});
    };
    sources.plannedSessions = [](const QDateTime &, const QDateTime &) {
        return QtFuture::makeReadyFuture(QList<PlannedTrainingSession>{});
    };
    sources.metricQuery = [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return QtFuture::makeReadyFuture(ValueList{});
    };
    // Done before the controller is built, so that it gets the sources with the broken one already
    // in place.
    GetParam().breakSource(sources);
    ZavorizWidget widget = marchCalendarWidget();
    CalendarConfiguration configuration;
    // With a variable selected there is a metric to query, which the failing metric case depends
    // on.
    configuration.selectedVariables = {metric("garmin.daily.steps", "Steps")};
    widget.calendarConfiguration = configuration;
    BasicCalendarQueryController controller(widget, sources);
    // Captures from before the load, since the futures have already failed when they are returned
    // and the error may be logged straight away.
    const zavoriz::testing::LogCapture log;
    controller.updateWidget(widget);
    // Ends after 200 waits of 50 ms at the latest, so a load that never ends fails the check below
    // instead of hanging the run.
    for (int i = 0; i < 200 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &BasicCalendarQueryController::stateChanged).wait(50);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logLine))) << log.messages().join('\n').toStdString();
    EXPECT_EQ(!controller.days().empty(), GetParam().daysShown);
    if (GetParam().daysShown)
        EXPECT_EQ(controller.days()[1].trainingSessions.at(0).id, QStringLiteral("march"));
}

// Plans and metric values are extras, and losing them leaves the days in place. Without the
// training sessions no days are shown. Each source has a log line of its own, so the message tells
// which read failed.
INSTANTIATE_TEST_SUITE_P(
    Sources, BasicCalendarReadFailures,
    ::testing::Values(
        CalendarReadFailure{"planned_sessions",
                            [](WidgetDataSources &s) {
                                s.plannedSessions = [](const QDateTime &, const QDateTime &) {
                                    return refusal<QList<PlannedTrainingSession>>();
                                };
                            },
                            "Error fetching planned sessions: unreadable", true},
        CalendarReadFailure{"metric_values",
                            [](WidgetDataSources &s) {
                                s.metricQuery = [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
                                    return refusal<ValueList>();
                                };
                            },
                            "Error fetching variable data for range: unreadable", true},
        CalendarReadFailure{"training_sessions",
                            [](WidgetDataSources &s) {
                                s.trainingSessions = [](const QDateTime &, const QDateTime &, const QStringList &) {
                                    return refusal<ValueList>();
                                };
                            },
                            "Error fetching calendar data: unreadable", false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavoriz
