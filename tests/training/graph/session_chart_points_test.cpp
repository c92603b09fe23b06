/*
 * Checks the functions behind the session chart: joining lap samples into time-ordered points,
 * picking the points of a time range, the statistics table of such a range, and the texts, sizes
 * and pointer positions of the chart. The join tests start from laps, and most others build the
 * points directly through pointsOf and so do not depend on the join. statsOfAll runs the
 * statistics over a window wider than the points, and valueOf and labelsOf read the resulting
 * table.
 */
#include "training/components/graph/session_chart_points.h"

#include "../training_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// A point keeps its values in an array indexed by variable, so the enum is turned into an int once
// here.
constexpr int kHr = int(SessionVariable::Hr);
constexpr int kSpeed = int(SessionVariable::Speed);
constexpr int kPace = int(SessionVariable::Pace);

// Wraps the laps in a single inner session, so a point's lapIndex is simply the position in this
// list.
TrainingSession sessionOf(std::vector<Lap> laps)
{
    TrainingSession s;
    s.id = QStringLiteral("s");
    s.type = QStringLiteral("running");
    s.sessions.resize(1);
    s.sessions[0].laps = std::move(laps);
    return s;
}

qint64 ms(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

// Points of one lap at 10:00:00 + i seconds holding `values` of one variable.
SessionChartData pointsOf(int variable, std::vector<double> values, int stepSeconds = 60)
{
    SessionChartData data;
    for (size_t i = 0; i < values.size(); ++i) {
        SessionChartPoint p;
        // NaN marks a variable without a sample; leaving the array at zero would look like real
        // readings of 0.
        p.values.fill(std::nan(""));
        // The first point lies one step after 10:00, so five values at the default step stand at
        // 10:01 to 10:05.
        p.timestamp = ms(local(10, 0).addSecs(qint64(i + 1) * stepSeconds));
        p.values[size_t(variable)] = values[i];
        data.points.push_back(p);
    }
    return data;
}

// The window from 9:00 to 12:00 holds all points used here, and it makes the Duration row 03:00:00
// whatever the points are.
SessionStatisticTable statsOfAll(const SessionChartData &data, const QStringList &visible)
{
    return sessionRangeStatistics(data, visible, local(9, 0), local(12, 0));
}

QString valueOf(const SessionStatisticTable &table, const QString &label)
{
    for (const auto &s : table)
        if (s.label == label)
            return s.value;
    // A text no row would hold, so a missing row fails the comparison visibly instead of passing
    // for an empty value.
    return QStringLiteral("<absent>");
}

QStringList labelsOf(const SessionStatisticTable &table)
{
    QStringList labels;
    for (const auto &s : table)
        labels << s.label;
    return labels;
}

} // namespace

TEST(SessionChartPoints, PointsJoinTheMapsOfOneLapAndSortAcrossLaps)
{
    Lap first{.id = QStringLiteral("a")};
    first.hrSamples.set(local(10, 0, 2), 120);
    first.speedSamples.set(local(10, 0, 2), 11.5);
    first.speedSamples.set(local(10, 0, 4), 12.0); // only speed here
    first.positionSamples.set(local(10, 0, 5), GeoPosition{1, 2});
    Lap empty{.id = QStringLiteral("b")};
    empty.positionSamples.set(local(10, 0, 6), GeoPosition{1, 2});
    Lap third{.id = QStringLiteral("c")};
    third.altitudeSamples.set(local(10, 0, 3), 400); // between the first lap's instants
    third.hrSamples.set(local(10, 0, 1), 119);

    const SessionChartData data = prepareSessionChartData(sessionOf({first, empty, third}));
    // Four instants remain: 10:00:01 and :03 from the third lap, :02 and :04 from the first. The
    // two position-only instants add none. The assert stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(data.points.size(), 4u);
    EXPECT_EQ(data.points[0].timestamp, ms(local(10, 0, 1)));
    EXPECT_EQ(data.points[0].lapIndex, 2); // the empty lap keeps its index
    EXPECT_EQ(data.points[1].value(kHr), 120);
    EXPECT_EQ(data.points[1].value(kSpeed), 11.5);
    EXPECT_EQ(data.points[1].lapIndex, 0);
    EXPECT_EQ(data.points[2].value(int(SessionVariable::Altitude)), 400);
    EXPECT_FALSE(data.points[3].hasValue(kHr));
    EXPECT_EQ(data.points[3].value(kSpeed), 12.0);
    EXPECT_EQ(data.availableVariables, (QStringList{"hr", "speed", "altitude"}));
}

TEST(SessionChartPoints, OnlyPositionSamplesGiveNoPointAndNoVariable)
{
    Lap lap{.id = QStringLiteral("a")};
    lap.positionSamples.set(local(10, 0), GeoPosition{1, 2});
    // Time samples, like positions, do not make a chart point.
    lap.timeSamples.set(local(10, 0), 5);
    const SessionChartData data = prepareSessionChartData(sessionOf({lap}));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(data.availableVariables.isEmpty());
}

TEST(SessionChartPoints, InstantHeldByTwoLapsKeepsBothPointsAndOutOfOrderSeriesAreRead)
{
    Lap a{.id = QStringLiteral("a")};
    a.hrSamples.set(local(10, 0, 5), 130);
    a.hrSamples.set(local(10, 0, 1), 110); // out of order: the series builds its index
    Lap b{.id = QStringLiteral("b")};
    b.hrSamples.set(local(10, 0, 5), 131);
    const SessionChartData data = prepareSessionChartData(sessionOf({a, b}));
    ASSERT_EQ(data.points.size(), 3u);
    EXPECT_EQ(data.points[0].value(kHr), 110);
    // At equal times the points stay in lap order, 130 before 131, and pointAt returns the first
    // of them.
    EXPECT_EQ(data.points[1].value(kHr), 130);
    EXPECT_EQ(data.points[2].value(kHr), 131);
    EXPECT_EQ(data.pointAt(ms(local(10, 0, 5)))->lapIndex, 0);
}

TEST(SessionChartPoints, RangeLeavesOutPointsOnItsBounds)
{
    const SessionChartData data = pointsOf(kHr, {140, 141, 142, 143, 150}); // 10:01 .. 10:05
    // Both bounds are exclusive: 10:01 and 10:05 drop out and three points stay. Moving each bound
    // out by one second brings all five back.
    EXPECT_EQ(data.pointsBetween(ms(local(10, 1)), ms(local(10, 5))).size(), 3u);
    EXPECT_EQ(data.pointsBetween(ms(local(10, 0, 59)), ms(local(10, 5, 1))).size(), 5u);
    EXPECT_TRUE(data.pointsBetween(ms(local(10, 1)), ms(local(10, 2))).empty()); // consecutive samples
    EXPECT_TRUE(data.pointsBetween(ms(local(10, 5)), ms(local(10, 2))).empty()); // end before start
    // With no point inside the range the table is empty, without even a Duration row.
    EXPECT_TRUE(sessionRangeStatistics(data, {"hr"}, local(10, 1), local(10, 2)).empty());
}

TEST(SessionRangeStatistics, HeartRateRoundsHalvesAwayFromZeroAndDurationComesLast)
{
    const SessionChartData data = pointsOf(kHr, {140, 141, 142, 143});
    const auto table = sessionRangeStatistics(data, {"hr"}, local(10, 0), local(10, 5, 30));
    // The mean is 566 / 4 = 141.5, shown as 142. The duration is that of the chosen range, 5 min
    // 30 s, not the 3 minutes between the first and last point.
    EXPECT_EQ(table, (SessionStatisticTable{{"Avg HR", "142", "bpm"},
                                            {"Max HR", "143", "bpm"},
                                            {"Min HR", "140", "bpm"},
                                            {"Duration", "00:05:30", ""}}));
}

TEST(SessionRangeStatistics, PaceReadsMinutesAndSecondsAndSkipsStops)
{
    // Pace is stored in decimal minutes: the mean 5.75 reads 5:45, and the best pace is the
    // smallest value, 5.5 or 5:30.
    EXPECT_EQ(valueOf(statsOfAll(pointsOf(kPace, {5.5, 6.0}), {"pace"}), "Avg Pace"), "5:45");
    EXPECT_EQ(valueOf(statsOfAll(pointsOf(kPace, {5.5, 6.0}), {"pace"}), "Best Pace"), "5:30");
    // A stop stores pace 0: it is no best pace and does not pull the average down.
    const auto withStop = statsOfAll(pointsOf(kPace, {0.0, 5.5, 6.0}), {"pace"});
    // Counting the stop would give a best pace of 0:00 and an average of 11.5 / 3, or 3:50.
    EXPECT_EQ(valueOf(withStop, "Best Pace"), "5:30");
    EXPECT_EQ(valueOf(withStop, "Avg Pace"), "5:45");
    // If all paces are stops, both pace rows go, but the duration stays because there is a point
    // in the range.
    EXPECT_EQ(labelsOf(statsOfAll(pointsOf(kPace, {0.0}), {"pace"})), (QStringList{"Duration"}));
}

struct PaceCase {
    double pace;
    const char *text;
};
class PaceText : public ::testing::TestWithParam<PaceCase> {};
// 5.995 minutes are 359.7 s, rounded to 360 and then split into 6:00. Splitting first and rounding
// the seconds afterwards would give 5:60.
TEST_P(PaceText, RoundsToWholeSecondsBeforeSplitting)
{
    EXPECT_EQ(formatSessionPace(GetParam().pace), QString::fromLatin1(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(SessionChartPoints, PaceText,
                         ::testing::Values(PaceCase{5.5, "5:30"}, PaceCase{4.05, "4:03"}, PaceCase{5.995, "6:00"},
                                           PaceCase{4.25, "4:15"}, PaceCase{5.2117, "5:13"}, PaceCase{0, "0:00"},
                                           PaceCase{12.999, "13:00"}));

TEST(SessionRangeStatistics, EveryVariableInTableOrder)
{
    SessionChartData data;
    // Each row follows the order of the variable enum: heart rate, speed, pace, power, cadence,
    // distance in metres, altitude.
    const std::vector<std::array<double, 7>> rows{{150, 10.04, 5.98, 200.4, 80.5, 1000, 100.4},
                                                  {152, 12.36, 4.85, 250.6, 90.4, 3500, 120.6}};
    for (size_t i = 0; i < rows.size(); ++i)
        data.points.push_back({.timestamp = ms(local(10, 1 + int(i))), .values = rows[i], .lapIndex = 0});
    // Given in another order: the table keeps the fixed order.
    const auto table = statsOfAll(data, {"altitude", "distance", "cadence", "power", "pace", "speed", "hr"});
    EXPECT_EQ(labelsOf(table),
              (QStringList{"Avg HR", "Max HR", "Min HR", "Avg Speed", "Max Speed", "Avg Pace", "Best Pace", "Avg Power",
                           "Max Power", "Avg Cadence", "Max Cadence", "Distance", "Avg Altitude", "Max Altitude",
                           "Min Altitude", "Duration"}));
    // Speed keeps one decimal: the mean of 10.04 and 12.36 is 11.2, and the maximum 12.36 becomes
    // 12.4.
    EXPECT_EQ(valueOf(table, "Avg Speed"), "11.2");
    EXPECT_EQ(valueOf(table, "Max Speed"), "12.4");
    // The mean of 5.98 and 4.85 is 5.415 minutes, 324.9 s, so 5:25.
    EXPECT_EQ(valueOf(table, "Avg Pace"), "5:25");
    EXPECT_EQ(valueOf(table, "Best Pace"), "4:51");
    EXPECT_EQ(valueOf(table, "Avg Power"), "226");
    EXPECT_EQ(valueOf(table, "Max Cadence"), "90");
    // The distance covered within the range, 3500 - 1000 = 2500 m, and not the last reading.
    EXPECT_EQ(valueOf(table, "Distance"), "2.50");
    EXPECT_EQ(table[11].unit, "km");
    EXPECT_EQ(valueOf(table, "Min Altitude"), "100");
    EXPECT_EQ(valueOf(table, "Duration"), "03:00:00");
}

TEST(SessionRangeStatistics, HiddenOrMissingVariablesAddNothing)
{
    const SessionChartData data = pointsOf(int(SessionVariable::Distance), {1200});
    EXPECT_EQ(labelsOf(statsOfAll(data, {})), (QStringList{"Duration"}));
    EXPECT_EQ(labelsOf(statsOfAll(data, {"hr", "distance"})), (QStringList{"Distance", "Duration"}));
    // A single reading has nothing to be subtracted from, so the result is 0.00 and not 1.20.
    EXPECT_EQ(valueOf(statsOfAll(data, {"distance"}), "Distance"), "0.00");
}

struct IntervalCase {
    int minutes;
    double interval;
};
class XAxisInterval : public ::testing::TestWithParam<IntervalCase> {};
TEST_P(XAxisInterval, FollowsTheWholeMinutesOfThePoints)
{
    // The added 59 s must not count: 30 min 59 s still has the interval of 30 minutes.
    const qint64 spanMs = qint64(GetParam().minutes) * 60000 + 59000; // seconds are cut off
    EXPECT_EQ(sessionChartXAxisInterval(spanMs), GetParam().interval);
}
// The pairs sit on both sides of each step, so 30, 120 and 240 minutes are the last values of
// their intervals.
INSTANTIATE_TEST_SUITE_P(SessionChartPoints, XAxisInterval,
                         ::testing::Values(IntervalCase{0, 1}, IntervalCase{30, 1}, IntervalCase{31, 5},
                                           IntervalCase{120, 5}, IntervalCase{121, 10}, IntervalCase{240, 10},
                                           IntervalCase{241, 15}));

TEST(SessionChartPoints, LabelsHeightsAndPointerTimes)
{
    const qint64 start = ms(local(9, 0, 39));
    // The elapsed part counts minutes past 60 without turning them into hours: 1 h 15 min 3 s is
    // 75:03. The clock time follows in brackets.
    EXPECT_EQ(sessionElapsedAxisLabel(ms(local(10, 15, 42)), start), "75:03 (10:15:42)");
    EXPECT_EQ(sessionElapsedAxisLabel(start, start), "0:00 (09:00:39)");
    EXPECT_EQ(sessionElapsedAxisLabel(start + 3599000, start), "59:59 (10:00:38)");
    // Hours do not wrap at a day.
    EXPECT_EQ(formatElapsedHms(26LL * 3600000 + 62000), "26:01:02");
    EXPECT_EQ(sessionChartXAxisInterval(SessionChartData{}), 1);

    // An unstacked chart is 400 high for any count tested; with true as first argument the height
    // is 200 per variable, held between one and four of them.
    EXPECT_EQ(sessionChartAreaHeight(false, 5), 400);
    EXPECT_EQ(sessionChartAreaHeight(true, 0), 200);
    EXPECT_EQ(sessionChartAreaHeight(true, 1), 200);
    EXPECT_EQ(sessionChartAreaHeight(true, 3), 600);
    EXPECT_EQ(sessionChartAreaHeight(true, 5), 800);

    const SessionChartData data = pointsOf(kHr, {1, 2, 3}); // 10:01 .. 10:03
    // With a width of 1050 the points span 10 to 1010, so 510 is the middle, 10:02. Positions
    // outside are held to the first or last point.
    EXPECT_EQ(sessionTimeAtPosition(data, 10, 1050), ms(local(10, 1)));
    EXPECT_EQ(sessionTimeAtPosition(data, 0, 1050), ms(local(10, 1)));
    EXPECT_EQ(sessionTimeAtPosition(data, 510, 1050), ms(local(10, 2)));
    EXPECT_EQ(sessionTimeAtPosition(data, 1010, 1050), ms(local(10, 3)));
    EXPECT_EQ(sessionTimeAtPosition(data, 2000, 1050), ms(local(10, 3)));
    // A width of 40 leaves no room once the 50 of margins are taken off, and the first time is
    // returned instead of a division by a negative width.
    EXPECT_EQ(sessionTimeAtPosition(data, 500, 40), ms(local(10, 1)));
    // Without points there is no time to return, so the result tests as false.
    EXPECT_FALSE(sessionTimeAtPosition(SessionChartData{}, 100, 1000));
    EXPECT_EQ(sessionVariableUnit("cadence"), "rpm");
    // An unknown variable name gives an empty unit.
    EXPECT_EQ(sessionVariableUnit("other"), "");
}
