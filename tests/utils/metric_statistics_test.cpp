#include "core/metric_statistics.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

Value statisticsRow(int day, const Value &value)
{
    return Value::map({{"date", QDateTime(QDate(2024, 3, 4).addDays(day), QTime(0, 0), Qt::LocalTime)}, {"v", value}});
}

TEST(MetricStatistics, MinimumAndMaximumWithTheirFirstDates)
{
    const MetricStatistics s = MetricStatistics::fromData({statisticsRow(0, 5), statisticsRow(1, 2), statisticsRow(2, 5)}, "v");
    EXPECT_EQ(s.min, Value(2));
    EXPECT_EQ(s.max, Value(5));
    EXPECT_EQ(s.average, Value(4.0));
    EXPECT_EQ(s.minDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(s.maxDate->date(), QDate(2024, 3, 4));
}

TEST(MetricStatistics, AllZerosAreEmpty)
{
    EXPECT_EQ(MetricStatistics::fromData({statisticsRow(0, 0), statisticsRow(1, 0.0)}, "v"), MetricStatistics::empty());
    EXPECT_EQ(MetricStatistics::fromData({}, "v"), MetricStatistics::empty());
}

} // namespace
