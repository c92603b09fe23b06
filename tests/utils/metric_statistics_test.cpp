#include "core/metric_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zavoriz;

namespace {

Value statisticsRow(int day, const Value &value)
{
    return Value::map(
        {{"date", QDateTime(QDate(2024, 3, 4).addDays(day), QTime(0, 0), Qt::LocalTime)}, {"v", value}});
}

TEST(MetricStatistics, MinimumAndMaximumWithTheirFirstDates)
{
    const MetricStatistics s =
        MetricStatistics::fromData({statisticsRow(0, 5), statisticsRow(1, 2), statisticsRow(2, 5)}, "v");
    EXPECT_EQ(s.min, Value(2));
    EXPECT_EQ(s.max, Value(5));
    EXPECT_EQ(s.average, Value(4.0));
    EXPECT_EQ(s.minDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(s.maxDate->date(), QDate(2024, 3, 4));
}

// A tie keeps the date of the first row holding the value, while the value is the last one
// counted (2.0 after 2); values inside a map count one by one, texts and NaN not at all.
TEST(MetricStatistics, TiesKeepTheFirstDateAndTheLastCountedValue)
{
    const MetricStatistics s =
        MetricStatistics::fromData({statisticsRow(0, 7), statisticsRow(1, 2), statisticsRow(2, "x"),
                                    statisticsRow(3, Value::map({{"a", 9}, {"b", 2.0}})),
                                    statisticsRow(4, std::nan("")), statisticsRow(5, 9.0)},
                                   "v");
    EXPECT_TRUE(s.min.isDouble());
    EXPECT_EQ(s.min.toDouble(), 2.0);
    EXPECT_TRUE(s.max.isDouble());
    EXPECT_EQ(s.max.toDouble(), 9.0);
    EXPECT_EQ(s.average, Value(29.0 / 5));
    EXPECT_EQ(s.minDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(s.maxDate->date(), QDate(2024, 3, 7));
}

TEST(MetricStatistics, AllZerosAreEmpty)
{
    EXPECT_EQ(MetricStatistics::fromData({statisticsRow(0, 0), statisticsRow(1, 0.0)}, "v"),
              MetricStatistics::empty());
    EXPECT_EQ(MetricStatistics::fromData(ValueList(), "v"), MetricStatistics::empty());
    EXPECT_EQ(MetricStatistics::fromData(ChartRows(), "v"), MetricStatistics::empty());
}

} // namespace
