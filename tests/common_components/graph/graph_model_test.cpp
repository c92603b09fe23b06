/*
 * Checks how graph inputs turn into charts, axes, legends, trackball labels and correlation texts,
 * using small hand-made data sets whose results can be worked out on paper. Some tests call one
 * calculation directly; the others fill a GraphInputs with a configuration and records and read
 * the GraphBuild that comes out of buildGraph or buildStackedGraph. Records for the basic and
 * range graphs carry laid-out seriesData, while those for the stacked and scatter graphs carry
 * rawData rows. The parametrised suites pair a struct of cases with an empty fixture, and one test
 * body runs for each case. Tests share no state, and sizes or pointers are mostly asserted first
 * so that a failure stops the test before a bad access.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/graph_rows.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace zavoriz {
namespace {

// Uses the same text as key and variable and leaves the display name unset, so tests that need a
// name, another key or an axis side set it afterwards. The default type Sum matches the ".sum"
// keys that valueRows writes.
ZavorizVariable var(const QString &variable, CalculationType type = CalculationType::Sum)
{
    ZavorizVariable v;
    v.key = variable;
    v.variable = variable;
    v.calculationType = type;
    v.color = 0xFF5B8FF9;
    return v;
}

// The chart rows of a variable on the date axis as the series step lays them out, with one cell
// per range key.
ChartRows dateRows(const ZavorizVariable &v, std::vector<QString> rangeKeys = {})
{
    // The order of rangeKeys fixes the cell numbers: setRange(row, 0, value) fills the first key's
    // cell and setRange(row, 1, value) the second's. A test that reorders the keys must reorder
    // its setRange calls too.
    return ChartRows(QStringLiteral("date"), valueKey(v), v.variable, std::move(rangeKeys));
}

// Makes one row per value, in the order given. The rows hold no date, so functions that match rows
// by an x key have only the row order to go by.
ValueList valueRows(const ZavorizVariable &v, std::initializer_list<double> values)
{
    ValueList rows;
    // The suffix is fixed and does not follow v.calculationType, so these rows suit variables of
    // type Sum.
    const QString key = v.variable + ".sum";
    for (double d : values)
        rows.push_back(Value::map({{key, d}}));
    return rows;
}

// The minimum is the lowest value less a tenth of the span: 10 to 20 spans 10, so the axis starts
// at 10 - 1 = 9, and -5 to 5 starts at -6. Equal values have a span of 0 and stay at 15. Without
// rows there is no minimum at all, which differs from a minimum of 0.
TEST(GraphModel, YAxisMinimumLeavesATenthOfTheSpan)
{
    const ZavorizVariable v = var("a.b.c");
    EXPECT_DOUBLE_EQ(*calculateYAxisMinimum(valueRows(v, {10, 15, 20}), {v}), 9);
    EXPECT_DOUBLE_EQ(*calculateYAxisMinimum(valueRows(v, {-5, 0, 5}), {v}), -6);
    EXPECT_DOUBLE_EQ(*calculateYAxisMinimum(valueRows(v, {15, 15}), {v}), 15);
    EXPECT_FALSE(calculateYAxisMinimum({}, {v}));
}

// The y axes of a basic graph start where calculateYAxisMinimumOverLists puts each side's
// variables over their records' chart rows: every side key over every row of the side.
struct AxisMinimumCase {
    // Becomes the suffix of the test's name, so it has to be unique within the suite and made of
    // letters, digits and underscores; GoogleTest rejects other names.
    const char *name;
    // The index in this list names the variable: entry 0 becomes x.v0, entry 1 becomes x.v1. An
    // empty value list gives a record without rows.
    std::vector<std::pair<YAxisSide, std::vector<double>>> variables; // each one's "<v>.sum" values
    bool rangeOnLeft = false; // a range variable (two keys) on the left as well
    bool fromZero = false;
    bool sharedKey = false; // the second variable's rows also show the first one's key
};
// Empty because the cases need no common set-up; it names the suite and hands each case to the
// body through GetParam().
class GraphAxisMinimum : public ::testing::TestWithParam<AxisMinimumCase> {};

// Builds a graph from the case, then recomputes each side's minimum from the same records with
// calculateYAxisMinimumOverLists. The test thus pins which variables and rows buildGraph feeds
// into that calculation, not the arithmetic itself.
TEST_P(GraphAxisMinimum, EachSideStartsBelowItsVariables)
{
    const AxisMinimumCase &c = GetParam();
    GraphInputs in;
    in.configuration.startYAxisFromZero = c.fromZero;
    // A null QTime with a valid date gives midnight, so the rows fall on day boundaries.
    const QDateTime day(QDate(2024, 3, 1), QTime());
    for (size_t i = 0; i < c.variables.size(); ++i) {
        ZavorizVariable v = var(QStringLiteral("x.v%1").arg(i));
        v.yAxisSide = c.variables[i].first;
        ZavorizVariableWithData record;
        record.variable = v;
        // Only the second variable's rows get the extra cell, so a case with sharedKey needs at
        // least two variables to have an effect.
        const bool shared = c.sharedKey && i == 1;
        // The extra cell is filled with -1000, far below the real values of 10 to 300. Whether
        // x.v0's key is read from x.v1's rows therefore shows plainly in the minimum: it is read
        // when both variables are on the left, and not when x.v1 is on the right.
        record.seriesData =
            dateRows(v, shared ? std::vector<QString>{QStringLiteral("x.v0.sum")} : std::vector<QString>{});
        int d = 0;
        for (double value : c.variables[i].second) {
            record.seriesData.append(day.addDays(d++), value);
            if (shared)
                record.seriesData.setRange(record.seriesData.size() - 1, 0, -1000.0);
        }
        in.variablesWithData.push_back(record);
    }
    // Adds a record whose own value is empty on both days, so that its only numbers are in the two
    // range cells. An axis minimum that looked at the main value alone would miss them.
    if (c.rangeOnLeft) {
        ZavorizVariable range = var(QStringLiteral("x.r"), CalculationType::Average);
        range.type = GraphType::Range;
        ZavorizVariable high = var(QStringLiteral("x.r_high"), CalculationType::Max);
        ZavorizVariable low = var(QStringLiteral("x.r_low"), CalculationType::Min);
        high.position = 0;
        low.position = 1;
        range.rangeVariables = {high, low};
        ZavorizVariableWithData record;
        record.variable = range;
        // The high key comes first, so cell 0 is the high and cell 1 the low in the calls below.
        record.seriesData = dateRows(range, {valueKey(high), valueKey(low)});
        record.seriesData.append(day, Value());
        record.seriesData.setRange(0, 0, 90);
        record.seriesData.setRange(0, 1, -40);
        record.seriesData.append(day.addDays(1), Value());
        // The second day gets a low but no high. The lowest number of the whole side, -55.5, sits
        // on this incomplete row, so a row must not be skipped because one of its cells is
        // missing.
        record.seriesData.setRange(1, 1, -55.5);
        in.variablesWithData.push_back(record);
    }
    // The configuration lists the same variables as the records, in the same order, so no variable
    // is dropped for lack of a record.
    for (const ZavorizVariableWithData &record : in.variablesWithData)
        in.configuration.variables.push_back(record.variable);

    // Collects the rows and variables of one side and returns the minimum expected there. With
    // fromZero the answer is 0 whatever the values are.
    auto expected = [&](YAxisSide side) -> std::optional<double> {
        if (c.fromZero)
            return 0;
        std::vector<const ValueList *> rows;
        std::vector<ValueList> maps;
        // The list of rows keeps pointers into maps. Reserving room for all records up front stops
        // emplace_back from reallocating, which would leave the earlier pointers dangling.
        maps.reserve(in.variablesWithData.size());
        std::vector<ZavorizVariable> variables;
        for (const ZavorizVariableWithData &record : in.variablesWithData)
            if (record.variable.yAxisSide == side) {
                // emplace_back returns a reference to the stored list, so the pointer refers to
                // the element in maps and not to a temporary.
                rows.push_back(&maps.emplace_back(record.seriesData.toValueList()));
                variables.push_back(record.variable);
            }
        return calculateYAxisMinimumOverLists(rows, variables);
    };
    const GraphBuild build = buildGraph(in);
    const ChartAxis *left = build.chart.axis(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_TRUE(left);
    // Both sides are optionals, so this also passes when neither has a minimum, and fails when
    // just one has.
    EXPECT_EQ(left->minimum, expected(YAxisSide::Left));
    // Taken from the variables and not from their rows: in a_side_without_rows the right variable
    // has no values, yet its axis must still exist.
    const bool anyRight = std::any_of(c.variables.begin(), c.variables.end(),
                                      [](const auto &v) { return v.first == YAxisSide::Right; });
    const ChartAxis *right = build.chart.axis(QString::fromLatin1(kSecondaryYAxis));
    // Checks both directions: a right variable brings a secondary axis, and without one the axis
    // must be absent. The null test that follows covers the cases where it is rightly missing.
    ASSERT_EQ(right != nullptr, anyRight);
    if (right)
        EXPECT_EQ(right->minimum, expected(YAxisSide::Right));
}

// The trailing booleans are positional, in the order rangeOnLeft, fromZero, sharedKey. So "false,
// false, true" turns on sharedKey alone, and a new field belongs at the end of the struct to keep
// these cases valid.
INSTANTIATE_TEST_SUITE_P(
    Sides, GraphAxisMinimum,
    ::testing::Values(
        AxisMinimumCase{"left", {{YAxisSide::Left, {10, 15, 20}}}},
        AxisMinimumCase{"two_left", {{YAxisSide::Left, {10, 15}}, {YAxisSide::Left, {-5, 3}}}},
        AxisMinimumCase{"left_and_right", {{YAxisSide::Left, {10, 20}}, {YAxisSide::Right, {100, 300, 200}}}},
        AxisMinimumCase{"rows_carry_another_variables_key",
                        {{YAxisSide::Left, {10, 20}}, {YAxisSide::Left, {100, 300}}},
                        false,
                        false,
                        true},
        AxisMinimumCase{"another_sides_key_is_not_read",
                        {{YAxisSide::Left, {10, 20}}, {YAxisSide::Right, {100, 300}}},
                        false,
                        false,
                        true},
        AxisMinimumCase{"range_on_the_left", {{YAxisSide::Left, {10, 20}}}, true},
        AxisMinimumCase{"one_value", {{YAxisSide::Left, {15}}}},
        AxisMinimumCase{"a_side_without_rows", {{YAxisSide::Left, {10, 20}}, {YAxisSide::Right, {}}}},
        AxisMinimumCase{"from_zero", {{YAxisSide::Left, {10, 20}}, {YAxisSide::Right, {5}}}, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A value of 160 exceeds both limits and takes the colour of the 150 one; 120 exceeds only 100 and
// takes that one's. The comparison is strict, so exactly 100 keeps the base colour, as 90 does.
TEST(GraphModel, LimitsColourPointsByTheHighestMatch)
{
    ZavorizVariable v = var("a.b.c");
    v.limits = {GraphLimit{"1", 150, 0xFF9C27B0, LimitType::MoreThan},
                GraphLimit{"2", 100, 0xFFF44336, LimitType::MoreThan}};
    const QColor base(0xFF5B8FF9);
    // The row uses the ".sum" key because v is of type Sum; under another key the point would have
    // no value to compare with the limits.
    auto colourOf = [&](double value) {
        return getPointColor(v, Value::map({{"a.b.c.sum", value}}), base).rgba();
    };
    EXPECT_EQ(colourOf(160), 0xFF9C27B0u);
    EXPECT_EQ(colourOf(120), 0xFFF44336u);
    EXPECT_EQ(colourOf(100), base.rgba());
    EXPECT_EQ(colourOf(90), base.rgba());
}

// The average of 1, 2 and 2 is 5 / 3 and must come back rounded to three decimals, since the
// comparison allows hardly any difference from 1.667. A text value gives 0 rather than an error.
// Marker sizes grow more slowly than the values: from 1000 to 4000 the value is four times as
// large but the size only doubles, from 12 to 24.
TEST(GraphModel, AveragesTrendLinesAndMarkerSizes)
{
    const ZavorizVariable v = var("a.b.c");
    EXPECT_DOUBLE_EQ(getAverage("a.b.c.sum", valueRows(v, {1, 2, 2})), 1.667);
    EXPECT_DOUBLE_EQ(getAverage("a.b.c.sum", {Value::map({{"a.b.c.sum", "x"}})}), 0);
    // With both flags set the order of the lines matters too: the linear trend comes before the
    // moving average.
    ZavorizVariable both = v;
    both.showLinearTrend = both.showMovingAverage = true;
    const auto lines = getTrendLines(both);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, ChartTrendLine::Kind::Linear);
    EXPECT_EQ(lines[1].kind, ChartTrendLine::Kind::MovingAverage);
    EXPECT_EQ(calculateMarkerSize(1000), 12);
    EXPECT_EQ(calculateMarkerSize(2500), 20);
    EXPECT_EQ(calculateMarkerSize(4000), 24);
}

TEST(GraphModel, RunningTotalsSkipMissingValues)
{
    const ZavorizVariable v = var("a.b.c", CalculationType::Cumulative);
    // The rows are out of date order on purpose. Sorted, they read 5 on 1 March at midnight, no
    // value at 05:00, and 3 on 2 March, so the totals are 5, none and 5 + 3 = 8. The row without a
    // value stays in the output without a total, and the sum carries on past it.
    const ValueList rows{Value::map({{"date", QDateTime(QDate(2024, 3, 2), QTime())}, {"a.b.c", 3}}),
                         Value::map({{"date", QDateTime(QDate(2024, 3, 1), QTime())}, {"a.b.c", 5}}),
                         Value::map({{"date", QDateTime(QDate(2024, 3, 1), QTime(5, 0))}})};
    const ValueList out = createAdditionalCumulativeDataPoints(rows, {v});
    EXPECT_EQ(out[0]["a.b.c.cumulative"].toInt(), 5);
    EXPECT_FALSE(out[1].contains("a.b.c.cumulative"));
    EXPECT_EQ(out[2]["a.b.c.cumulative"].toInt(), 8);
}

TEST(GraphModel, FrameLayoutByHeight)
{
    // Even with the second argument true, a height of 199 is too low for a legend.
    EXPECT_FALSE(graphFrameLayout(199, true).legend);
    EXPECT_EQ(graphFrameLayout(250, true).available, 200);
    EXPECT_EQ(graphFrameLayout(250, true).minimumChartHeight, 120);
    EXPECT_DOUBLE_EQ(graphFrameLayout(100, false).minimumChartHeight, 80);
}

TEST(GraphModel, TrackballDateTexts)
{
    // 4 March 2024 is a Monday, which the week label and the week intervals below rely on.
    const QDateTime monday(QDate(2024, 3, 4), QTime(0, 0));
    EXPECT_EQ(getDateTextForTrackball(monday, GraphXAxisType::Month, false, {}), QStringLiteral("3 2024"));
    EXPECT_EQ(getDateTextForTrackball(monday, GraphXAxisType::Month, true, {}), QStringLiteral("3"));
    // On the date axis the time part of the given format is dropped, leaving "dd.MM.yyyy".
    EXPECT_EQ(getDateTextForTrackball(monday, GraphXAxisType::Date, false, "dd.MM.yyyy HH:mm"),
              QStringLiteral("04.03.2024"));
    // Any day stands for its whole week: Thursday 7 March gives the label from Monday the 4th to
    // Sunday the 10th.
    EXPECT_EQ(formatWeekLabel(monday.addDays(3), {}), QStringLiteral("Mar 04 2024 - Mar 10 2024"));
    EXPECT_EQ(formatTrackballValue(3.14159, false), QStringLiteral("3.14"));
    EXPECT_EQ(formatTrackballValue(72, true), QStringLiteral("72"));
    EXPECT_EQ(formatTrackballValue(kNoValue, false), QStringLiteral("N/A"));
    // The interval is a number of days in whole weeks and widens with the span: 61 days keep one
    // week, 122 days take two, and 183 days go straight to four.
    EXPECT_EQ(calculateWeekInterval(monday, monday.addDays(61)), 7);
    EXPECT_EQ(calculateWeekInterval(monday, monday.addDays(122)), 14);
    EXPECT_EQ(calculateWeekInterval(monday, monday.addDays(183)), 28);
}

TEST(GraphModel, TrackballLabelGroupsTheSeriesAtOneDate)
{
    std::vector<ChartSeries> series{
        ChartSeries::ofKind(ChartSeriesKind::Line, "a.b.c", QColor(0xFF5B8FF9)),
        ChartSeries::ofKind(ChartSeriesKind::Column, "a.b.d", QColor(0xFFF44336)),
        ChartSeries::ofKind(ChartSeriesKind::RangeArea, "x.min <-> x.max", QColor())};
    const QDateTime day(QDate(2024, 3, 4), QTime(0, 0));
    TrackballInfo info;
    // The trackball's x on a date axis is milliseconds since the epoch held as a double, and the
    // header turns it back into a date.
    info.x = double(day.toMSecsSinceEpoch());
    // Each point gives the series index, the point index, x and y, then high and low for a range.
    // Series 0 has the value 72, series 1 a zero, series 2 no y but a range of 50 to 70, and index
    // 7 lies outside the three series.
    info.points = {TrackballPoint{0, 0, info.x, 72}, TrackballPoint{1, 0, info.x, 0},
                   TrackballPoint{2, 0, info.x, kNoValue, 70, 50}, TrackballPoint{7, 0, info.x, 1}};
    const TrackballLabel label =
        getLabelForTrackball(info, series, {}, GraphXAxisType::Date, false, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(label.header, QStringLiteral("04.03.2024"));
    ASSERT_EQ(label.rows.size(), 2u); // the zero column and the unknown series are left out
    EXPECT_EQ(label.rows[0].name, QStringLiteral("a.b.c"));
    EXPECT_EQ(label.rows[0].icon, getIconForSeries(ChartSeriesKind::Line));
    // The range series was made with an invalid QColor, so its icon falls back to an opaque grey.
    EXPECT_EQ(label.rows[1].iconColor.rgba(), 0xFF9E9E9Eu);
    EXPECT_FALSE(label.rows[1].value.isEmpty());
    EXPECT_FALSE(label.rows[1].secondValue.isEmpty());
    // On a category axis x is an index into the category names, so 1 picks "q". With no points at
    // all the header is still filled.
    const TrackballLabel category =
        getLabelForTrackball(TrackballInfo{1, {}}, series, {"p", "q"}, GraphXAxisType::Category, false, {});
    EXPECT_EQ(category.header, QStringLiteral("q"));
}

// One series at one position of the grouped label: whether it gets a row, and with which icon.
struct GroupedRowCase {
    const char *name;
    ChartSeriesKind kind;
    TrackballPoint point;
    bool hasRow;
    bool filledCircle; // the row's icon is the filled circle (no glyph)
};
class GroupedTrackballRow : public ::testing::TestWithParam<GroupedRowCase> {};

// Runs the grouped label with a single series, so the number of rows tells directly whether that
// point was kept.
TEST_P(GroupedTrackballRow, ShowsTheSeriesWhenItHasAValueThere)
{
    const GroupedRowCase &c = GetParam();
    const std::vector<ChartSeries> series{ChartSeries::ofKind(c.kind, "x.a <-> x.b", QColor(0xFF5B8FF9))};
    TrackballInfo info;
    info.x = double(QDateTime(QDate(2024, 3, 4), QTime(0, 0)).toMSecsSinceEpoch());
    // The case's point has x 0 while info.x is a real date; the row appears all the same, so rows
    // follow from the points listed and not from comparing their x with the trackball's.
    info.points = {c.point};
    const TrackballLabel label = getLabelForTrackball(info, series, {}, GraphXAxisType::Date, false, {});
    ASSERT_EQ(label.rows.size(), c.hasRow ? 1u : 0u);
    if (c.hasRow) {
        // A null icon means the filled circle, so the same check covers both outcomes: scatter has
        // no glyph, line and range have one.
        EXPECT_EQ(label.rows[0].icon.isNull(), c.filledCircle);
        EXPECT_EQ(label.rows[0].iconColor.rgba(), 0xFF5B8FF9u);
        EXPECT_FALSE(label.rows[0].value.isEmpty());
    }
}

// The point's fields are series, point, x, y, high and low. For a range the high decides: 70 gives
// a row, while a high of 0, or a missing high beside a low of 50, gives none.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GroupedTrackballRow,
    ::testing::Values(
        GroupedRowCase{"scatter", ChartSeriesKind::Scatter, {0, 0, 0, 5}, true, true},
        GroupedRowCase{"scatter_zero", ChartSeriesKind::Scatter, {0, 0, 0, 0}, false, false},
        GroupedRowCase{"line", ChartSeriesKind::Line, {0, 0, 0, 5}, true, false},
        GroupedRowCase{"range", ChartSeriesKind::RangeArea, {0, 0, 0, kNoValue, 70, 50}, true, false},
        GroupedRowCase{
            "range_zero_high", ChartSeriesKind::RangeArea, {0, 0, 0, kNoValue, 0, 0}, false, false},
        GroupedRowCase{
            "range_no_high", ChartSeriesKind::RangeArea, {0, 0, 0, kNoValue, kNoValue, 50}, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The floating label's value text of one series' point: a count (a series of whole numbers)
// stays whole, any other value shows two decimals, and a share of a 100% graph is a quotient and
// always shows two decimals.
struct FloatingValueCase {
    const char *name;
    ChartSeriesKind kind;
    double y;
    const char *text;
    // Says that the series holds whole numbers, not that this value is one: line_fraction keeps it
    // true and its 3.14159 still prints as "3.14".
    bool wholeNumbers = true;
};
class FloatingTrackballValue : public ::testing::TestWithParam<FloatingValueCase> {};

// The floating label has a row for its one point even where the value is 0, as the two no_share
// cases need; the grouped label leaves out a zero column.
TEST_P(FloatingTrackballValue, FormatsTheValueOfItsKind)
{
    const FloatingValueCase &c = GetParam();
    ChartSeries series = ChartSeries::ofKind(c.kind, "a.b.c.sum", QColor(0xFF5B8FF9));
    series.wholeNumbers = c.wholeNumbers;
    const double x = double(QDateTime(QDate(2024, 3, 4), QTime(0, 0)).toMSecsSinceEpoch());
    const TrackballLabel label =
        getLabelForFloatingTrackball({0, 0, x, c.y}, series, {}, GraphXAxisType::Date, false, {});
    ASSERT_EQ(label.rows.size(), 1u);
    EXPECT_EQ(label.rows[0].value, QString::fromLatin1(c.text));
}

// Two pairs show the rule. A stacked column of 40 prints "40" or "40.00" depending on wholeNumbers
// alone. A share of 1 prints "1.00" although wholeNumbers is true, because the 100% kinds ignore
// that flag.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FloatingTrackballValue,
    ::testing::Values(
        FloatingValueCase{"line_whole", ChartSeriesKind::Line, 72, "72"},
        FloatingValueCase{"line_fraction", ChartSeriesKind::Line, 3.14159, "3.14"},
        FloatingValueCase{"stacked_column_whole", ChartSeriesKind::StackedColumn, 40, "40"},
        FloatingValueCase{"stacked_column_whole_real", ChartSeriesKind::StackedColumn, 40, "40.00", false},
        FloatingValueCase{"column100_whole_share", ChartSeriesKind::StackedColumn100, 1, "1.00"},
        FloatingValueCase{"column100_no_share", ChartSeriesKind::StackedColumn100, 0, "0.00"},
        FloatingValueCase{"column100_share", ChartSeriesKind::StackedColumn100, 0.25, "0.25"},
        FloatingValueCase{"area100_whole_share", ChartSeriesKind::StackedArea100, 1, "1.00"},
        FloatingValueCase{"area100_no_share", ChartSeriesKind::StackedArea100, 0, "0.00"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GraphModel, RangeGraphsDrawAsBasicWithTheirSeriesNamed)
{
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::Range;
    ZavorizVariable range = var("x.sleep.hr", CalculationType::Average);
    range.type = GraphType::Range;
    ZavorizVariable a = var("x.sleep.hr_max", CalculationType::Max);
    a.name = "A";
    a.position = 0;
    ZavorizVariable b = var("x.sleep.hr_min", CalculationType::Min);
    b.name = "B";
    b.position = 1;
    // The range variables are listed low first, against their positions, so the result cannot
    // simply follow the list order. Position 0 and the type Max both mark A as the high one.
    range.rangeVariables = {b, a};
    ZavorizVariableWithData record;
    record.variable = range;
    // The cells follow the same reversed order: cell 0 holds the low value 50 and cell 1 the high
    // value 70. The point's high must come out as 70, found by key rather than by cell number.
    record.seriesData = dateRows(range, {valueKey(b), valueKey(a)});
    record.seriesData.append(QDateTime(QDate(2024, 3, 1), QTime()), Value());
    record.seriesData.setRange(0, 0, 50);
    record.seriesData.setRange(0, 1, 70);
    in.variablesWithData = {record};
    const GraphBuild build = buildGraph(in);
    ASSERT_FALSE(build.chart.series.empty());
    EXPECT_EQ(build.chart.series[0].kind, ChartSeriesKind::RangeArea);
    EXPECT_EQ(build.chart.series[0].name, QStringLiteral("B.min <-> A.max"));
    EXPECT_EQ(build.chart.series[0].points[0].high, 70);
    // The pair forms one legend entry with two blocks, one for each of its metrics.
    ASSERT_EQ(build.legend.size(), 1u);
    EXPECT_EQ(build.legend[0].blocks.size(), 2u);
}

// A range metric without its two metrics asks for them over the chart, also where it has no data
// of its own (no metric chosen yet) beside a metric that has.
TEST(GraphModel, ARangeVariableWithoutRangeVariablesAsksForThemWithOrWithoutData)
{
    for (bool withRecord : {true, false}) {
        GraphInputs in;
        ZavorizVariable range =
            var(withRecord ? QStringLiteral("x.sleep.hr") : QString(), CalculationType::Average);
        // Without a chosen metric var() leaves both key and variable empty, so the range variable
        // gets a key of its own to stay distinct in the configuration.
        range.key = QStringLiteral("r");
        range.type = GraphType::Range;
        const ZavorizVariable line = var("x.training.distance");
        in.configuration.variables = {range, line};
        // The second variable has real data in both rounds, so the hint is shown beside a drawn
        // series and not because the graph is empty.
        ZavorizVariableWithData drawn;
        drawn.variable = line;
        drawn.seriesData = dateRows(line);
        drawn.seriesData.append(QDateTime(QDate(2024, 3, 1), QTime()), Value(5.0));
        ZavorizVariableWithData own;
        own.variable = range;
        // This record exists but has no rows, which is the other way for the range variable to
        // lack data.
        own.seriesData = dateRows(range);
        if (withRecord)
            in.variablesWithData = {own, drawn};
        else
            in.variablesWithData = {drawn};
        EXPECT_EQ(buildGraph(in).hint, QStringLiteral("Select range metrics")) << withRecord;
    }
}

// A range variable needs two range variables: with one it draws an invisible placeholder named
// as invalid, and the graph still builds.
TEST(GraphModel, ARangeVariableWithOneRangeVariableIsAnInvisiblePlaceholder)
{
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::Range;
    ZavorizVariable range = var("x.sleep.hr", CalculationType::Average);
    range.type = GraphType::Range;
    range.name = "Heart rate";
    // Only the high metric is given. Its value 70 is present in the rows below, yet the
    // placeholder must not show it.
    range.rangeVariables = {var("x.sleep.hr_max", CalculationType::Max)};
    ZavorizVariableWithData record;
    record.variable = range;
    record.seriesData = dateRows(range, {valueKey(range.rangeVariables.front())});
    record.seriesData.append(QDateTime(QDate(2024, 3, 1), QTime()), Value());
    record.seriesData.setRange(0, 0, 70);
    in.variablesWithData = {record};
    const GraphBuild build = buildGraph(in);
    ASSERT_FALSE(build.chart.series.empty());
    const ChartSeries &placeholder = build.chart.series[0];
    EXPECT_EQ(placeholder.name, QStringLiteral("Heart rate (invalid)"));
    EXPECT_EQ(placeholder.opacity, 0);
    EXPECT_EQ(placeholder.kind, ChartSeriesKind::Line);
    // The placeholder keeps one point for the one row, but without a value, so nothing is plotted
    // even apart from its opacity of 0.
    ASSERT_EQ(placeholder.points.size(), 1u);
    EXPECT_FALSE(hasValue(placeholder.points[0].y));
}

// A variable of the configuration without a record draws nothing and says so in the log; the
// others still draw.
TEST(GraphModel, AConfiguredVariableWithoutDataIsSkippedWithALogLine)
{
    // Created before buildGraph runs, so that the lines logged while building are captured.
    testing::LogCapture log;
    GraphInputs in;
    const ZavorizVariable distance = var("g.training.distance"), calories = var("g.training.calories");
    in.configuration.variables = {distance, calories};
    ZavorizVariableWithData record;
    record.variable = distance;
    record.seriesData = dateRows(distance);
    record.seriesData.append(QDateTime(QDate(2024, 3, 1), QTime()), 12);
    in.variablesWithData = {record};
    const GraphBuild build = buildGraph(in);
    ASSERT_EQ(build.chart.series.size(), 1u);
    // The skipped variable leaves no entry here: the list holds just series 0, which belongs to
    // distance.
    EXPECT_EQ(build.variableSeries, std::vector<int>{0});
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Skipping variable g.training.calories - no data available for key g.training.calories")));
    // Guards against a skip line for the variable that does have data.
    EXPECT_FALSE(log.contains(QStringLiteral("Skipping variable g.training.distance")));
}

// Variables of one joint query share its rows; a stacked column counts each row once, while two
// separate rows of the same day both count.
TEST(GraphModel, StackedColumnsCountARowSharedByVariablesOnce)
{
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::StackedBar;
    in.configuration.xAxisType = GraphXAxisType::Date;
    const ZavorizVariable distance = var("g.training.distance"), calories = var("g.training.calories");
    const QDateTime day(QDate(2024, 3, 1), QTime(8, 0));
    // This row carries both metrics, as a joint query returns it, and goes into both records
    // below.
    const Value shared =
        Value::map({{"date", day}, {"g.training.distance", 10}, {"g.training.calories", 20}});
    const Value second =
        Value::map({{"date", day.addDays(1)}, {"g.training.distance", 4}, {"g.training.calories", 6}});
    // Copying a Value keeps it the same row for the count, whereas building a new ValueMap from
    // its contents makes a separate one. The test rests on that difference, since all three have
    // equal contents.
    const Value sameContents = second;
    const Value copy = Value(ValueMap(second.asMap())); // a separate row, equal to the other
    ZavorizVariableWithData a, b;
    a.variable = distance;
    // On day two second and copy both count, while sameContents in the other record is second
    // again. That gives 4 + 4 = 8 for distance and 6 + 6 = 12 for calories, although the calories
    // record lists only one such row. Counting the repeat as well would give 12 and 18. On day one
    // the shared row counts once: 10 and 20.
    a.rawData = {shared, second, copy};
    b.variable = calories;
    b.rawData = {shared, sameContents};
    in.variablesWithData = {a, b};
    const GraphBuild build = buildStackedGraph(in, SeriesType::StackedColumn);
    ASSERT_EQ(build.chart.series.size(), 2u);
    ASSERT_EQ(build.chart.series[0].points.size(), 2u);
    ASSERT_EQ(build.chart.series[1].points.size(), 2u);
    EXPECT_EQ(build.chart.series[0].points[0].y, 10);
    EXPECT_EQ(build.chart.series[1].points[0].y, 20);
    EXPECT_EQ(build.chart.series[0].points[1].y, 8);
    EXPECT_EQ(build.chart.series[1].points[1].y, 12);
}

// A stacked column's floating label prints a count (a sum of whole numbers) whole, and an
// average with two decimals on every day, also on a day whose average happens to be whole.
TEST(GraphModel, StackedColumnLabelsKeepCountsWholeAndAveragesDecimal)
{
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::StackedBar;
    in.configuration.xAxisType = GraphXAxisType::Date;
    const ZavorizVariable steps = var("g.activity.steps"),
                          pace = var("g.activity.pace", CalculationType::Average);
    const QDateTime day(QDate(2024, 3, 1), QTime(8, 0));
    ZavorizVariableWithData a, b;
    a.variable = steps;
    b.variable = pace;
    // Both metrics get the same integers: 2 and 4 on the first day, 2 and 3 on the second. The
    // sums are 6 and 5, the averages 3 and 2.5, so only the calculation type can explain the
    // different texts.
    for (const auto &[offset, value] : std::vector<std::pair<int, int>>{{0, 2}, {0, 4}, {1, 2}, {1, 3}}) {
        a.rawData.push_back(Value::map({{"date", day.addDays(offset)}, {"g.activity.steps", value}}));
        b.rawData.push_back(Value::map({{"date", day.addDays(offset)}, {"g.activity.pace", value}}));
    }
    in.variablesWithData = {a, b};
    const GraphBuild build = buildStackedGraph(in, SeriesType::StackedColumn);
    ASSERT_EQ(build.chart.series.size(), 2u);
    ASSERT_TRUE(build.chart.trackball.pointLabelBuilder);
    // Feeds a built point's own x and y back into the chart's label builder, as the floating label
    // would. An empty label gives an empty text, so the comparison fails instead of reading a
    // missing row; a wrong point index throws through at().
    auto text = [&](int series, int point) {
        const ChartPoint &p = build.chart.series[size_t(series)].points.at(size_t(point));
        const TrackballLabel label = build.chart.trackball.pointLabelBuilder({series, point, p.x, p.y});
        return label.rows.empty() ? QString() : label.rows[0].value;
    };
    EXPECT_EQ(text(0, 0), QStringLiteral("6"));
    EXPECT_EQ(text(0, 1), QStringLiteral("5"));
    // The average is exactly 3 and its inputs were integers, but it still shows decimals, so the
    // format does not change from day to day.
    EXPECT_EQ(text(1, 0), QStringLiteral("3.00"));
    EXPECT_EQ(text(1, 1), QStringLiteral("2.50"));
}

// The 100% stacked column's legend rows: daily totals of the rows that carry the variable, in
// day order, the undated rows as one day at the moment of building.
TEST(GraphModel, HundredPercentColumnsTotalEachVariablePerDay)
{
    // The type is Average on purpose: the totals below must still be sums.
    const ZavorizVariable a = var("p.q.a", CalculationType::Average);
    // Passed in as the moment of building, so the result does not depend on the clock. It lies
    // after all dated rows, which puts the undated row last.
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0));
    // By day this gives 4 + 0 = 4 on 6 January, 3 + 5 = 8 on the 7th, and 2 for the undated row.
    // The 8th gets no entry, because its only row lacks the variable.
    const ValueList rows{
        Value::map({{"date", QDateTime(QDate(2025, 1, 7), QTime(9, 0))}, {"p.q.a", 3}}),
        Value::map({{"date", QDateTime(QDate(2025, 1, 6), QTime(7, 0))}, {"p.q.a", 4}}),
        Value::map({{"date", QDateTime(QDate(2025, 1, 7), QTime(18, 0))}, {"p.q.a", 5}}),
        Value::map({{"date", QDateTime(QDate(2025, 1, 8), QTime(8, 0))}, {"p.q.b", 1}}), // lacks a
        Value::map({{"p.q.a", 2}}),                                                      // no date
        Value::map({{"date", QDateTime(QDate(2025, 1, 6), QTime(20, 0))}, {"p.q.a", "x"}}),
    };
    const LegendSeriesData legend = dailyTotalsByVariable(rows, {a}, now);
    ASSERT_EQ(legend.size(), 1u);
    const ValueList &days = legend[0].second;
    ASSERT_EQ(days.size(), 3u);
    // The order of the keys is part of the check, not just their presence.
    EXPECT_EQ(days[0].asMap().keys(), (std::vector<QString>{"date", "p.q.a.sum", "p.q.a", "variable"}));
    EXPECT_EQ(days[0]["date"].toDateTime(), QDateTime(QDate(2025, 1, 6), QTime(0, 0)));
    EXPECT_EQ(days[0]["p.q.a.sum"].toDouble(), 4); // a text counts 0
    EXPECT_EQ(days[1]["date"].toDateTime(), QDateTime(QDate(2025, 1, 7), QTime(0, 0)));
    EXPECT_EQ(days[1]["p.q.a.sum"].toDouble(), 8);
    EXPECT_EQ(days[1]["p.q.a"].toDouble(), 8);
    EXPECT_EQ(days[1]["variable"], Value("p.q.a"));
    // The undated day keeps the time of now, 12:00, whereas dated days are cut to midnight.
    EXPECT_EQ(days[2]["date"].toDateTime(), now);
    EXPECT_EQ(days[2]["p.q.a.sum"].toDouble(), 2);
    // Without rows the variable still has its entry in the result, with an empty list of days.
    EXPECT_TRUE(dailyTotalsByVariable({}, {a}, now)[0].second.empty());
}

// The correlation of a 100% stacked column graph compares daily totals on every axis: three days
// of one week correlate, and two rows of one day count as their sum, not their average.
struct ColumnCorrelationCase {
    const char *name;
    GraphXAxisType axis;
    bool split;
    const char *coefficient;
};
class HundredPercentColumnCorrelation : public ::testing::TestWithParam<ColumnCorrelationCase> {};

// Daily totals of a are 1 + 3 = 4, 2 and 6, equal to b's 4, 2 and 6, so r is 1. Averaging the two
// rows of 6 January would give 2, 2 and 6 and an r of about 0.866. Grouping by the axis would
// merge the three days into one point on the week and month axes, which leaves nothing to
// correlate.
TEST_P(HundredPercentColumnCorrelation, OnDailyTotals)
{
    const ColumnCorrelationCase &c = GetParam();
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::StackedBar100;
    in.configuration.xAxisType = c.axis;
    in.configuration.showCorrelations = true;
    in.configuration.correlationMode = CorrelationMode::TwoMetric;
    in.configuration.selectedCorrelationMetrics = {"p.q.a", "p.q.b"};
    if (c.split)
        in.configuration.stackedColumn = QStringLiteral("p.q.sport");
    const ZavorizVariable a = var("p.q.a", CalculationType::Average),
                          b = var("p.q.b", CalculationType::Average);
    // Makes a row with a single metric, dated in January 2025. The sport alternates with the day,
    // "run" on odd days and "ride" on even ones, so a split graph spreads the three days over two
    // groups and the totals must still match up.
    auto on = [](int day, int hour, const char *key, double value) {
        return Value::map({{"date", QDateTime(QDate(2025, 1, day), QTime(hour, 0))},
                           {key, value},
                           {"p.q.sport", day % 2 ? "run" : "ride"}});
    };
    ZavorizVariableWithData ra, rb;
    ra.variable = a;
    ra.rawData = {on(6, 8, "p.q.a", 1), on(6, 18, "p.q.a", 3), on(7, 8, "p.q.a", 2), on(8, 8, "p.q.a", 6)};
    rb.variable = b;
    rb.rawData = {on(6, 9, "p.q.b", 4), on(7, 9, "p.q.b", 2), on(8, 9, "p.q.b", 6)};
    in.variablesWithData = {ra, rb};
    const GraphBuild build = buildStackedGraph(in, SeriesType::StackedColumn100);
    EXPECT_EQ(build.correlation.coefficient, QString::fromLatin1(c.coefficient));
}

INSTANTIATE_TEST_SUITE_P(
    Axes, HundredPercentColumnCorrelation,
    ::testing::Values(ColumnCorrelationCase{"days", GraphXAxisType::Date, false, "r = 1.000"},
                      ColumnCorrelationCase{"weeks", GraphXAxisType::Week, false, "r = 1.000"},
                      ColumnCorrelationCase{"months", GraphXAxisType::Month, false, "r = 1.000"},
                      ColumnCorrelationCase{"days_split", GraphXAxisType::Date, true, "r = 1.000"},
                      ColumnCorrelationCase{"weeks_split", GraphXAxisType::Week, true, "r = 1.000"}),
    [](const auto &info) { return std::string(info.param.name); });

// The 100% stacked area gives up its x axis below 150 of height and its y axes below 200 of
// width; the 100% columns keep theirs.
struct AreaRoomCase {
    const char *name;
    SeriesType type;
    QSizeF size;
    // Whether the x axis is expected to be visible; y stands for both y axes at once.
    bool x;
    bool y;
};
class StackedAxesInTheRoom : public ::testing::TestWithParam<AreaRoomCase> {};

TEST_P(StackedAxesInTheRoom, ShowWhereTheyFit)
{
    const AreaRoomCase &c = GetParam();
    GraphInputs in;
    in.chartSize = c.size;
    ZavorizVariable a = var("p.q.a"), b = var("p.q.b");
    // Puts the second variable on the right, so the chart has three axes and the width rule is
    // checked on two y axes.
    b.yAxisSide = YAxisSide::Right;
    ZavorizVariableWithData ra, rb;
    ra.variable = a;
    // The two rows differ by an hour but share the day, and so meet at one x position. The sides
    // do not split the total either: 2 / (2 + 6) = 0.25 and 6 / 8 = 0.75.
    ra.rawData = {Value::map({{"date", QDateTime(QDate(2025, 1, 6), QTime(8, 0))}, {"p.q.a", 2}})};
    rb.variable = b;
    rb.rawData = {Value::map({{"date", QDateTime(QDate(2025, 1, 6), QTime(9, 0))}, {"p.q.b", 6}})};
    in.variablesWithData = {ra, rb};
    const GraphBuild build = buildStackedGraph(in, c.type);
    ASSERT_EQ(build.chart.axes.size(), 3u);
    // Hidden axes stay in the list with visible set to false, which is why the count above is
    // three for each size.
    for (const ChartAxis &axis : build.chart.axes)
        EXPECT_EQ(axis.visible, axis.name == QLatin1String(kPrimaryXAxis) ? c.x : c.y)
            << axis.name.toStdString();
    // 2 and 6 at one x position: a quarter and three quarters.
    ASSERT_EQ(build.chart.series.size(), 2u);
    EXPECT_DOUBLE_EQ(build.chart.series[0].points[0].y, 0.25);
    EXPECT_DOUBLE_EQ(build.chart.series[1].points[0].y, 0.75);
}

// The thresholds belong to the visible side: 200 by 150 shows everything, while a width of 199
// hides the y axes. Width and height act separately, as the wide_low and narrow_high cases show.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StackedAxesInTheRoom,
    ::testing::Values(AreaRoomCase{"small_area", SeriesType::StackedArea100, {180, 140}, false, false},
                      AreaRoomCase{
                          "area_at_the_thresholds", SeriesType::StackedArea100, {200, 150}, true, true},
                      AreaRoomCase{"wide_low_area", SeriesType::StackedArea100, {300, 120}, false, true},
                      AreaRoomCase{"narrow_high_area", SeriesType::StackedArea100, {199, 400}, true, false},
                      AreaRoomCase{"small_columns", SeriesType::StackedColumn100, {180, 140}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The correlation display's messages and the rows it compares.
TEST(GraphModel, CorrelationDisplayEdges)
{
    ZavorizVariable a = var("p.q.a"), b = var("p.q.b"), c = var("p.q.c");
    a.name = QStringLiteral("Load");
    b.name = QStringLiteral("Load"); // the same display name: counts once
    // The values would correlate perfectly, so the message can only come from the shared display
    // name.
    const LegendSeriesData same{{a, valueRows(a, {1, 2, 3})}, {b, valueRows(b, {2, 4, 6})}};
    EXPECT_EQ(buildCorrelationDisplay(same, CorrelationMode::Heatmap, {}).message,
              QStringLiteral("Need at least 2 metrics for correlation analysis"));
    EXPECT_EQ(buildCorrelationDisplay(same, CorrelationMode::TwoMetric, {}).message,
              QStringLiteral("Need at least 2 metrics for correlation analysis"));
    // Rows without an x key are compared index by index, in row order.
    const LegendSeriesData three{{a, valueRows(a, {1, 2, 3})}, {c, valueRows(c, {6, 4, 2})}};
    // The number of selected names is checked first; with three names the answer is about the
    // count, not about which of them exist.
    EXPECT_EQ(buildCorrelationDisplay(three, CorrelationMode::TwoMetric, {"Load", "p.q.c", "p.q.a"}).message,
              QStringLiteral("Select exactly 2 metrics for correlation"));
    // Two names pass the count, but p.q.b is not among the data.
    EXPECT_EQ(buildCorrelationDisplay(three, CorrelationMode::TwoMetric, {"Load", "p.q.b"}).message,
              QStringLiteral("Selected metrics not available in current data"));
    // Metrics are selected by display name: "Load" for a, and the variable itself for c, which has
    // no name set.
    const CorrelationDisplay pair =
        buildCorrelationDisplay(three, CorrelationMode::TwoMetric, {"Load", "p.q.c"});
    EXPECT_EQ(pair.title, QStringLiteral("Correlation Analysis"));
    EXPECT_EQ(pair.pairText, QStringLiteral("Load ↔ p.q.c: "));
    EXPECT_EQ(pair.coefficient, QStringLiteral("r = -1.000"));
    EXPECT_EQ(pair.words, QStringLiteral(" (Very strong negative)"));
    EXPECT_EQ(buildCorrelationDisplay(three, CorrelationMode::None, {}).kind, CorrelationDisplay::Kind::None);
    // The heatmap: the diagonal 1.000 in bold on the darkest green; 0.5 is not bold.
    const CorrelationDisplay heatmap = buildCorrelationDisplay(three, CorrelationMode::Heatmap, {});
    EXPECT_EQ(heatmap.title, QStringLiteral("Correlation"));
    ASSERT_EQ(heatmap.heatmap.texts.size(), 2u);
    EXPECT_EQ(heatmap.heatmap.texts[0][0], QStringLiteral("1.000"));
    EXPECT_TRUE(heatmap.heatmap.bold[0][0]);
    // Compares rgb() only, so the opacity of the cell plays no part.
    EXPECT_EQ(heatmap.heatmap.colors[0][0].rgb(), QColor::fromRgba(0xFF388E3C).rgb());
    EXPECT_EQ(heatmap.heatmap.texts[0][1], QStringLiteral("-1.000"));
    // The deviations are -1.5, -0.5, 0.5, 1.5 and -1, 1, -1, 1. Their products sum to 2 and the
    // squares to 5 and 4, so r = 2 / √20, about 0.447.
    const LegendSeriesData half{{a, valueRows(a, {1, 2, 3, 4})}, {c, valueRows(c, {1, 3, 1, 3})}};
    const CorrelationDisplay weak = buildCorrelationDisplay(half, CorrelationMode::Heatmap, {});
    EXPECT_EQ(weak.heatmap.texts[0][1], QStringLiteral("0.447"));
    EXPECT_FALSE(weak.heatmap.bold[0][1]);
}

TEST(GraphModel, ScatterNeedsTwoVariables)
{
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::Scatter;
    ZavorizVariableWithData one;
    // With a single record buildGraph answers with a message in place of a comparison, as a
    // scatter graph takes one variable for each axis.
    one.variable = var("a.b.c");
    one.rawData = {Value::map({{"date", 1}, {"a.b.c", 2}})};
    in.variablesWithData = {one};
    EXPECT_EQ(buildGraph(in).message, QStringLiteral("Please select two variables to compare"));
}

TEST(GraphModel, CorrelationPanelTexts)
{
    ZavorizVariable a = var("p.q.a"), b = var("p.q.b");
    // Without display names the metrics are selected by their variables. The second list is twice
    // the first, so r is exactly 1 and falls under the strongest wording.
    const LegendSeriesData rows{
        {a, valueRows(a, {1, 2, 3})},
        {b,
         {Value::map({{"p.q.b.sum", 2}}), Value::map({{"p.q.b.sum", 4}}), Value::map({{"p.q.b.sum", 6}})}}};
    const CorrelationDisplay display =
        buildCorrelationDisplay(rows, CorrelationMode::TwoMetric, {"p.q.a", "p.q.b"});
    EXPECT_EQ(display.coefficient, QStringLiteral("r = 1.000"));
    EXPECT_EQ(display.words, QStringLiteral(" (Very strong positive)"));
    EXPECT_EQ(buildCorrelationDisplay(rows, CorrelationMode::TwoMetric, {"p.q.a"}).message,
              QStringLiteral("Select exactly 2 metrics for correlation"));
    const LegendSeriesData twoPairs{{a, valueRows(a, {1, 2})}, {b, valueRows(a, {2, 4})}};
    EXPECT_EQ(buildCorrelationDisplay(twoPairs, CorrelationMode::TwoMetric, {"p.q.a", "p.q.b"}).coefficient,
              QStringLiteral("r = N/A"));
}

} // namespace
} // namespace zavoriz
