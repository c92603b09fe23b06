/*
 * Checks the chart's arithmetic without building a widget: date ticks, the choice of a date unit,
 * duration labels, stacking, spline smoothing, trend lines and the smallest x step. Date inputs
 * are built as local times in milliseconds, and the resulting ticks are turned back into local
 * text before they are compared. Series are built from x/y pairs, with kNoValue standing for a
 * missing value. The tests share no state, so they can run in any order.
 */
#include "common_components/graph/chart/chart_math.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace zavoriz {
namespace {

// QDateTime without a zone means local time, so inputs and expected texts agree in whichever time
// zone the tests run.
double localMs(int y, int mo, int d, int h = 0, int mi = 0)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch());
}

// The text stops at minutes: a tick an hour off midnight shows up, one off by seconds does not.
QString localText(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

struct TickCase {
    const char *name;
    double from;
    double to;
    DateIntervalType type;
    // 0 leaves the step to dateTicks, which widens it until the ticks fit maxTicks.
    double interval;
    int maxTicks;
    QStringList expected;
};

class DateTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(DateTicks, StandOnLocalCalendarBoundaries)
{
    const TickCase &c = GetParam();
    QStringList texts;
    for (double t : dateTicks(c.from, c.to, c.type, c.interval, c.maxTicks))
        texts << localText(t);
    // Comparing whole lists also catches a missing, extra or misplaced tick.
    EXPECT_EQ(texts, c.expected);
}

// Where summer time ends on 27 October that day has 25 hours, so adding 24 would land on 23:00
// instead of the next midnight. Two-hour steps count from the first full hour in range: 00:30
// gives 01:00, then 03:00. A year with room for five goes to quarters, since two-month steps would
// make six ticks. Five Mondays lie between 27 February and 31 March 2026, so room for two needs
// four-week steps, from the 2nd to the 30th.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DateTicks,
    ::testing::Values(
        TickCase{"days",
                 localMs(2024, 3, 1, 6),
                 localMs(2024, 3, 4, 1),
                 DateIntervalType::Days,
                 1,
                 10,
                 {"2024-03-02 00:00", "2024-03-03 00:00", "2024-03-04 00:00"}},
        TickCase{"days_across_dst_end",
                 localMs(2024, 10, 26),
                 localMs(2024, 10, 28),
                 DateIntervalType::Days,
                 1,
                 10,
                 {"2024-10-26 00:00", "2024-10-27 00:00", "2024-10-28 00:00"}},
        TickCase{"months_from_31_january",
                 localMs(2024, 1, 31),
                 localMs(2024, 5, 2),
                 DateIntervalType::Months,
                 1,
                 10,
                 {"2024-02-01 00:00", "2024-03-01 00:00", "2024-04-01 00:00", "2024-05-01 00:00"}},
        TickCase{"two_hours",
                 localMs(2024, 3, 1, 0, 30),
                 localMs(2024, 3, 1, 7),
                 DateIntervalType::Hours,
                 2,
                 10,
                 {"2024-03-01 01:00", "2024-03-01 03:00", "2024-03-01 05:00", "2024-03-01 07:00"}},
        TickCase{"auto_days_thinned",
                 localMs(2024, 3, 1),
                 localMs(2024, 3, 31),
                 DateIntervalType::Auto,
                 0,
                 5,
                 {"2024-03-04 00:00", "2024-03-18 00:00"}},
        // Ten years of a day axis: past fourteen-day steps the ticks move to months, then years.
        TickCase{"ten_years_of_days_tick_on_years",
                 localMs(2015, 1, 1),
                 localMs(2024, 12, 31),
                 DateIntervalType::Days,
                 0,
                 6,
                 {"2015-01-01 00:00", "2017-01-01 00:00", "2019-01-01 00:00", "2021-01-01 00:00",
                  "2023-01-01 00:00"}},
        TickCase{"a_year_of_days_ticks_on_quarters",
                 localMs(2024, 1, 1),
                 localMs(2024, 12, 31),
                 DateIntervalType::Days,
                 0,
                 5,
                 {"2024-01-01 00:00", "2024-04-01 00:00", "2024-07-01 00:00", "2024-10-01 00:00"}},
        TickCase{"weeks_stand_on_mondays",
                 localMs(2024, 3, 1),
                 localMs(2024, 5, 1),
                 DateIntervalType::Weeks,
                 0,
                 4,
                 {"2024-03-04 00:00", "2024-04-01 00:00", "2024-04-29 00:00"}},
        // A padded year with room for two labels: one a year gives both ends, where a
        // step of two years left a single tick.
        TickCase{"a_padded_year_with_room_for_two",
                 localMs(2025, 12, 13),
                 localMs(2027, 1, 19),
                 DateIntervalType::Days,
                 0,
                 2,
                 {"2026-01-01 00:00", "2027-01-01 00:00"}},
        TickCase{"a_padded_year_with_room_for_three",
                 localMs(2025, 12, 13),
                 localMs(2027, 1, 19),
                 DateIntervalType::Days,
                 0,
                 3,
                 {"2026-01-01 00:00", "2027-01-01 00:00"}},
        TickCase{"a_padded_month_of_weeks_with_room_for_two",
                 localMs(2026, 2, 27),
                 localMs(2026, 3, 31),
                 DateIntervalType::Weeks,
                 0,
                 2,
                 {"2026-03-02 00:00", "2026-03-30 00:00"}},
        TickCase{
            "reversed_range", localMs(2024, 3, 2), localMs(2024, 3, 1), DateIntervalType::Days, 1, 5, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DateTicks, NeverMoreThanAThousand)
{
    // The range holds 1e13 / 1000 = 1e10 seconds, and even the 100000 ticks asked for must give
    // way to the cap.
    EXPECT_LE(dateTicks(0, 1e13, DateIntervalType::Seconds, 1, 100000).size(), 1000u);
}

TEST(AutoDateInterval, PicksTheUnitFromTheSpan)
{
    EXPECT_EQ(autoDateIntervalType(60'000), DateIntervalType::Seconds);
    EXPECT_EQ(autoDateIntervalType(3'600'000), DateIntervalType::Minutes);
    EXPECT_EQ(autoDateIntervalType(86'400'000), DateIntervalType::Hours);
    // The .0 makes the product a double: 30 * 86,400,000 is 2,592,000,000, more than a 32-bit int
    // holds.
    EXPECT_EQ(autoDateIntervalType(30 * 86'400'000.0), DateIntervalType::Days);
    EXPECT_EQ(autoDateIntervalType(365 * 86'400'000.0), DateIntervalType::Months);
    EXPECT_EQ(autoDateIntervalType(3650 * 86'400'000.0), DateIntervalType::Years);
}

TEST(DurationLabel, HoursOnlyFromAnHour)
{
    EXPECT_EQ(formatDurationLabel(3723), QStringLiteral("1:02:03"));
    // Fractions of a second are cut off, not rounded: 75.9 reads as 75 seconds.
    EXPECT_EQ(formatDurationLabel(75.9), QStringLiteral("1:15"));
    EXPECT_EQ(formatDurationLabel(-75), QStringLiteral("-1:15"));
    EXPECT_EQ(formatDurationLabel(0), QStringLiteral("0:00"));
    EXPECT_EQ(formatDurationLabel(kNoValue), QString());
}

ChartPoints pts(std::initializer_list<std::pair<double, double>> xy)
{
    ChartPoints out;
    for (auto [x, y] : xy)
        out.push_back({x, y});
    return out;
}

// The first index of top and bottom is the series, the second the point. At x = 2 the first series
// runs from 0 to -1 and the second goes on from -1 to -3.
TEST(StackSeries, PilesPositiveUpAndNegativeDown)
{
    const auto a = pts({{1, 2}, {2, -1}, {3, kNoValue}});
    const auto b = pts({{1, 3}, {2, -2}, {3, 4}});
    const StackedSegments s = stackSeries({&a, &b}, false);
    EXPECT_EQ(s.bottom[0][0], 0);
    EXPECT_EQ(s.top[0][0], 2);
    EXPECT_EQ(s.bottom[1][0], 2);
    EXPECT_EQ(s.top[1][0], 5);
    EXPECT_EQ(s.top[0][1], -1);
    EXPECT_EQ(s.bottom[1][1], -1);
    EXPECT_EQ(s.top[1][1], -3);
    // A missing value has no top and adds nothing to the pile, so the next series starts at 0
    // there.
    EXPECT_TRUE(std::isnan(s.top[0][2]));
    EXPECT_EQ(s.bottom[1][2], 0);
    EXPECT_EQ(s.top[1][2], 4);
}

TEST(StackSeries, PercentSharesOfAbsoluteSums)
{
    const auto a = pts({{1, 2}, {2, 0}, {3, -1}});
    const auto b = pts({{1, 6}, {2, 0}, {3, 3}});
    const StackedSegments s = stackSeries({&a, &b}, true);
    // 2 of 2 + 6 is 25 percent; the second series then ends at 100.
    EXPECT_DOUBLE_EQ(s.top[0][0], 25);
    EXPECT_DOUBLE_EQ(s.top[1][0], 100);
    // Both values are 0 here, and dividing by their sum would give NaN instead of an empty
    // segment.
    EXPECT_DOUBLE_EQ(s.top[0][1], 0);
    EXPECT_DOUBLE_EQ(s.top[1][1], 0);
    EXPECT_DOUBLE_EQ(s.top[0][2], -25);   // -1 of |-1| + |3|
    EXPECT_DOUBLE_EQ(s.top[1][2], 75);
}

TEST(Spline, PassesThroughPointsAndBreaksAtGaps)
{
    const std::vector<QPointF> input{{0, 0}, {1, 2}, {2, 0}, {3, kNoValue}, {4, 1}, {5, 3}};
    const std::vector<QPointF> out = splinePolyline(input, 4);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), QPointF(0, 0));
    bool passesMiddle = false;
    int gaps = 0;
    for (const QPointF &p : out) {
        // x is compared exactly, so the curve must contain the input point itself; only y has a
        // tolerance.
        passesMiddle = passesMiddle || (p.x() == 1 && std::abs(p.y() - 2) < 1e-9);
        gaps += std::isnan(p.y()) ? 1 : 0;
    }
    EXPECT_TRUE(passesMiddle);
    // One NaN point parts the two pieces, which is what breaks the drawn line.
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(out.back(), QPointF(5, 3));
}

TEST(TrendLines, LinearAndMovingAverage)
{
    // The three present points lie on y = 2x + 1, so the fitted line must end at 1 and 7 despite
    // the gap.
    const std::vector<QPointF> input{{0, 1}, {1, 3}, {2, kNoValue}, {3, 7}};
    const auto line = linearTrend(input);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->first.y(), 1, 1e-9);
    EXPECT_NEAR(line->second.y(), 7, 1e-9);
    // Two points at one x have no slope, so no line comes back.
    EXPECT_FALSE(linearTrend({{1, 1}, {1, 2}}));
    // The window counts present values and skips the gap: (1 + 3) / 2 stands at x = 1 and (3 + 7)
    // / 2 at x = 3.
    const auto average = movingAverage(input, 2);
    ASSERT_EQ(average.size(), 2u);
    EXPECT_EQ(average[0], QPointF(1, 2));
    EXPECT_EQ(average[1], QPointF(3, 5));
}

TEST(SmallestXStep, FallsBackWithOneValue)
{
    // The input is unsorted and has 3 twice: the distance of 0 between the twins must not count,
    // which leaves 2.
    EXPECT_EQ(smallestXStep(pts({{5, 1}, {1, 1}, {3, 1}, {3, 2}}), 9), 2);
    EXPECT_EQ(smallestXStep(pts({{5, 1}}), 9), 9);
}

}  // namespace
}  // namespace zavoriz
