/*
 * Checks how raw metric rows become the rows of a chart: grouped by period, aggregated, bounded by
 * a range and, on request, filled with null rows for empty periods. Small builders make the input
 * in local time, so the expected values hold in whatever zone the tests run. Most tests go through
 * chart(), which calls the processing step directly; those that need a configuration, raw data,
 * statistics or the handling of errors call processVariableData instead. The stacked tests follow
 * two steps, first grouping rows into time buckets and then turning each bucket into one row, and
 * check them both together and apart.
 */
#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/data_processors/stacked_data_processor.h"
#include "common_components/graph/graph_model.h"

#include "support/log_capture.h"
#include "utils/data_utils.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <stdexcept>

namespace zavoriz {
namespace {

// A local date-time, midnight unless an hour is given. Expected period starts are written with it
// because the processors put periods at local midnight.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}
// The same local time as epoch milliseconds, the form in which most test rows carry their date.
// Since both helpers use the local zone, input and expectation shift together when the zone
// changes.
qint64 ms(int y, int m, int d, int h = 0)
{
    return at(y, m, d, h).toMSecsSinceEpoch();
}

// A variable on one fixed metric. Its short key plays no part in the output columns: those are
// named after the metric and the calculation, as key() builds them.
ZavorizVariable variable(CalculationType type, GraphType graph = GraphType::Line)
{
    ZavorizVariable v;
    v.key = QStringLiteral("k");
    v.variable = QStringLiteral("garmin.training.distance");
    v.calculationType = type;
    v.type = graph;
    return v;
}

// The value is passed as a Value, so a test can also give a null or a text where a number is
// expected.
Value row(qint64 time, Value value)
{
    return Value::map({{"date", time}, {"garmin.training.distance", value}});
}

// The column under which a variable's aggregate stands in a chart row, such as
// "garmin.training.distance.average". The enum's number is the index into the names table, so that
// table must keep the order of the enum.
QString key(const ZavorizVariable &v)
{
    return v.variable + QLatin1Char('.') +
           QString::fromLatin1(EnumNames<CalculationType>::names[size_t(v.calculationType)]);
}

// Runs the processing without comparison of years. Exceptions reach the caller here, whereas
// processVariableData logs them. Without start and end the rows are not bounded, and gaps are
// filled only when asked for.
ValueList chart(const ValueList &rows, const ZavorizVariable &v, GraphXAxisType axis,
                std::optional<QDateTime> start = std::nullopt, std::optional<QDateTime> end = std::nullopt,
                bool fill = false)
{
    return SeriesDataProcessor::processRawDataToSeriesData(rows, false, v, std::nullopt, axis, start, end,
                                                           fill)
        .toValueList();
}

// Five rows of one day give (2 + 0 + 4) / 3 = 2. Leaving the zero out would give 3, and counting
// the null and the text as zeros would give 1.2. The date of the result is the day's midnight, not
// the time of its first row.
TEST(SeriesDataProcessor, AverageCountsZerosButNotNullsOrTexts)
{
    const auto v = variable(CalculationType::Average);
    const ValueList rows{row(ms(2024, 3, 1, 8), 2), row(ms(2024, 3, 1, 9), 0),
                         row(ms(2024, 3, 1, 10), Value()), row(ms(2024, 3, 1, 11), "text"),
                         row(ms(2024, 3, 1, 12), 4)};
    const ValueList out = chart(rows, v, GraphXAxisType::Date);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][key(v)].toDouble(), 2.0);
    EXPECT_EQ(out[0]["date"].toDateTime(), at(2024, 3, 1));
    EXPECT_EQ(out[0]["variable"].toQString(), v.variable);
}

// On this axis a row holds a map from epoch milliseconds, written as text, to a sample. The
// samples of 7:02 on the first day and 7:03 on the second share one slot, dated 7:00 on the first
// day, with (3 + 5) / 2 = 4. The zero at 7:01 is skipped; with it the average would be 8 / 3. This
// differs from the date axis, where zeros count.
TEST(SeriesDataProcessor, IntraDayLeavesZeroSamplesOut)
{
    const auto v = variable(CalculationType::Average);
    const QString k0 = QString::number(ms(2024, 3, 1, 7) + 60'000);
    const QString k1 = QString::number(ms(2024, 3, 1, 7) + 120'000);
    const QString k2 = QString::number(ms(2024, 3, 2, 7) + 180'000);
    const ValueList rows{Value::map({{"date", ms(2024, 3, 1)}, {v.variable, Value::map({{k0, 0}, {k1, 3}})}}),
                         Value::map({{"date", ms(2024, 3, 2)}, {v.variable, Value::map({{k2, 5}})}})};
    const ValueList out = chart(rows, v, GraphXAxisType::IntraDay);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][key(v)].toDouble(), 4.0);
    EXPECT_EQ(out[0]["time"].toDateTime(), at(2024, 3, 1, 7));
}

// A key that cannot be read as a time makes the whole variable fail, not just that sample.
// processVariableData turns the failure into an empty series and a log message that names the
// variable, so nothing is thrown to the caller.
TEST(SeriesDataProcessor, IntraDaySampleKeyThatIsNoTimeFailsTheVariable)
{
    const auto v = variable(CalculationType::Average);
    const ValueList rows{Value::map({{"date", ms(2024, 3, 1)}, {v.variable, Value::map({{"nonsense", 3}})}})};
    GraphConfiguration config;
    config.xAxisType = GraphXAxisType::IntraDay;
    // The capture must exist before the call, since the message is logged during it.
    const zavoriz::testing::LogCapture log;
    const auto result =
        SeriesDataProcessor::processVariableData({at(2024, 3, 1), at(2024, 3, 2)}, false, config, rows, v);
    EXPECT_TRUE(result.seriesData.empty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error processing series data for variable garmin.training.distance")))
        << log.messages().join('\n').toStdString();
}

// The running total goes 5, then 5 + 3 = 8, then 8 - 10 = -2. A negative total is kept as it is
// and not cut off at zero.
TEST(SeriesDataProcessor, CumulativeBucketsKeepNegativeTotals)
{
    const auto v = variable(CalculationType::Cumulative);
    GraphConfiguration config;
    const ValueList rows{row(ms(2024, 3, 1), 5), row(ms(2024, 3, 2), 3), row(ms(2024, 3, 3), -10)};
    const auto result =
        SeriesDataProcessor::processVariableData({at(2024, 3, 1), at(2024, 3, 3)}, false, config, rows, v);
    ASSERT_EQ(result.seriesData.size(), 3u);
    EXPECT_EQ(result.seriesData.row(0)[key(v)].toInt(), 5);
    EXPECT_EQ(result.seriesData.row(1)[key(v)].toInt(), 8);
    EXPECT_EQ(result.seriesData.row(2)[key(v)].toInt(), -2);
    // The raw rows carry the running total too, beside the original value, in a column with the
    // suffix ".cumulative".
    EXPECT_EQ(result.rawData[2][v.variable + ".cumulative"].toInt(), -2);
}

TEST(SeriesDataProcessor, CumulativeCarriesForwardToTheEndByCalendarDays)
{
    const auto v = variable(CalculationType::Cumulative);
    GraphConfiguration config;
    const ValueList rows{row(ms(2024, 10, 25), 5)};
    // The range crosses the end of daylight-saving time in Berlin (27 October).
    const auto result = SeriesDataProcessor::processVariableData({at(2024, 10, 25), at(2024, 10, 29, 12)},
                                                                 true, config, rows, v);
    // From 25 to 29 October, both included, makes five days. The range ends at noon, and its last
    // day still gets a row.
    ASSERT_EQ(result.seriesData.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Each row must lie at local midnight. Steps of 24 hours would miss it after the change of
        // the clocks, because 27 October has 25 hours in Berlin: one step from its midnight ends
        // at 23:00 of the same day.
        EXPECT_EQ(result.seriesData.row(i)["date"].toDateTime(), at(2024, 10, 25 + i));
        EXPECT_EQ(result.seriesData.row(i)[key(v)].toInt(), 5);
    }
}

// Data on 1 and 3 March within a range from 1 to 4 March gives four rows. The 2nd and the 4th hold
// null and not 0, so a day without data stays distinct from a day with a sum of zero. The end day
// is included.
TEST(SeriesDataProcessor, FillsMissingDaysWithNullRows)
{
    const auto v = variable(CalculationType::Sum);
    const ValueList rows{row(ms(2024, 3, 1, 10), 1), row(ms(2024, 3, 3, 10), 3)};
    const ValueList out = chart(rows, v, GraphXAxisType::Date, at(2024, 3, 1), at(2024, 3, 4), true);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0][key(v)].toInt(), 1);
    EXPECT_TRUE(out[1][key(v)].isNull());
    EXPECT_EQ(out[1]["date"].toDateTime(), at(2024, 3, 2));
    EXPECT_EQ(out[2][key(v)].toInt(), 3);
    EXPECT_TRUE(out[3][key(v)].isNull());
    EXPECT_EQ(out[3]["date"].toDateTime(), at(2024, 3, 4));
}

// An axis, a range without any data, and the period starts expected for it.
struct FillCase {
    const char *name;
    GraphXAxisType axis;
    QDateTime start;
    QDateTime end;
    std::vector<QDateTime> expected;
};
class EmptyRange : public ::testing::TestWithParam<FillCase> {};

TEST_P(EmptyRange, OneNullRowPerCalendarPeriod)
{
    const FillCase &c = GetParam();
    const ValueList out = SeriesDataProcessor::fillEmptyDateRangeWithNullValues(
                              variable(CalculationType::Sum), c.axis, c.start, c.end)
                              .toValueList();
    std::vector<QDateTime> xs;
    // The x value is taken as the first entry of each row whatever its name, so this also checks
    // that the x key comes first.
    for (const Value &r : out)
        xs.push_back(r.asMap().begin()->second.toDateTime());
    EXPECT_EQ(xs, c.expected);
}

// The first period is the one the start lies in, even if it began earlier: Wednesday 6 March gives
// the week of Monday 4 March, and 31 January gives 1 January. From there the steps follow the
// calendar, so February is not skipped after a start on the 31st, and weeks stay on Monday
// midnight across the change of the clocks. An hour axis gets no null rows at all.
INSTANTIATE_TEST_SUITE_P(
    Periods, EmptyRange,
    ::testing::Values(FillCase{"weeks_wednesday_to_tuesday",
                               GraphXAxisType::Week,
                               at(2024, 3, 6),
                               at(2024, 3, 12),
                               {at(2024, 3, 4), at(2024, 3, 11)}},
                      FillCase{"months_31_january_to_1_march",
                               GraphXAxisType::Month,
                               at(2024, 1, 31),
                               at(2024, 3, 1),
                               {at(2024, 1, 1), at(2024, 2, 1), at(2024, 3, 1)}},
                      FillCase{"days_across_dst_end",
                               GraphXAxisType::Date,
                               at(2024, 10, 26, 12),
                               at(2024, 10, 28),
                               {at(2024, 10, 26), at(2024, 10, 27), at(2024, 10, 28)}},
                      FillCase{"weeks_across_dst_end",
                               GraphXAxisType::Week,
                               at(2024, 10, 21),
                               at(2024, 11, 4),
                               {at(2024, 10, 21), at(2024, 10, 28), at(2024, 11, 4)}},
                      FillCase{"hour_axis_none", GraphXAxisType::Hour, at(2024, 3, 1), at(2024, 3, 2), {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SeriesDataProcessor, WeekBoundsAreStrictAndMonthsOverlapTheStart)
{
    const auto v = variable(CalculationType::Sum);
    // Both dates are Mondays, so each row opens a week of its own.
    const ValueList rows{row(ms(2024, 3, 4), 1), row(ms(2024, 3, 11), 2)};
    // The second week's Monday equals the end: dropped.
    EXPECT_EQ(chart(rows, v, GraphXAxisType::Week, at(2024, 3, 1), at(2024, 3, 11)).size(), 1u);
    const ValueList months{row(ms(2024, 1, 20), 1), row(ms(2024, 2, 10), 2)};
    EXPECT_EQ(chart(months, v, GraphXAxisType::Month, at(2024, 2, 1), at(2024, 3, 1)).size(), 1u);
    // Whole months are compared with the start, not single rows. January reaches to 31 January and
    // therefore stays, including its row of the 20th, which is earlier than the start. With a
    // start of 1 February, in the check before, January is gone.
    EXPECT_EQ(chart(months, v, GraphXAxisType::Month, at(2024, 1, 31), at(2024, 3, 1)).size(), 2u);
}

// The start edge of a graph's range, in the zone the tests run in (they also run in Berlin, Los
// Angeles and Auckland): the period the range starts in is on the graph, whether the range
// starts at its local midnight, later that day (the rolling ranges start at the time of day of
// now) or at local midnight read back in UTC.
struct RangeEdgeCase {
    const char *name;
    GraphXAxisType axis;
    QDateTime start;
    QDateTime firstShown; // x of the first chart row
};
class RangeEdge : public ::testing::TestWithParam<RangeEdgeCase> {};

// Runs each start with and without filling, since the first period must be the same either way,
// and then compares the start of the axis with it.
TEST_P(RangeEdge, ThePeriodTheRangeStartsInIsShown)
{
    const RangeEdgeCase &c = GetParam();
    const auto v = variable(CalculationType::Sum);
    ValueList rows;
    // The rows begin on 16 November, so a range from the 17th has an earlier day to drop. They are
    // dated 9:00, so a range that starts in the afternoon has its first day's row before its
    // start, and that row must still count.
    for (int day = 16; day <= 30; ++day)
        rows.push_back(row(ms(2026, 11, day, 9), 1000 + day)); // a day's steps, dated in the morning
    // A row after 14:00 on the last day of November, so the month case that starts then has data
    // on both sides of its start.
    rows.push_back(row(ms(2026, 11, 30, 18), 7));
    // The end lies well after the last row, so the filled run adds empty periods at the back. Only
    // the first row is examined.
    const QDateTime end = at(2026, 12, 17, 23, 59);
    for (const bool fill : {false, true}) {
        const ValueList out = chart(rows, v, c.axis, c.start, end, fill);
        ASSERT_FALSE(out.empty());
        const QString xKey = c.axis == GraphXAxisType::Date   ? "date"
                             : c.axis == GraphXAxisType::Week ? "week"
                                                              : "month";
        EXPECT_EQ(out.front()[xKey].toDateTime(), c.firstShown) << (fill ? "filled" : "not filled");
        // Filling could put a null row at the right x and so hide that the data of the first
        // period was lost. Asking for a number rules that out.
        EXPECT_TRUE(out.front()[key(v)].isNumber()) << "the first period keeps its rows";
    }
    // The axis starts there too, so the first point is not left of it.
    const ChartAxis axis = getXAxis(c.axis, c.start, end, QString(), false, false);
    ASSERT_TRUE(axis.minimum);
    // The minimum of the axis is in epoch milliseconds and must equal the x of the first point
    // exactly.
    EXPECT_EQ(qint64(*axis.minimum), c.firstShown.toMSecsSinceEpoch());
}

// 22 November 2026 is a Sunday, the last day of the week that began on Monday the 16th, so both
// week cases expect the 16th. In the UTC cases the instant is local midnight, but east of
// Greenwich its UTC date is the day before: 23:00 on 16 November for Berlin. The period must
// therefore be found from the local date, or the graph would start a day or a whole month early.
INSTANTIATE_TEST_SUITE_P(
    Starts, RangeEdge,
    ::testing::Values(
        RangeEdgeCase{"day_from_local_midnight", GraphXAxisType::Date, at(2026, 11, 17), at(2026, 11, 17)},
        RangeEdgeCase{"day_from_the_afternoon", GraphXAxisType::Date, at(2026, 11, 17, 14, 23),
                      at(2026, 11, 17)},
        RangeEdgeCase{"day_from_local_midnight_in_utc", GraphXAxisType::Date, at(2026, 11, 17).toUTC(),
                      at(2026, 11, 17)},
        RangeEdgeCase{"week_from_sunday_midnight", GraphXAxisType::Week, at(2026, 11, 22), at(2026, 11, 16)},
        RangeEdgeCase{"week_from_sunday_afternoon", GraphXAxisType::Week, at(2026, 11, 22, 14),
                      at(2026, 11, 16)},
        RangeEdgeCase{"month_from_its_last_afternoon", GraphXAxisType::Month, at(2026, 11, 30, 14),
                      at(2026, 11, 1)},
        RangeEdgeCase{"month_from_its_first_midnight_in_utc", GraphXAxisType::Month, at(2026, 11, 1).toUTC(),
                      at(2026, 11, 1)}),
    [](const auto &info) { return std::string(info.param.name); });

// The rows have no date or category field, so the category comes from their first key, here
// "sport". The result has bike ahead of run, although run is first in the input, and the two run
// rows add up to 2 + 4 = 6.
TEST(SeriesDataProcessor, CategoryOfTheFirstKeyWithoutAnAxisField)
{
    const auto v = variable(CalculationType::Sum);
    const ValueList rows{Value::map({{"sport", "run"}, {v.variable, 2}}),
                         Value::map({{"sport", "bike"}, {v.variable, 3}}),
                         Value::map({{"sport", "run"}, {v.variable, 4}})};
    const ValueList out = chart(rows, v, GraphXAxisType::Category);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["category"].toQString(), QStringLiteral("bike"));
    EXPECT_EQ(out[1][key(v)].toInt(), 6);
}

// The last argument stands for the current time, so the target year is 2025 whenever the test
// runs. That year has no 29 February, so the leap day of 2024 moves to the 28th and meets the row
// of 2023 there: 1 + 2 = 3.
TEST(SeriesDataProcessor, PeriodOverPeriodLaysLeapDayOnTheCurrentYear)
{
    const auto v = variable(CalculationType::Sum);
    const ValueList rows{row(ms(2024, 2, 29), 1), row(ms(2023, 2, 28), 2)};
    const ValueList out =
        SeriesDataProcessor::processRawDataToSeriesData(rows, true, v, std::nullopt, GraphXAxisType::Date,
                                                        std::nullopt, std::nullopt, false, at(2025, 6, 1))
            .toValueList();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["date"].toDateTime(), at(2025, 2, 28));
    EXPECT_EQ(out[0][key(v)].toInt(), 3);
}

// A range variable is aggregated by its own calculation, not by that of the variable it belongs
// to: the minimum of 50 and 45 is 45, while the main variable is an average. Its statistics are
// stored under its own column name.
TEST(SeriesDataProcessor, RangeVariablesGetTheirOwnAggregates)
{
    auto v = variable(CalculationType::Average, GraphType::Range);
    ZavorizVariable low = variable(CalculationType::Min);
    low.variable = QStringLiteral("garmin.sleep.hr_min");
    v.rangeVariables = {low};
    const ValueList rows{Value::map({{"date", ms(2024, 3, 1)}, {v.variable, 1}, {low.variable, 50}}),
                         Value::map({{"date", ms(2024, 3, 1, 5)}, {v.variable, 3}, {low.variable, 45}})};
    GraphConfiguration config;
    const auto result =
        SeriesDataProcessor::processVariableData({at(2024, 3, 1), at(2024, 3, 2)}, true, config, rows, v);
    ASSERT_EQ(result.seriesData.size(), 1u); // range variables are never filled
    EXPECT_EQ(result.seriesData.row(0)[key(low)].toInt(), 45);
    ASSERT_TRUE(result.rangeStatistics);
    EXPECT_EQ(result.rangeStatistics->at(key(low)).min.toInt(), 45);
}

// Five rows one second apart lie within one minute and still stay five rows. This axis does not
// group, so each row keeps its own value.
TEST(SeriesDataProcessor, MinuteAxisKeepsEveryRow)
{
    const auto v = variable(CalculationType::Average);
    ValueList rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(Value::map({{"time", ms(2024, 3, 1, 8) + i * 1000}, {v.variable, i}}));
    const ValueList out = chart(rows, v, GraphXAxisType::Minute);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[4][key(v)].toInt(), 4);
}

// Minute rows in time order are kept in place, others sorted (equal times in their order);
// the bounds keep rows from start to end, both included.
struct MinuteCase {
    const char *name;
    // With the index as value, the expected values show directly which input row ended up where.
    std::vector<int> seconds; // of each row after 8:00; the row's value is its index
    std::optional<int> start, end;
    std::vector<int> expectedValues;
};
class MinuteAxisOrder : public ::testing::TestWithParam<MinuteCase> {};

TEST_P(MinuteAxisOrder, RowsSortedAndBounded)
{
    const MinuteCase &c = GetParam();
    const auto v = variable(CalculationType::Average);
    const QDateTime eight = at(2024, 3, 1, 8);
    ValueList rows;
    for (size_t i = 0; i < c.seconds.size(); ++i)
        rows.push_back(
            Value::map({{"time", eight.addSecs(c.seconds[i]).toMSecsSinceEpoch()}, {v.variable, int(i)}}));
    // Turns seconds after 8:00 into a date-time. A missing bound stays missing, which leaves that
    // side open.
    auto bound = [&](std::optional<int> s) {
        return s ? std::optional<QDateTime>(eight.addSecs(*s)) : std::nullopt;
    };
    const ValueList out = chart(rows, v, GraphXAxisType::Minute, bound(c.start), bound(c.end));
    std::vector<int> values;
    for (const Value &r : out)
        values.push_back(int(r[key(v)].toInt()));
    EXPECT_EQ(values, c.expectedValues);
}

// In "out_of_order" the seconds 3, 0, 2, 1 sort to the rows 1, 3, 2, 0. In "out_of_order_bounded"
// the bounds 1 to 3 drop row 0 at second 4 and row 1 at second 0. Rows 3 and 5 share second 1 and
// keep their order, then come row 4 at second 2 and row 2 at second 3. An unstable sort could swap
// rows 3 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MinuteAxisOrder,
    ::testing::Values(MinuteCase{"in_order", {0, 1, 2, 3}, std::nullopt, std::nullopt, {0, 1, 2, 3}},
                      MinuteCase{"in_order_bounded", {0, 1, 2, 3, 4}, 1, 3, {1, 2, 3}},
                      MinuteCase{"in_order_all_outside", {0, 1, 2}, 5, 9, {}},
                      MinuteCase{"equal_times", {0, 1, 1, 2}, std::nullopt, std::nullopt, {0, 1, 2, 3}},
                      MinuteCase{"out_of_order", {3, 0, 2, 1}, std::nullopt, std::nullopt, {1, 3, 2, 0}},
                      MinuteCase{"out_of_order_bounded", {4, 0, 3, 1, 2, 1}, 1, 3, {3, 5, 4, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The x of a minute row: a date-time under "time" (or "week" when "time" is null) as it is, a
// UTC one staying UTC; milliseconds, texts and other date keys as the local date-time of their
// instant.
struct MinuteXCase {
    // rowAt builds a row for a given instant in one of the accepted forms, and spec is the time
    // specification the resulting x must have.
    const char *name;
    std::function<Value(qint64 ms)> rowAt;
    Qt::TimeSpec spec;
};
// GoogleTest finds this by its name and signature and prints the case's name in messages. Without
// it, a type it cannot print would be shown as raw bytes.
void PrintTo(const MinuteXCase &c, std::ostream *os)
{
    *os << c.name;
}
class MinuteAxisX : public ::testing::TestWithParam<MinuteXCase> {};

// The instant and the time specification are checked apart, because two date-times can name the
// same instant while one is local and the other UTC.
TEST_P(MinuteAxisX, KeepsTheRowsDateTimeOrMakesALocalOne)
{
    const auto v = variable(CalculationType::Average);
    const qint64 eight = ms(2024, 3, 31, 8); // Berlin has just moved its clocks
    const ValueList out = chart({GetParam().rowAt(eight)}, v, GraphXAxisType::Minute);
    ASSERT_EQ(out.size(), 1u);
    const QDateTime x = out[0]["time"].toDateTime();
    EXPECT_EQ(x.toMSecsSinceEpoch(), eight);
    EXPECT_EQ(x.timeSpec(), GetParam().spec);
    EXPECT_EQ(out[0][key(v)], Value(1));
}

// What decides is the type of the value. A date-time keeps its specification, so the UTC one stays
// UTC, even when it is found under "week" because "time" is null. Milliseconds and texts are only
// instants and become local. The text case is ISO text written from a UTC date-time, so it carries
// the UTC mark, and reading it as local time would move the instant in any zone away from UTC.
INSTANTIATE_TEST_SUITE_P(
    Rows, MinuteAxisX,
    ::testing::Values(
        MinuteXCase{"milliseconds",
                    [](qint64 t) {
                        return Value::map({{"time", t}, {"garmin.training.distance", 1}});
                    },
                    Qt::LocalTime},
        MinuteXCase{
            "local_instant",
            [](qint64 t) {
                return Value::map({{"time", Value::localDateTime(t)}, {"garmin.training.distance", 1}});
            },
            Qt::LocalTime},
        MinuteXCase{"utc",
                    [](qint64 t) {
                        return Value::map({{"time", QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)},
                                           {"garmin.training.distance", 1}});
                    },
                    Qt::UTC},
        MinuteXCase{"text",
                    [](qint64 t) {
                        return Value::map(
                            {{"time", QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate)},
                             {"garmin.training.distance", 1}});
                    },
                    Qt::LocalTime},
        MinuteXCase{"date_key",
                    [](qint64 t) {
                        return Value::map({{"date", t}, {"garmin.training.distance", 1}});
                    },
                    Qt::LocalTime},
        MinuteXCase{"week_under_null_time",
                    [](qint64 t) {
                        return Value::map({{"time", Value()},
                                           {"week", QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)},
                                           {"garmin.training.distance", 1}});
                    },
                    Qt::UTC}),
    [](const auto &info) { return std::string(info.param.name); });

// An invalid date-time is not treated like a null: the valid "date" beside it is not used instead,
// and the row throws. The exception arrives here because chart() does not go through
// processVariableData.
TEST(SeriesDataProcessor, MinuteRowWithAnInvalidDateTimeThrows)
{
    const auto v = variable(CalculationType::Average);
    const ValueList rows{Value::map({{"time", QDateTime()}, {"date", ms(2024, 3, 1)}, {v.variable, 1}})};
    EXPECT_THROW(chart(rows, v, GraphXAxisType::Minute), std::runtime_error);
}

// Follows three rows through both steps, grouping and stacking. 2 March 2025 is a Sunday and
// belongs to the week of Monday 24 February, while 3 March opens the next week. The first bucket
// therefore holds 2 + 3 = 5 for run, and its missing bike becomes 0.
TEST(StackedDataProcessor, WeeksStartOnMondayAndCategoriesDefaultToZero)
{
    ZavorizVariable v = variable(CalculationType::Cumulative);
    const ValueList rows{
        Value::map({{"date", ms(2025, 3, 2)}, {v.variable, 2}, {"garmin.training.sport", "run"}}),
        Value::map({{"date", ms(2025, 2, 24)}, {v.variable, 3}, {"garmin.training.sport", "run"}}),
        Value::map({{"date", ms(2025, 3, 3)}, {v.variable, 4}, {"garmin.training.sport", "bike"}})};
    const TimeBuckets buckets = StackedDataProcessor::groupByTimePeriod(rows, false, GraphXAxisType::Week);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].first, at(2025, 2, 24));
    // The category list fixes which columns each row gets, and the last argument names the fields
    // in which a row's category is looked up.
    const ValueList stacked = StackedDataProcessor::prepareTimeSeriesData(
        buckets, v, GraphXAxisType::Week, QStringList{"run", "bike"}, QStringList{"garmin.training.sport"});
    ASSERT_EQ(stacked.size(), 2u);
    EXPECT_EQ(stacked[0]["run"].toInt(), 5); // summed per bucket, no running total
    EXPECT_EQ(stacked[0]["bike"].toInt(), 0);
    EXPECT_EQ(stacked[1]["bike"].toInt(), 4);
}

// The bucket each row falls into, by axis and comparison, with the clock at `now`.
struct BucketCase {
    const char *name;
    GraphXAxisType axis;
    bool comparison;
    QDateTime now;
    std::vector<QDateTime> dates;        // one row each, in this order
    std::vector<QDateTime> bucketStarts; // the buckets, in order of their first row
    std::vector<size_t> rowsPerBucket;
};
class StackedBuckets : public ::testing::TestWithParam<BucketCase> {};

// Only the grouping is tested here. The clock is passed in, so the year that a comparison maps
// onto does not depend on the day of the run.
TEST_P(StackedBuckets, RowsFallIntoTheirPeriod)
{
    const BucketCase &c = GetParam();
    const ZavorizVariable v = variable(CalculationType::Sum);
    ValueList rows;
    for (const QDateTime &date : c.dates)
        rows.push_back(Value::map({{"date", date.toMSecsSinceEpoch()}, {v.variable, 1}}));
    rows.push_back(Value::map({{v.variable, 1}})); // no date: in no bucket
    const TimeBuckets buckets = StackedDataProcessor::groupByTimePeriod(rows, c.comparison, c.axis, c.now);
    // Stops on a different number of buckets, since the loop below uses the same index for the
    // expected starts and counts.
    ASSERT_EQ(buckets.size(), c.bucketStarts.size());
    for (size_t i = 0; i < buckets.size(); ++i) {
        EXPECT_EQ(buckets[i].first, c.bucketStarts[i]) << i;
        EXPECT_EQ(buckets[i].second.size(), c.rowsPerBucket[i]) << i;
    }
}

// With comparison, days and months move to the year of the clock: in 2025 the leap day joins 28
// February, in 2028 the two stay apart, with the 29th first because its row came first. Without
// comparison the years remain separate. Weeks start on Monday, so 1 January 2025 falls into the
// week of 30 December 2024. The compared week takes its expected start from
// normalizeWeekToReferenceYear and thus checks only that grouping agrees with that function. The
// other axes group equal times only and keep the original year, as intra-day does even with
// comparison.
INSTANTIATE_TEST_SUITE_P(
    Axes, StackedBuckets,
    ::testing::Values(BucketCase{"leap_day_in_a_common_year",
                                 GraphXAxisType::Date,
                                 true,
                                 at(2025, 6, 1),
                                 {at(2024, 2, 29, 9), at(2023, 2, 28, 7)},
                                 {at(2025, 2, 28)},
                                 {2}},
                      BucketCase{"leap_day_in_a_leap_year",
                                 GraphXAxisType::Date,
                                 true,
                                 at(2028, 6, 1),
                                 {at(2024, 2, 29, 9), at(2023, 2, 28, 7)},
                                 {at(2028, 2, 29), at(2028, 2, 28)},
                                 {1, 1}},
                      BucketCase{"same_day_of_other_years",
                                 GraphXAxisType::Date,
                                 true,
                                 at(2025, 6, 1),
                                 {at(2023, 6, 5, 8), at(2024, 6, 5, 20)},
                                 {at(2025, 6, 5)},
                                 {2}},
                      BucketCase{"days_without_comparison",
                                 GraphXAxisType::Date,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2023, 6, 5, 8), at(2024, 6, 5, 20), at(2024, 6, 5, 6)},
                                 {at(2023, 6, 5), at(2024, 6, 5)},
                                 {1, 2}},
                      BucketCase{"months_of_other_years",
                                 GraphXAxisType::Month,
                                 true,
                                 at(2025, 6, 1),
                                 {at(2023, 3, 10), at(2024, 3, 31, 23)},
                                 {at(2025, 3, 1)},
                                 {2}},
                      BucketCase{"months_without_comparison",
                                 GraphXAxisType::Month,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2023, 3, 10), at(2024, 3, 31, 23)},
                                 {at(2023, 3, 1), at(2024, 3, 1)},
                                 {1, 1}},
                      BucketCase{"week_rolls_into_the_previous_month",
                                 GraphXAxisType::Week,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2025, 3, 2, 10)},
                                 {at(2025, 2, 24)},
                                 {1}},
                      BucketCase{"week_rolls_into_the_previous_year",
                                 GraphXAxisType::Week,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2025, 1, 1, 10), at(2024, 12, 30)},
                                 {at(2024, 12, 30)},
                                 {2}},
                      BucketCase{"week_number_in_the_reference_year",
                                 GraphXAxisType::Week,
                                 true,
                                 at(2025, 6, 1),
                                 {at(2024, 3, 6)},
                                 {normalizeWeekToReferenceYear(at(2024, 3, 6), 2025)},
                                 {1}},
                      BucketCase{"intra_day_keeps_each_time",
                                 GraphXAxisType::IntraDay,
                                 true,
                                 at(2025, 6, 1),
                                 {at(2024, 3, 6, 8), at(2024, 3, 6, 9), at(2024, 3, 6, 8)},
                                 {at(2024, 3, 6, 8), at(2024, 3, 6, 9)},
                                 {2, 1}},
                      BucketCase{"minute_keeps_each_time",
                                 GraphXAxisType::Minute,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2024, 3, 6, 8, 1), at(2024, 3, 6, 8, 2)},
                                 {at(2024, 3, 6, 8, 1), at(2024, 3, 6, 8, 2)},
                                 {1, 1}},
                      BucketCase{"hour_keeps_each_time",
                                 GraphXAxisType::Hour,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2024, 3, 6, 8), at(2024, 3, 6, 9)},
                                 {at(2024, 3, 6, 8), at(2024, 3, 6, 9)},
                                 {1, 1}},
                      BucketCase{"category_keeps_each_time",
                                 GraphXAxisType::Category,
                                 false,
                                 at(2025, 6, 1),
                                 {at(2024, 3, 6, 8), at(2024, 3, 6, 8)},
                                 {at(2024, 3, 6, 8)},
                                 {2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The stacked rows of one bucket: the x key, then the aggregate (or one entry per category),
// then the first row's tag entries.
struct StackedRowCase {
    // The bucket is given ready-made, so these cases test the stacking step without the grouping.
    const char *name;
    GraphXAxisType axis;
    CalculationType type;
    bool withCategories;
    ValueList bucketRows;
    std::vector<std::pair<QString, Value>> expected; // the whole row after the x key, in order
};
class StackedRows : public ::testing::TestWithParam<StackedRowCase> {};

// Compares the entire row, including the order of its keys, so an extra, missing or moved entry
// fails the case.
TEST_P(StackedRows, KeysValuesAndOrder)
{
    const StackedRowCase &c = GetParam();
    const ZavorizVariable v = variable(c.type);
    const TimeBuckets buckets{{at(2025, 3, 3), c.bucketRows}};
    const ValueList stacked = StackedDataProcessor::prepareTimeSeriesData(
        buckets, v, c.axis,
        c.withCategories ? std::optional<QStringList>(QStringList{"run", "bike", "swim"}) : std::nullopt,
        QStringList{"garmin.training.sport", "polar.training.sport"});
    ASSERT_EQ(stacked.size(), 1u);
    const auto &entries = stacked[0].asMap();
    const std::vector<QString> keys = entries.keys();
    // One more than expected because the x key comes first and is checked separately. Its name
    // depends on the axis, so it is read by position.
    ASSERT_EQ(keys.size(), c.expected.size() + 1);
    EXPECT_EQ(stacked[0][keys[0]], Value(at(2025, 3, 3)));
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(keys[i + 1], c.expected[i].first) << i;
        const Value &got = stacked[0][keys[i + 1]];
        // Numbers are compared as doubles, because an aggregate may be stored as another number
        // type than the literal in the case: an average of 3.0 has to match Value(3). Everything
        // else must be equal as a Value.
        if (c.expected[i].second.isNumber())
            EXPECT_EQ(got.toDouble(), c.expected[i].second.toDouble()) << c.expected[i].first.toStdString();
        else
            EXPECT_EQ(got, c.expected[i].second) << c.expected[i].first.toStdString();
    }
}

// A row of one bucket. It has no date, because the stacked row takes its x from the bucket. The
// additional entries go in after sport and distance.
Value sportRow(Value sport, Value value, std::vector<std::pair<QString, Value>> more = {})
{
    ValueMap row{{"garmin.training.sport", sport}, {"garmin.training.distance", value}};
    for (auto &[k, v] : more)
        row.insert(k, v);
    return Value(std::move(row));
}

// The average is (2 + 4) / 2 = 3, and a bucket without any number gives 0. Tags come from the
// first row alone, so a colour that only the second row has does not appear, and
// "tag.abstractTagId" is put out as "tag.tag". Categories follow the order of the requested list,
// not of the rows. A sport that is a number matches none of them, so its 7 is left out. A row with
// two sport fields counts under both, so the columns may add up to more than the bucket: 7 appears
// as 7 for run and 7 for bike.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StackedRows,
    ::testing::Values(
        StackedRowCase{
            "average_leaves_texts_and_absent_out",
            GraphXAxisType::Date,
            CalculationType::Average,
            false,
            {sportRow("run", 2), sportRow("run", 4), sportRow("run", "x"), sportRow("run", Value())},
            {{"garmin.training.distance.average", Value(3)}}},
        StackedRowCase{"no_numbers_give_zero",
                       GraphXAxisType::Month,
                       CalculationType::Max,
                       false,
                       {sportRow("run", Value())},
                       {{"garmin.training.distance.max", Value(0)}}},
        StackedRowCase{"tags_of_the_first_row_only",
                       GraphXAxisType::Week,
                       CalculationType::Sum,
                       false,
                       {sportRow("run", 2, {{"tag.abstractTagId", "sauna"}}),
                        sportRow("run", 3, {{"tag.color", "0xFF00FF00"}, {"tag.abstractTagId", "x"}})},
                       {{"garmin.training.distance.sum", Value(5)}, {"tag.tag", Value("sauna")}}},
        StackedRowCase{"categories_in_their_order_with_zero",
                       GraphXAxisType::Date,
                       CalculationType::Min,
                       true,
                       {sportRow("bike", 7, {{"tag.color", "0xFF00FF00"}, {"tag.abstractTagId", "sauna"}}),
                        sportRow("run", 4), sportRow("run", 2)},
                       {{"run", Value(2)},
                        {"bike", Value(7)},
                        {"swim", Value(0)},
                        {"tag.color", Value("0xFF00FF00")},
                        {"tag.tag", Value("sauna")}}},
        StackedRowCase{"a_number_is_no_category",
                       GraphXAxisType::Date,
                       CalculationType::Sum,
                       true,
                       {sportRow(1, 7), sportRow("swim", 1)},
                       {{"run", Value(0)}, {"bike", Value(0)}, {"swim", Value(1)}}},
        StackedRowCase{"a_row_counts_for_each_of_its_categories",
                       GraphXAxisType::Date,
                       CalculationType::Sum,
                       true,
                       {sportRow("run", 7, {{"polar.training.sport", "bike"}})},
                       {{"run", Value(7)}, {"bike", Value(7)}, {"swim", Value(0)}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Each axis has its own name for the x key, and the time-of-day axes share "time". A new axis type
// needs its pair added to this list to be covered.
TEST(StackedDataProcessor, XKeyPerAxisAndBucketsSortedByDate)
{
    const ZavorizVariable v = variable(CalculationType::Sum);
    for (const auto &[axis, xKey] :
         {std::pair{GraphXAxisType::IntraDay, "time"}, std::pair{GraphXAxisType::Minute, "time"},
          std::pair{GraphXAxisType::Hour, "time"}, std::pair{GraphXAxisType::Date, "date"},
          std::pair{GraphXAxisType::Month, "month"}, std::pair{GraphXAxisType::Week, "week"},
          std::pair{GraphXAxisType::Category, "category"}}) {
        // The later bucket comes first on purpose. Grouping leaves buckets in the order of their
        // first rows, so the sorting by date has to happen in the stacking step: the value 2 of 3
        // March must come out before the 1 of 5 March. The rows' own date of 0 must have no
        // influence, as x is the start of the bucket.
        const TimeBuckets buckets{{at(2025, 3, 5), {row(0, 1)}}, {at(2025, 3, 3), {row(0, 2)}}};
        const ValueList stacked = StackedDataProcessor::prepareTimeSeriesData(buckets, v, axis);
        ASSERT_EQ(stacked.size(), 2u);
        EXPECT_EQ(stacked[0][xKey], Value(at(2025, 3, 3))) << xKey;
        EXPECT_EQ(stacked[0][key(v)].toDouble(), 2) << xKey;
        EXPECT_EQ(stacked[1][key(v)].toDouble(), 1) << xKey;
    }
}

} // namespace
} // namespace zavoriz
