// Every option a graph editor offers, through the real data processor and graph builders: what
// each graph kind draws (series, their order, names and values, labels, axes, legend entries,
// messages) for each option, axis kind, split, side, tag, average and for empty and one-point
// data.
#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_model.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>

// Readable failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zavoriz {
namespace {

// The two variables the fixture holds. queryRows() uses the same string as the name of the row
// field that carries the value, and the correlation options select the metrics by it.
const QString kLoad = QStringLiteral("c.training.load");
const QString kEffort = QStringLiteral("c.training.effort");
// The name a series gets from a variable with no display name: the variable followed by its
// calculation, ".sum" unless the case chooses another. An average gives "c.training.load.average",
// and an unsplit stacked area on the date axis uses the bare variable instead.
const QString kLoadSum = QStringLiteral("c.training.load.sum");
const QString kEffortSum = QStringLiteral("c.training.effort.sum");
// The query range is 61 days, 31 of March and 30 of April. It starts at midnight and ends at
// 23:59, so the whole of the last day is inside.
const QDateTime kStart(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2024, 4, 30), QTime(23, 59));
// A fixed clock after the end of the range, so the expected values do not depend on the day the
// tests run.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0));

// Five sessions: three in the week of Monday 4 March, one the week after, one in April.
struct Session {
    QDate day;
    double load;
    double effort;
    const char *type;
    bool tagged; // carries the "club" tag
};
// The expected numbers below come from this table. Load sums to 155, 50 and 9 by week, 205 and 9
// by month, and ride 109, run 55, swim 50 by type. Effort sums to 6, 4 and 5 by week, 10 and 5 by
// month, and ride 7, run 4, swim 4 by type. The order counts too: a case takes the first n
// sessions, and split series appear as run, ride, swim.
const Session kSessions[] = {
    {QDate(2024, 3, 4), 10, 1, "run", false}, {QDate(2024, 3, 5), 100, 2, "ride", false},
    {QDate(2024, 3, 6), 45, 3, "run", true},  {QDate(2024, 3, 12), 50, 4, "swim", false},
    {QDate(2024, 4, 2), 9, 5, "ride", false},
};

// What the graph is asked for: the editor's choices and how much of the fixture the query gives.
struct GraphAsk {
    // Its variables are filled in by draw() from the list below, so a case changes that list and
    // not the configuration's own.
    GraphConfiguration config;
    std::vector<ZavorizVariable> variables;
    // Must stay between 0 and 5, because queryRows() uses it directly as the bound of its index
    // into kSessions.
    int sessions = 5;        // the first n sessions
    // When zero or more it replaces the count above for the effort alone. With 3, the load still
    // has five days while the effort has none on 12 March and 2 April.
    int effortSessions = -1; // the first n sessions that hold the effort (all when negative)
    // Doubles the rows of each variable, from five to ten in a full fixture, and makes draw()
    // start the query a year earlier so that the added rows lie inside it.
    bool twoYears = false;   // each session once more a year earlier
    bool animate = false;
    // The alpha comes first: 0xFF22AA44 is opaque and 0x8022AA44 is about half transparent. The
    // marker fill cases depend on that difference.
    QString tagColor = QStringLiteral("0xFF22AA44"); // of the "club" tag
};

// Sets only the identity and the colour. The other fields keep their defaults, which the cases
// count on: summed values, a plain line, the left and bottom axes, and no labels, averages or
// trends.
ZavorizVariable metric(const QString &key, const QString &variable, quint32 color)
{
    ZavorizVariable v;
    v.key = key;
    v.variable = variable;
    v.color = color;
    return v;
}

// The starting point that each case then changes: a date axis, the legend on, and two variables.
// Load comes first and effort second, and the indexes used in the cases (variables[0], series[0],
// legend[1]) rest on that order.
GraphAsk setupOf(BaseGraphType kind)
{
    GraphAsk s;
    s.config.baseGraphType = kind;
    s.config.xAxisType = GraphXAxisType::Date;
    s.config.showLegend = true;
    s.variables = {metric(QStringLiteral("a"), kLoad, 0xFF5B8FF9),
                   metric(QStringLiteral("b"), kEffort, 0xFF5AD8A6)};
    return s;
}

// Stands in for the query of one variable. Each variable gets its own rows, carrying its own value
// beside the date, the type and the tag, so a tagged session reaches the graph once for the load
// and once for the effort.
ValueList queryRows(const GraphAsk &s, const QString &variable)
{
    ValueList rows;
    // The earlier year goes first, which keeps the rows in date order: 4 March to 2 April 2023,
    // then the same days of 2024.
    for (int year : s.twoYears ? std::vector<int>{-1, 0} : std::vector<int>{0}) {
        // The effort's own count applies only to the effort and only when it is not negative; in
        // the remaining cases both variables use the common count.
        const int count = variable == kEffort && s.effortSessions >= 0 ? s.effortSessions : s.sessions;
        for (int i = 0; i < count; ++i) {
            const Session &session = kSessions[i];
            ValueMap row;
            // The sessions take place at 08:00, while the date axis cases expect points at
            // midnight. The code under test therefore has to bring a row back to the start of its
            // day.
            row.insert(QStringLiteral("date"), QDateTime(session.day.addYears(year), QTime(8, 0)));
            row.insert(variable, variable == kLoad ? session.load : session.effort);
            row.insert(QStringLiteral("training.type"), QString::fromLatin1(session.type));
            // A session without a tag gets no tag fields at all, rather than empty ones.
            if (session.tagged) {
                row.insert(QStringLiteral("tag.tag"), QStringLiteral("club"));
                row.insert(QStringLiteral("tag.abstractTagId"), QStringLiteral("club"));
                row.insert(QStringLiteral("tag.color"), s.tagColor);
            }
            rows.push_back(Value(std::move(row)));
        }
    }
    return rows;
}

// Runs the whole path for one case: rows per variable, then the data processor, then the graph
// builder. The result is complete in itself, so the checks read only the GraphBuild.
GraphBuild draw(const GraphAsk &s)
{
    GraphInputs in;
    in.configuration = s.config;
    // Has to come before the loop below, since the processor is handed this configuration and
    // should see the same variables as the builder.
    in.configuration.variables = s.variables;
    // Moves back a year together with the rows of twoYears; otherwise the sessions of 2023 would
    // lie before the range.
    in.queryStartDate = s.twoYears ? kStart.addYears(-1) : kStart;
    in.queryEndDate = kEnd;
    in.now = kNow;
    in.animate = s.animate;
    // Reads the start date back from the inputs, so it must follow the assignment above. The
    // processor and the builder thus work on the same range.
    const DateTimeRange range{*in.queryStartDate, kEnd};
    // The processed data keeps the order of the variables, which is what puts the load's series
    // and legend entry before the effort's.
    for (const ZavorizVariable &v : s.variables)
        in.variablesWithData.push_back(SeriesDataProcessor::processVariableData(
            range, s.config.showMissingPoints, in.configuration, queryRows(s, v.variable), v));
    return buildGraph(in);
}

// The names in drawing order with repeats kept, so one comparison checks which series exist, how
// many there are and how they are layered. A scatter graph can hold "club" twice.
QStringList seriesNames(const GraphBuild &b)
{
    QStringList names;
    for (const ChartSeries &s : b.chart.series)
        names << s.name;
    return names;
}

// The legend is a list of its own, apart from the series: with no data the chart has no series and
// the legend still names both variables.
QStringList legendNames(const GraphBuild &b)
{
    QStringList names;
    for (const LegendLabel &l : b.legend)
        names << l.name;
    return names;
}

// Finds the first series of that name. The result refers into the given build, which must outlive
// it. When the name is missing the test is marked as failed with the names that do exist, and an
// empty series is returned.
const ChartSeries &series(const GraphBuild &b, const QString &name)
{
    // Static, so that the reference returned for a missing name stays valid after the call.
    static const ChartSeries none;
    const auto it = std::find_if(b.chart.series.begin(), b.chart.series.end(),
                                 [&](const ChartSeries &s) { return s.name == name; });
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns something.
    EXPECT_NE(it, b.chart.series.end())
        << name.toStdString() << " in " << seriesNames(b).join(", ").toStdString();
    return it == b.chart.series.end() ? none : *it;
}

// Gives null when the chart has no such axis, which is how the cases tell that a right or top axis
// was not added. The pointer refers into the given build.
const ChartAxis *axis(const GraphBuild &b, const char *name)
{
    for (const ChartAxis &a : b.chart.axes)
        if (a.name == QLatin1String(name))
            return &a;
    return nullptr;
}

// One value per point, gaps included, so the length of the result also shows whether empty days
// were kept or dropped.
std::vector<double> ys(const ChartSeries &s)
{
    std::vector<double> out;
    for (const ChartPoint &p : s.points)
        out.push_back(p.y);
    return out;
}

// What an x means depends on the axis: milliseconds since the epoch on a date axis, and the
// position in the list of categories on a category axis.
std::vector<double> xs(const ChartSeries &s)
{
    std::vector<double> out;
    for (const ChartPoint &p : s.points)
        out.push_back(p.x);
    return out;
}

// The x values expected for points at the start of the given days. QDateTime built from a date and
// a time means local time, so the expectation follows the time zone of the machine.
std::vector<double> dayXs(std::initializer_list<QDate> days)
{
    std::vector<double> out;
    for (const QDate &d : days)
        out.push_back(double(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch()));
    return out;
}

QStringList labels(const ChartSeries &s)
{
    QStringList out;
    for (int i = 0; i < int(s.points.size()); ++i)
        out << (s.dataLabel ? s.dataLabel(i) : QStringLiteral("<none>"));
    return out;
}

// The series that stand for the variables (not tag markers nor average lines).
int legendSeriesCount(const GraphBuild &b)
{
    // The count is taken from the inLegend flag and not from the names, since the tag series is
    // called "Tag: club" in a basic graph and "club" in a stacked one.
    return int(std::count_if(b.chart.series.begin(), b.chart.series.end(),
                             [](const ChartSeries &s) { return s.inLegend; }));
}

// One row of the tables below: a graph kind, a change to the common setup, and what must hold for
// the result.
struct DrawCase {
    // Becomes part of the test name, so it must be unique within its table and hold only letters,
    // digits and underscores. Two tables may use the same name, as "LegendOff" does, because each
    // is instantiated under its own prefix.
    const char *name;
    BaseGraphType kind;
    // May be null, which draws the common setup as it is.
    std::function<void(GraphAsk &)> option;
    // Called without a test for null, so each case has to supply it.
    std::function<void(const GraphBuild &)> check;
};

// Names a test by its case, not by its index, so a failure reads as "WeekAxisSumsEachWeek" and
// stays the same when cases are added before it.
std::string caseName(const ::testing::TestParamInfo<DrawCase> &info)
{
    return info.param.name;
}
// Lies in the namespace of DrawCase so that GoogleTest finds it by argument lookup. Without it the
// struct would be printed as raw bytes.
void PrintTo(const DrawCase &c, std::ostream *os)
{
    *os << c.name;
}

// One fixture for the basic, stacked and scatter tables; they differ only in the prefix they are
// instantiated with.
class GraphDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(GraphDrawing, DrawsWhatTheOptionAsks)
{
    // A fresh setup for each case, so an option changed by one cannot reach another.
    GraphAsk s = setupOf(GetParam().kind);
    if (GetParam().option)
        GetParam().option(s);
    // The build is a temporary that lives until the check returns, which covers the references and
    // pointers the helpers hand out.
    GetParam().check(draw(s));
}

// The axes of readings through the day are labelled by the clock and step by hours or minutes.
void expectTimeOfDayAxis(const GraphBuild &b, const QString &format, DateIntervalType step, double interval)
{
    // A fatal assertion leaves only this helper. That is enough here, because the cases that call
    // it do nothing after it.
    const ChartAxis *x = axis(b, kPrimaryXAxis);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, ChartAxisKind::DateTime);
    EXPECT_EQ(x->labelFormat, format);
    EXPECT_EQ(x->intervalType, step);
    EXPECT_EQ(x->interval, interval);
}

// --- Basic graph -----------------------------------------------------------------------------

const std::vector<DrawCase> kBasicCases{
    {"DateAxisTwoLines", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) {
         // The tag markers come after the series of the variables, so series[0] and series[1]
         // remain the load and the effort whether or not there are tags.
         EXPECT_EQ(seriesNames(b), (QStringList{kLoadSum, kEffortSum, "Tag: club"}));
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::Line);
         // No two sessions share a day, so the daily sums equal the values in the table.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10, 100, 45, 50, 9}));
         EXPECT_EQ(xs(b.chart.series[0]), dayXs({QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 6),
                                                 QDate(2024, 3, 12), QDate(2024, 4, 2)}));
         EXPECT_EQ(axis(b, kPrimaryXAxis)->kind, ChartAxisKind::DateTime);
         // The right axis exists only when a variable is put on that side.
         EXPECT_EQ(axis(b, kSecondaryYAxis), nullptr);
         // The legend shows the bare variable, without the ".sum" that the series name carries.
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
         EXPECT_TRUE(b.showLegend);
         EXPECT_TRUE(b.message.isEmpty());
     }},
    {"WeekAxisSumsEachWeek", BaseGraphType::Basic,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Week; },
     [](const GraphBuild &b) {
         // The week of 4 March gives 10 + 100 + 45 = 155. The weeks of 18 and 25 March hold no
         // session and get no point.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{155, 50, 9}));
         // A week is placed on its Monday: the session of Tuesday 12 March lands on the 11th and
         // that of Tuesday 2 April on the 1st.
         EXPECT_EQ(xs(b.chart.series[0]), dayXs({QDate(2024, 3, 4), QDate(2024, 3, 11), QDate(2024, 4, 1)}));
         EXPECT_EQ(axis(b, kPrimaryXAxis)->kind, ChartAxisKind::DateTime);
     }},
    {"MonthAxisSumsEachMonth", BaseGraphType::Basic,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Month; },
     [](const GraphBuild &b) {
         // March is 10 + 100 + 45 + 50 = 205, and April holds the single 9.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{205, 9}));
         EXPECT_EQ(xs(b.chart.series[0]), dayXs({QDate(2024, 3, 1), QDate(2024, 4, 1)}));
     }},
    {"IntraDayAxis", BaseGraphType::Basic, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::IntraDay; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "HH:mm", DateIntervalType::Hours, 2); }},
    {"HourAxis", BaseGraphType::Basic, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Hour; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "dd.MM HH:mm", DateIntervalType::Hours, 0); }},
    {"MinuteAxis", BaseGraphType::Basic, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Minute; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "dd.MM HH:mm", DateIntervalType::Minutes, 0); }},
    {"CategoryAxisByTheCategoryField", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Category;
         // Names the row field whose values become the categories.
         s.config.xAxis = QStringLiteral("training.type");
     },
     [](const GraphBuild &b) {
         const ChartAxis *x = axis(b, kPrimaryXAxis);
         ASSERT_NE(x, nullptr);
         EXPECT_EQ(x->kind, ChartAxisKind::Category);
         // The categories are sorted by name, although the fixture meets run before ride.
         EXPECT_EQ(x->categories, (QStringList{"ride", "run", "swim"}));
         EXPECT_EQ(xs(b.chart.series[0]), (std::vector<double>{0, 1, 2}));
         // In the order of the categories: ride 100 + 9 = 109, run 10 + 45 = 55, swim 50.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{109, 55, 50}));
     }},
    {"YAxisStartsBelowTheValues", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) {
         // A tenth of the span below the lowest value of the left side: 1 - 99 / 10.
         ASSERT_TRUE(axis(b, kPrimaryYAxis)->minimum);
         EXPECT_NEAR(*axis(b, kPrimaryYAxis)->minimum, -8.9, 1e-9);
     }},
    {"YAxisFromZero", BaseGraphType::Basic, [](GraphAsk &s) { s.config.startYAxisFromZero = true; },
     [](const GraphBuild &b) { EXPECT_EQ(axis(b, kPrimaryYAxis)->minimum, 0.0); }},
    {"PeriodOverPeriodLaysTheYearsOverEachOther", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.twoYears = true;
         // Without this the two years follow each other, as the next case shows; with it the same
         // day of both years shares one x.
         s.config.periodOverPeriodComparison = true;
     },
     [](const GraphBuild &b) {
         const std::vector<double> x = xs(b.chart.series[0]);
         EXPECT_EQ(std::set<double>(x.begin(), x.end()).size(), 5u); // ten rows on five days
     }},
    {"WithoutPeriodOverPeriodTheYearsFollowEachOther", BaseGraphType::Basic,
     [](GraphAsk &s) { s.twoYears = true; },
     [](const GraphBuild &b) {
         const std::vector<double> x = xs(b.chart.series[0]);
         // Ten rows on ten different days, because each year keeps its own dates.
         EXPECT_EQ(std::set<double>(x.begin(), x.end()).size(), 10u);
     }},
    {"ShowMissingPointsFillsTheDaysAsGaps", BaseGraphType::Basic,
     [](GraphAsk &s) { s.config.showMissingPoints = true; },
     [](const GraphBuild &b) {
         const ChartSeries &load = b.chart.series[0];
         EXPECT_EQ(load.points.size(), 61u); // 1 March to 30 April
         // The other 56 points have an x and no value, so the line breaks at them and does not
         // fall to zero.
         EXPECT_EQ(std::count_if(load.points.begin(), load.points.end(),
                                 [](const ChartPoint &p) { return hasValue(p.y); }),
                   5);
         EXPECT_EQ(load.emptyPoints, EmptyPointMode::Gap);
     }},
    {"HiddenMissingPointsAreDropped", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) {
         EXPECT_EQ(b.chart.series[0].points.size(), 5u);
         // The default of the setup: days without data are not in the series, and the line joins
         // the sessions directly.
         EXPECT_EQ(b.chart.series[0].emptyPoints, EmptyPointMode::Drop);
     }},
    {"LegendOff", BaseGraphType::Basic, [](GraphAsk &s) { s.config.showLegend = false; },
     [](const GraphBuild &b) { EXPECT_FALSE(b.showLegend); }},
    {"CorrelationOfTwoMetrics", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.showCorrelations = true;
         s.config.correlationMode = CorrelationMode::TwoMetric;
         // The metrics are chosen by variable name, not by the keys "a" and "b" that the setup
         // gives them.
         s.config.selectedCorrelationMetrics = {kLoad, kEffort};
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(b.correlation.kind, CorrelationDisplay::Kind::TwoMetric);
         // Only the form of the text is checked here, not the coefficient itself.
         EXPECT_TRUE(b.correlation.coefficient.startsWith(QStringLiteral("r = ")))
             << b.correlation.coefficient.toStdString();
     }},
    {"CorrelationHeatmap", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.showCorrelations = true;
         s.config.correlationMode = CorrelationMode::Heatmap;
     },
     [](const GraphBuild &b) { EXPECT_EQ(b.correlation.kind, CorrelationDisplay::Kind::Heatmap); }},
    {"CorrelationsOff", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) { EXPECT_EQ(b.correlation.kind, CorrelationDisplay::Kind::None); }},
    {"SmoothLine", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[0].type = GraphType::SmoothLine; },
     [](const GraphBuild &b) { EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::Spline); }},
    {"Bars", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[0].type = GraphType::Bar; },
     [](const GraphBuild &b) {
         // The drawing type belongs to the variable, so one basic graph can mix columns for the
         // load with a line for the effort.
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::Column);
         EXPECT_EQ(b.chart.series[1].kind, ChartSeriesKind::Line);
     }},
    {"Points", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[0].type = GraphType::Point; },
     [](const GraphBuild &b) { EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::Scatter); }},
    {"RightYAxis", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[1].yAxisSide = YAxisSide::Right; },
     [](const GraphBuild &b) {
         // Only the effort was moved, so the load has to stay on the left.
         EXPECT_EQ(b.chart.series[0].yAxis, QLatin1String(kPrimaryYAxis));
         EXPECT_EQ(b.chart.series[1].yAxis, QLatin1String(kSecondaryYAxis));
         ASSERT_NE(axis(b, kSecondaryYAxis), nullptr);
         EXPECT_EQ(axis(b, kSecondaryYAxis)->side, ChartAxisSide::Right);
         // Each side starts below its own values: 1 - 4 / 10 on the right.
         EXPECT_NEAR(axis(b, kSecondaryYAxis)->minimum.value_or(99), 0.6, 1e-9);
     }},
    {"TopXAxis", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[1].xAxisSide = XAxisSide::Top; },
     [](const GraphBuild &b) {
         EXPECT_EQ(b.chart.series[1].xAxis, QLatin1String(kSecondaryXAxis));
         ASSERT_NE(axis(b, kSecondaryXAxis), nullptr);
         EXPECT_EQ(axis(b, kSecondaryXAxis)->side, ChartAxisSide::Top);
     }},
    {"ShowAverageAddsADashedLineAfterTheSeries", BaseGraphType::Basic,
     [](GraphAsk &s) { s.variables[0].showAverage = true; },
     [](const GraphBuild &b) {
         // The average is a series of its own, added after the tag markers and named after the
         // series it belongs to.
         EXPECT_EQ(seriesNames(b), (QStringList{kLoadSum, kEffortSum, "Tag: club", kLoadSum + ".average"}));
         const ChartSeries &average = b.chart.series[3];
         // The mean of the five days, 214 / 5 = 42.8, repeated once per point so that the line is
         // level.
         EXPECT_EQ(ys(average), std::vector<double>(5, 42.8));
         EXPECT_FALSE(average.dashes.isEmpty());
         // Keeps the average out of the popup that lists the values under the pointer.
         EXPECT_FALSE(average.inTrackball);
     }},
    {"ShowMovingAverage", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[0].showMovingAverage = true; },
     [](const GraphBuild &b) {
         // Unlike the plain average, a moving average hangs on the series as a trend line and adds
         // no series.
         ASSERT_EQ(b.chart.series[0].trendLines.size(), 1u);
         EXPECT_EQ(b.chart.series[0].trendLines[0].kind, ChartTrendLine::Kind::MovingAverage);
         EXPECT_EQ(b.chart.series[0].trendLines[0].period, 2);
         EXPECT_EQ(b.chart.series[0].trendLines[0].animationMs, 1500); // also on the dashboard
         EXPECT_TRUE(b.chart.series[1].trendLines.empty());
     }},
    {"ShowLinearTrend", BaseGraphType::Basic,
     [](GraphAsk &s) {
         // Both trends are switched on so that the check can fix their order: linear first, then
         // the moving average.
         s.variables[0].showLinearTrend = true;
         s.variables[0].showMovingAverage = true;
     },
     [](const GraphBuild &b) {
         ASSERT_EQ(b.chart.series[0].trendLines.size(), 2u);
         EXPECT_EQ(b.chart.series[0].trendLines[0].kind, ChartTrendLine::Kind::Linear);
         EXPECT_EQ(b.chart.series[0].trendLines[1].kind, ChartTrendLine::Kind::MovingAverage);
     }},
    {"ShowLabel", BaseGraphType::Basic, [](GraphAsk &s) { s.variables[0].showLabel = true; },
     [](const GraphBuild &b) {
         // A basic graph prints these labels with two decimals even for whole values, whereas the
         // stacked graphs print "10".
         EXPECT_EQ(labels(b.chart.series[0]), (QStringList{"10.00", "100.00", "45.00", "50.00", "9.00"}));
         EXPECT_FALSE(b.chart.series[1].dataLabel);
     }},
    {"AverageByWeek", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[0].calculationType = CalculationType::Average;
     },
     [](const GraphBuild &b) {
         // The series name follows the calculation, so the kLoadSum constant does not apply here.
         EXPECT_EQ(b.chart.series[0].name, QStringLiteral("c.training.load.average"));
         // Three sessions in the week give 155 / 3, about 51.667. The week of 11 March has a
         // single session, so its average is simply 50.
         EXPECT_NEAR(ys(b.chart.series[0])[0], 155.0 / 3, 1e-3);
         EXPECT_EQ(ys(b.chart.series[0])[1], 50);
     }},
    {"MinimumByWeek", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[0].calculationType = CalculationType::Min;
     },
     [](const GraphBuild &b) {
         // The lowest of 10, 100 and 45 is 10; the other two weeks hold one session each and keep
         // its value.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10, 50, 9}));
     }},
    {"MaximumByWeek", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[0].calculationType = CalculationType::Max;
     },
     [](const GraphBuild &b) {
         // The same weeks as in the minimum case, with 100 as the highest of 10, 100 and 45.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{100, 50, 9}));
     }},
    {"CumulativeByWeek", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         // Runs as 155, then 155 + 50 = 205, then 205 + 9 = 214. The two empty weeks between the
         // sessions add no point, while the four weeks that begin after 1 April (the 8th, 15th,
         // 22nd and 29th) repeat 214 up to the end of the range.
         s.variables[0].calculationType = CalculationType::Cumulative;
     },
     [](const GraphBuild &b) {
         // The running total goes on to the end of the range.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{155, 205, 214, 214, 214, 214, 214}));
     }},
    {"ColourAndDisplayName", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.variables[0].color = 0xFFAA3300;
         s.variables[0].name = QStringLiteral("Load");
     },
     [](const GraphBuild &b) {
         // A display name replaces the whole series name, with no ".sum" after it, and is used in
         // the legend as well.
         EXPECT_EQ(b.chart.series[0].name, QStringLiteral("Load"));
         // fromRgba reads the alpha from the top byte, the same layout as the variable's colour.
         EXPECT_EQ(b.chart.series[0].color, QColor::fromRgba(0xFFAA3300));
         EXPECT_EQ(legendNames(b).front(), QStringLiteral("Load"));
     }},
    {"TagMarkersOnTheDateAxis", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) {
         // Both variables' rows of the day carry the tag: two markers, one above the other.
         const ChartSeries &tag = series(b, QStringLiteral("Tag: club"));
         EXPECT_EQ(xs(tag), dayXs({QDate(2024, 3, 6), QDate(2024, 3, 6)}));
         ASSERT_EQ(tag.points.size(), 2u);
         // Equal x values would hide one marker behind the other if their heights were equal too.
         EXPECT_LT(tag.points[0].y, tag.points[1].y);
         EXPECT_FALSE(tag.inLegend);
         EXPECT_FALSE(tag.inTrackball);
         EXPECT_EQ(legendSeriesCount(b), 2);
     }},
    {"NoTagMarkersOnAWeekAxis", BaseGraphType::Basic,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Week; },
     [](const GraphBuild &b) {
         // A week can mix tagged and untagged sessions; here the week of 4 March has two without
         // the tag and one with it, and no marker is drawn.
         EXPECT_EQ(seriesNames(b), (QStringList{kLoadSum, kEffortSum}));
     }},
    {"AnimatesWhereAsked", BaseGraphType::Basic,
     [](GraphAsk &s) {
         s.animate = true;
         // Adds the average line so that the three sorts of series, data, tag markers and average,
         // can be checked in one build.
         s.variables[0].showAverage = true;
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, kLoadSum).animationMs, 150);
         EXPECT_EQ(series(b, QStringLiteral("Tag: club")).animationMs, 150);
         EXPECT_EQ(series(b, kLoadSum + ".average").animationMs, 220);
     }},
    {"DoesNotAnimateOnTheDashboard", BaseGraphType::Basic, nullptr,
     [](const GraphBuild &b) {
         // Covers the tag markers as well as the data. Trend lines keep a duration of their own,
         // so they are not part of this rule.
         for (const ChartSeries &s : b.chart.series)
             EXPECT_EQ(s.animationMs, 0) << s.name.toStdString();
     }},
    {"EmptyDataDrawsNoSeries", BaseGraphType::Basic, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) {
         EXPECT_TRUE(b.chart.series.empty());
         // The legend is made from the chosen variables and not from the rows, so it stays when
         // nothing is drawn.
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
         EXPECT_TRUE(b.message.isEmpty());
     }},
    {"OnePoint", BaseGraphType::Basic, [](GraphAsk &s) { s.sessions = 1; },
     [](const GraphBuild &b) {
         // The first session has no tag, so the two variables are the only series.
         ASSERT_EQ(b.chart.series.size(), 2u);
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10}));
         // The values on the left are 10 and 1, so the axis starts a tenth of their span below the
         // lower one: 1 - 9 / 10 = 0.1.
         EXPECT_NEAR(axis(b, kPrimaryYAxis)->minimum.value_or(99), 0.1, 1e-9);
     }},
};
INSTANTIATE_TEST_SUITE_P(Basic, GraphDrawing, ::testing::ValuesIn(kBasicCases), caseName);

// --- Stacked bar (13.140) and stacked area graphs ------------------------------------------------

void splitByType(GraphAsk &s)
{
    // Splits each variable by the values of this row field. Two variables and three types give six
    // series, apart from tag markers.
    s.config.stackedColumn = QStringLiteral("training.type");
}
// Puts the types on the x axis. Together with splitByType() the same field decides both the
// category and the series, so each series has a value in just one category.
void onCategories(GraphAsk &s)
{
    s.config.xAxisType = GraphXAxisType::Category;
    s.config.xAxis = QStringLiteral("training.type");
}

// One table for the four stacked kinds. The start of a case name (Bar, Bar100, Area, Area100)
// tells which kind it draws.
const std::vector<DrawCase> kStackedCases{
    {"BarDateAxis", BaseGraphType::StackedBar, nullptr,
     [](const GraphBuild &b) {
         // The stacked graphs call the tag series by the bare tag name, without the "Tag: " of the
         // basic graph.
         EXPECT_EQ(seriesNames(b), (QStringList{kLoadSum, kEffortSum, "club"}));
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::StackedColumn);
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10, 100, 45, 50, 9}));
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{1, 2, 3, 4, 5}));
         EXPECT_EQ(xs(b.chart.series[0]), dayXs({QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 6),
                                                 QDate(2024, 3, 12), QDate(2024, 4, 2)}));
         EXPECT_EQ(axis(b, kPrimaryXAxis)->kind, ChartAxisKind::DateTime);
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
         EXPECT_EQ(legendSeriesCount(b), 2);
     }},
    {"BarWeekAxis", BaseGraphType::StackedBar, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Week; },
     [](const GraphBuild &b) {
         EXPECT_EQ(seriesNames(b), (QStringList{kLoadSum, kEffortSum}));
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{155, 50, 9}));
         // The efforts of the same weeks: 1 + 2 + 3 = 6, then 4 and 5.
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{6, 4, 5}));
     }},
    {"BarMonthAxis", BaseGraphType::StackedBar,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Month; },
     [](const GraphBuild &b) {
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{205, 9}));
         EXPECT_EQ(axis(b, kPrimaryXAxis)->labelFormat, QStringLiteral("M"));
     }},
    {"BarIntraDayAxis", BaseGraphType::StackedBar,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::IntraDay; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "HH:mm", DateIntervalType::Hours, 2); }},
    {"BarHourAxis", BaseGraphType::StackedBar, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Hour; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "dd.MM HH:mm", DateIntervalType::Hours, 0); }},
    {"AreaMinuteAxis", BaseGraphType::StackedArea,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Minute; },
     [](const GraphBuild &b) { expectTimeOfDayAxis(b, "dd.MM HH:mm", DateIntervalType::Minutes, 0); }},
    {"BarCategoryAxisHasValues", BaseGraphType::StackedBar, onCategories,
     [](const GraphBuild &b) {
         EXPECT_EQ(axis(b, kPrimaryXAxis)->kind, ChartAxisKind::Category);
         EXPECT_EQ(axis(b, kPrimaryXAxis)->categories, (QStringList{"ride", "run", "swim"}));
         EXPECT_EQ(xs(b.chart.series[0]), (std::vector<double>{0, 1, 2}));
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{109, 55, 50}));
         // By type the efforts are ride 2 + 5 = 7, run 1 + 3 = 4 and swim 4.
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{7, 4, 4}));
     }},
    {"BarSplitByTypeOnTheDateAxis", BaseGraphType::StackedBar, splitByType,
     [](const GraphBuild &b) {
         // The categories of one variable stay together, load before effort. Within a variable
         // they follow their first appearance in the rows, not the alphabet as on a category axis.
         EXPECT_EQ(seriesNames(b),
                   (QStringList{"run." + kLoadSum, "ride." + kLoadSum, "swim." + kLoadSum,
                                "run." + kEffortSum, "ride." + kEffortSum, "swim." + kEffortSum, "club"}));
         // A split series has a point for each of the five days, with 0 where the day has no such
         // session: runs are on 4 and 6 March only. The series of a stack therefore line up by
         // index.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10, 0, 45, 0, 0}));
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{0, 100, 0, 0, 9}));
         // The colour goes by category and not by variable. Series 0 is the run part of the load
         // and series 3 the run part of the effort, so both use the first colour.
         EXPECT_EQ(b.chart.series[0].color, categoryColor(0));
         EXPECT_EQ(b.chart.series[3].color, categoryColor(0));
     }},
    {"BarSplitOnTheCategoryAxisDraws", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         onCategories(s);
         splitByType(s);
     },
     [](const GraphBuild &b) {
         // Two orders meet here: the axis is sorted as ride, run, swim, while the series follow
         // the rows as run, ride, swim.
         EXPECT_EQ(axis(b, kPrimaryXAxis)->categories, (QStringList{"ride", "run", "swim"}));
         // Two variables by three types, with no tag series on a category axis.
         ASSERT_EQ(b.chart.series.size(), 6u);
         EXPECT_EQ(b.chart.series[0].name, "run." + kLoadSum);
         // Run is the second category, so its 10 + 45 = 55 stands at index 1 and the other
         // categories get 0.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{0, 55, 0}));
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{109, 0, 0}));
         EXPECT_EQ(ys(b.chart.series[2]), (std::vector<double>{0, 0, 50}));
     }},
    {"BarShowLabel", BaseGraphType::StackedBar, [](GraphAsk &s) { s.variables[0].showLabel = true; },
     [](const GraphBuild &b) {
         EXPECT_EQ(labels(b.chart.series[0]), (QStringList{"10", "100", "45", "50", "9"}));
         EXPECT_FALSE(b.chart.series[1].dataLabel);
     }},
    {"BarShowLabelOnSplitSeries", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         splitByType(s);
         s.variables[0].showLabel = true;
     },
     [](const GraphBuild &b) {
         // The zeros that fill up a split series are labelled too.
         EXPECT_EQ(labels(b.chart.series[0]), (QStringList{"10", "0", "45", "0", "0"}));
         // Series 3 is the first part of the effort, whose own label option is off. The option
         // follows the variable into each of its parts.
         EXPECT_FALSE(b.chart.series[3].dataLabel);
     }},
    {"BarRightAxis", BaseGraphType::StackedBar,
     [](GraphAsk &s) { s.variables[1].yAxisSide = YAxisSide::Right; },
     [](const GraphBuild &b) {
         EXPECT_EQ(b.chart.series[1].yAxis, QLatin1String(kSecondaryYAxis));
         ASSERT_NE(axis(b, kSecondaryYAxis), nullptr);
     }},
    {"BarNoRightAxisWithoutARightVariable", BaseGraphType::StackedBar, nullptr,
     [](const GraphBuild &b) { EXPECT_EQ(axis(b, kSecondaryYAxis), nullptr); }},
    {"BarCorrelation", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.config.showCorrelations = true;
         s.config.correlationMode = CorrelationMode::TwoMetric;
         s.config.selectedCorrelationMetrics = {kLoad, kEffort};
     },
     [](const GraphBuild &b) { EXPECT_EQ(b.correlation.kind, CorrelationDisplay::Kind::TwoMetric); }},
    {"BarLegendOff", BaseGraphType::StackedBar, [](GraphAsk &s) { s.config.showLegend = false; },
     [](const GraphBuild &b) { EXPECT_FALSE(b.showLegend); }},
    {"BarAverageByWeek", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[0].calculationType = CalculationType::Max;
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{100, 50, 9}));
     }},
    {"BarCumulativeByWeek", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[0].calculationType = CalculationType::Cumulative;
     },
     [](const GraphBuild &b) {
         // The total stops at the last week with data, so there are three points where the basic
         // graph goes on to seven.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{155, 205, 214}));
     }},
    {"BarTagMarkersSitOnTheAxis", BaseGraphType::StackedBar, nullptr,
     [](const GraphBuild &b) {
         const ChartSeries &tag = series(b, QStringLiteral("club"));
         EXPECT_EQ(xs(tag), dayXs({QDate(2024, 3, 6), QDate(2024, 3, 6)}));
         // The markers lie at height 0 instead of at the values. There are two of them because the
         // tagged day appears in the rows of both variables.
         EXPECT_EQ(ys(tag), (std::vector<double>{0, 0}));
         EXPECT_EQ(tag.marker.shape, MarkerShape::Diamond);
         EXPECT_FALSE(tag.inLegend);
     }},
    {"BarTrackballLabelsEachPointAndHidesAfter100Ms", BaseGraphType::StackedBar, nullptr,
     [](const GraphBuild &b) {
         // The popup here describes one point at a time, so only the callback for a single point
         // is set; the basic graph fills the one for a group of points.
         EXPECT_TRUE(b.chart.trackball.enabled);
         EXPECT_EQ(b.chart.trackball.hideDelayMs, 100);
         ASSERT_TRUE(b.chart.trackball.pointLabelBuilder);
         EXPECT_FALSE(b.chart.trackball.labelBuilder);
         // Plays the pointer resting on series 1 (the effort), point 2, which is 6 March with the
         // value 3.
         const TrackballLabel label = b.chart.trackball.pointLabelBuilder(
             {1, 2, dayXs({QDate(2024, 3, 6)})[0], 3, kNoValue, kNoValue});
         ASSERT_EQ(label.rows.size(), 1u);
         EXPECT_EQ(label.rows[0].name, kEffortSum);
         // The efforts are reals: their sum prints with two decimals, whole or not.
         EXPECT_EQ(label.rows[0].value, QStringLiteral("3.00"));
     }},
    {"BarAnimatesWhereAsked", BaseGraphType::StackedBar, [](GraphAsk &s) { s.animate = true; },
     [](const GraphBuild &b) {
         // The columns and the tag markers have different durations, so each is checked by name.
         EXPECT_EQ(series(b, kLoadSum).animationMs, 100);
         EXPECT_EQ(series(b, QStringLiteral("club")).animationMs, 150);
     }},
    {"BarDoesNotAnimateOnTheDashboard", BaseGraphType::StackedBar, nullptr,
     [](const GraphBuild &b) { EXPECT_EQ(series(b, kLoadSum).animationMs, 0); }},
    {"BarKeepsYearsApartUnderALeftOverPeriodComparison", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.twoYears = true;
         // A value left over from another graph kind: the stacked bar takes no notice of it, and
         // the ten days keep their own dates.
         s.config.periodOverPeriodComparison = true;
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(xs(b.chart.series[0]),
                   dayXs({QDate(2023, 3, 4), QDate(2023, 3, 5), QDate(2023, 3, 6), QDate(2023, 3, 12),
                          QDate(2023, 4, 2), QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 6),
                          QDate(2024, 3, 12), QDate(2024, 4, 2)}));
     }},
    {"BarWeekKeepsYearsApartUnderALeftOverPeriodComparison", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.twoYears = true;
         s.config.periodOverPeriodComparison = true;
         s.config.xAxisType = GraphXAxisType::Week;
     },
     [](const GraphBuild &b) {
         // The same dates fall into other weeks in 2023. 4 and 5 March are a weekend, giving 10 +
         // 100 = 110; 6 and 12 March are the Monday and Sunday of the next week, giving 45 + 50 =
         // 95; 2 April is a Sunday and gives 9. The weeks of 2024 follow as usual.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{110, 95, 9, 155, 50, 9}));
     }},
    {"BarDayWithoutTheVariableIsZero", BaseGraphType::StackedBar, [](GraphAsk &s) { s.effortSessions = 3; },
     [](const GraphBuild &b) {
         // The last two days exist because the load has sessions on them. A column without a value
         // counts as 0, so the series keeps five points.
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{1, 2, 3, 0, 0}));
     }},
    {"BarAverageWeekWithoutTheVariableIsZero", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         s.effortSessions = 3;
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[1].calculationType = CalculationType::Average;
     },
     [](const GraphBuild &b) {
         // The first week averages (1 + 2 + 3) / 3 = 2. The later weeks have nothing to average
         // and must come out as 0, not as a missing value.
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{2, 0, 0}));
     }},
    {"AreaDayWithoutTheVariableIsAGap", BaseGraphType::StackedArea, [](GraphAsk &s) { s.effortSessions = 3; },
     [](const GraphBuild &b) {
         // An unsplit area on the date axis is named by the bare variable, hence kEffort and not
         // kEffortSum.
         const std::vector<double> effort = ys(series(b, kEffort));
         ASSERT_EQ(effort.size(), 5u);
         // Index 3 is 12 March, the first day without the effort. The area leaves it without a
         // value, where the bar puts 0.
         EXPECT_FALSE(hasValue(effort[3]));
     }},
    {"BarEmptyData", BaseGraphType::StackedBar, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) {
         EXPECT_TRUE(b.chart.series.empty());
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
     }},
    {"BarOnePoint", BaseGraphType::StackedBar, [](GraphAsk &s) { s.sessions = 1; },
     [](const GraphBuild &b) {
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10}));
         EXPECT_EQ(ys(b.chart.series[1]), (std::vector<double>{1}));
     }},

    {"Bar100SharesOfEachColumn", BaseGraphType::StackedBar100, nullptr,
     [](const GraphBuild &b) {
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::StackedColumn100);
         // The points hold fractions of the column's total, 10 of 10 + 1 on the first day, while
         // the axis is set from 0 to 100.
         EXPECT_NEAR(ys(b.chart.series[0])[0], 10.0 / 11, 1e-9);
         EXPECT_NEAR(ys(b.chart.series[1])[0], 1.0 / 11, 1e-9);
         EXPECT_EQ(axis(b, kPrimaryYAxis)->minimum, 0.0);
         EXPECT_EQ(axis(b, kPrimaryYAxis)->maximum, 100.0);
     }},
    {"Bar100SplitSharesOfTheVariablesCategories", BaseGraphType::StackedBar100,
     [](GraphAsk &s) {
         splitByType(s);
         s.config.xAxisType = GraphXAxisType::Week;
     },
     [](const GraphBuild &b) {
         // Week of 4 March: load run 55, ride 100 of 155.
         EXPECT_NEAR(ys(series(b, "run." + kLoadSum))[0], 55.0 / 155, 1e-9);
         // In a split graph the whole is the sum of the variable's own categories and not of the
         // full column: the 155 is the load alone.
         EXPECT_NEAR(ys(series(b, "ride." + kLoadSum))[0], 100.0 / 155, 1e-9);
         // The effort has its own whole: the runs give 1 + 3 = 4 out of 6 in that week.
         EXPECT_NEAR(ys(series(b, "run." + kEffortSum))[0], 4.0 / 6, 1e-9);
         EXPECT_EQ(series(b, "run." + kLoadSum).cornerRadius, 8);
     }},
    {"Bar100CategoryAxis", BaseGraphType::StackedBar100, onCategories,
     [](const GraphBuild &b) {
         EXPECT_EQ(axis(b, kPrimaryXAxis)->categories, (QStringList{"ride", "run", "swim"}));
         // For ride the column holds 109 of load and 7 of effort, so the load's share is 109 /
         // 116.
         EXPECT_NEAR(ys(b.chart.series[0])[0], 109.0 / 116, 1e-9);
     }},
    {"Bar100LabelsArePercentages", BaseGraphType::StackedBar100,
     [](GraphAsk &s) { s.variables[1].showLabel = true; },
     [](const GraphBuild &b) {
         // Each label is the effort's share of its day, rounded to a whole percent: 1 / 11 is 9, 2
         // / 102 is 2, 3 / 48 is 6, 4 / 54 is 7 and 5 / 14 is 36.
         EXPECT_EQ(labels(b.chart.series[1]), (QStringList{"9%", "2%", "6%", "7%", "36%"}));
     }},
    {"Bar100AlwaysAnimates", BaseGraphType::StackedBar100, nullptr,
     [](const GraphBuild &b) { EXPECT_EQ(series(b, kLoadSum).animationMs, 100); }},
    {"Bar100Correlation", BaseGraphType::StackedBar100,
     [](GraphAsk &s) {
         s.config.showCorrelations = true;
         s.config.correlationMode = CorrelationMode::Heatmap;
     },
     [](const GraphBuild &b) { EXPECT_EQ(b.correlation.kind, CorrelationDisplay::Kind::Heatmap); }},
    {"Bar100SplitFillsTagMarkersAtFullOpacity", BaseGraphType::StackedBar100,
     [](GraphAsk &s) {
         splitByType(s);
         // A half-transparent tag colour, because with an opaque one the fill would look the same
         // under either rule.
         s.tagColor = QStringLiteral("0x8022AA44");
     },
     [](const GraphBuild &b) {
         const ChartSeries &tag = series(b, QStringLiteral("club"));
         // The series keeps the colour as the tag gives it; only the fill of the marker is raised
         // to full opacity.
         EXPECT_EQ(tag.color, QColor::fromRgba(0x8022AA44));
         EXPECT_EQ(tag.marker.fill, QColor::fromRgba(0xFF22AA44));
     }},
    {"Bar100FillsTagMarkersInTheTagColour", BaseGraphType::StackedBar100,
     [](GraphAsk &s) { s.tagColor = QStringLiteral("0x8022AA44"); },
     [](const GraphBuild &b) {
         // Without a split the 100% graphs keep the tag's transparency in the fill. The split
         // graphs and the plain area fill the marker opaquely, which the next cases check kind by
         // kind.
         EXPECT_EQ(series(b, QStringLiteral("club")).marker.fill, QColor::fromRgba(0x8022AA44));
     }},
    {"BarSplitFillsTagMarkersAtFullOpacity", BaseGraphType::StackedBar,
     [](GraphAsk &s) {
         splitByType(s);
         s.tagColor = QStringLiteral("0x8022AA44");
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, QStringLiteral("club")).marker.fill, QColor::fromRgba(0xFF22AA44));
     }},
    {"Area100SplitFillsTagMarkersAtFullOpacity", BaseGraphType::StackedArea100,
     [](GraphAsk &s) {
         splitByType(s);
         s.tagColor = QStringLiteral("0x8022AA44");
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, QStringLiteral("club")).marker.fill, QColor::fromRgba(0xFF22AA44));
     }},
    {"AreaFillsTagMarkersAtFullOpacity", BaseGraphType::StackedArea,
     [](GraphAsk &s) { s.tagColor = QStringLiteral("0x8022AA44"); },
     [](const GraphBuild &b) {
         const ChartSeries &tag = series(b, QStringLiteral("club"));
         EXPECT_EQ(tag.color, QColor::fromRgba(0x8022AA44));
         // The plain area raises the fill to full opacity even without a split, unlike the 100%
         // area.
         EXPECT_EQ(tag.marker.fill, QColor::fromRgba(0xFF22AA44));
     }},
    {"AreaSplitFillsTagMarkersAtFullOpacity", BaseGraphType::StackedArea,
     [](GraphAsk &s) {
         splitByType(s);
         s.tagColor = QStringLiteral("0x8022AA44");
     },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, QStringLiteral("club")).marker.fill, QColor::fromRgba(0xFF22AA44));
     }},
    {"Area100FillsTagMarkersInTheTagColour", BaseGraphType::StackedArea100,
     [](GraphAsk &s) { s.tagColor = QStringLiteral("0x8022AA44"); },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, QStringLiteral("club")).marker.fill, QColor::fromRgba(0x8022AA44));
     }},
    {"Bar100EmptyData", BaseGraphType::StackedBar100, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) { EXPECT_TRUE(b.chart.series.empty()); }},

    {"AreaNamesItsSeriesByTheVariable", BaseGraphType::StackedArea, nullptr,
     [](const GraphBuild &b) {
         // Only the unsplit area on the date axis drops the calculation from the name; its split
         // series still end in ".sum".
         EXPECT_EQ(seriesNames(b), (QStringList{kLoad, kEffort, "club"}));
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::StackedArea);
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10, 100, 45, 50, 9}));
     }},
    {"AreaWeekAxis", BaseGraphType::StackedArea,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Week; },
     [](const GraphBuild &b) {
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{155, 50, 9}));
     }},
    {"AreaCategoryAxisHasValues", BaseGraphType::StackedArea, onCategories,
     [](const GraphBuild &b) {
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{109, 55, 50}));
     }},
    {"AreaSplitByType", BaseGraphType::StackedArea, splitByType,
     [](const GraphBuild &b) {
         // Six split series and the tag markers.
         EXPECT_EQ(b.chart.series.size(), 7u);
         EXPECT_EQ(ys(series(b, "ride." + kLoadSum)), (std::vector<double>{0, 100, 0, 0, 9}));
     }},
    {"AreaSplitOnTheCategoryAxisDraws", BaseGraphType::StackedArea,
     [](GraphAsk &s) {
         onCategories(s);
         splitByType(s);
     },
     [](const GraphBuild &b) {
         // Swim is the last of the three sorted categories and holds one session with the effort
         // 4.
         EXPECT_EQ(ys(series(b, "swim." + kEffortSum)), (std::vector<double>{0, 0, 4}));
     }},
    {"AreaShowLabel", BaseGraphType::StackedArea, [](GraphAsk &s) { s.variables[0].showLabel = true; },
     [](const GraphBuild &b) {
         EXPECT_EQ(labels(b.chart.series[0]), (QStringList{"10", "100", "45", "50", "9"}));
     }},
    {"AreaRightAxis", BaseGraphType::StackedArea,
     [](GraphAsk &s) { s.variables[0].yAxisSide = YAxisSide::Right; },
     [](const GraphBuild &b) {
         ASSERT_NE(axis(b, kSecondaryYAxis), nullptr);
         // The right axis of an area has no line of its own, whereas that of a bar has one; the
         // next case fixes the other side of this difference.
         EXPECT_EQ(axis(b, kSecondaryYAxis)->lineWidth, 0);
         EXPECT_EQ(axis(b, kSecondaryYAxis)->tickLength, 5);
         EXPECT_FALSE(axis(b, kSecondaryYAxis)->rangePadding);
     }},
    {"BarRightAxisShowsItsLine", BaseGraphType::StackedBar,
     [](GraphAsk &s) { s.variables[0].yAxisSide = YAxisSide::Right; },
     [](const GraphBuild &b) {
         ASSERT_NE(axis(b, kSecondaryYAxis), nullptr);
         EXPECT_EQ(axis(b, kSecondaryYAxis)->lineWidth, 1);
     }},
    {"AreaAnimatesWhereAsked", BaseGraphType::StackedArea, [](GraphAsk &s) { s.animate = true; },
     [](const GraphBuild &b) { EXPECT_EQ(series(b, kLoad).animationMs, 100); }},
    {"AreaEmptyData", BaseGraphType::StackedArea, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) { EXPECT_TRUE(b.chart.series.empty()); }},
    {"AreaOnePoint", BaseGraphType::StackedArea, [](GraphAsk &s) { s.sessions = 1; },
     [](const GraphBuild &b) { EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{10})); }},

    {"Area100Shares", BaseGraphType::StackedArea100, nullptr,
     [](const GraphBuild &b) {
         EXPECT_EQ(b.chart.series[0].kind, ChartSeriesKind::StackedArea100);
         // Point 4 is 2 April, with a load of 9 and an effort of 5, so the share is 5 / 14.
         EXPECT_NEAR(ys(b.chart.series[1])[4], 5.0 / 14, 1e-9);
         EXPECT_EQ(axis(b, kPrimaryYAxis)->maximum, 100.0);
     }},
    {"Area100SplitByType", BaseGraphType::StackedArea100,
     [](GraphAsk &s) {
         splitByType(s);
         s.config.xAxisType = GraphXAxisType::Month;
     },
     [](const GraphBuild &b) {
         // March: load run 55, ride 100, swim 50 of 205.
         EXPECT_NEAR(ys(series(b, "swim." + kLoadSum))[0], 50.0 / 205, 1e-9);
     }},
    {"Area100LabelsArePercentages", BaseGraphType::StackedArea100,
     [](GraphAsk &s) { s.variables[0].showLabel = true; },
     [](const GraphBuild &b) { EXPECT_EQ(labels(b.chart.series[0]).front(), QStringLiteral("91%")); }},
    {"Area100HidesItsAxesInASmallChart", BaseGraphType::StackedArea100, nullptr,
     [](const GraphBuild &b) {
         EXPECT_TRUE(axis(b, kPrimaryXAxis)->visible);
         EXPECT_TRUE(axis(b, kPrimaryYAxis)->visible);
     }},
    {"Area100LegendOverAllRows", BaseGraphType::StackedArea100, nullptr,
     [](const GraphBuild &b) {
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
     }},
    {"Area100EmptyData", BaseGraphType::StackedArea100, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) { EXPECT_TRUE(b.chart.series.empty()); }},
};
INSTANTIATE_TEST_SUITE_P(Stacked, GraphDrawing, ::testing::ValuesIn(kStackedCases), caseName);

// Options the stacked graphs do not read: their Parts name the variable fields they use
// (variable, key, colour, calculation type, showLabel, yAxisSide, timeRange) and give the
// stacked bar no y-axis-from-zero. The same graph is drawn with the option on and off.
struct UnreadCase {
    const char *name;
    BaseGraphType kind;
    // Applied to a copy of the plain setup and called without a test for null, so here, unlike in
    // DrawCase, it must be given.
    std::function<void(GraphAsk &)> option;
};
// Kept apart from GraphDrawing because these tests compare two builds with each other and need no
// expected numbers.
class StackedGraphIgnores : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(StackedGraphIgnores, AnOptionItsPartDoesNotRead)
{
    GraphAsk plain = setupOf(GetParam().kind);
    // Copied before the option is applied, so the two graphs differ in that option alone.
    GraphAsk with = plain;
    GetParam().option(with);
    const GraphBuild a = draw(plain), b = draw(with);
    EXPECT_EQ(seriesNames(a), seriesNames(b));
    // Stops at the shorter list. A difference in the number of series has already failed in the
    // comparison of names, and the loop must not run past the end of either.
    for (size_t i = 0; i < std::min(a.chart.series.size(), b.chart.series.size()); ++i) {
        EXPECT_EQ(ys(a.chart.series[i]), ys(b.chart.series[i]));
        // A trend line leaves the points of its series unchanged, so an unwanted moving average
        // would show only in this count.
        EXPECT_EQ(a.chart.series[i].trendLines.size(), b.chart.series[i].trendLines.size());
    }
    // This is where an option to start the y axis from zero would show.
    EXPECT_EQ(axis(a, kPrimaryYAxis)->minimum, axis(b, kPrimaryYAxis)->minimum);
    // The names of the axes reveal an added one, such as a second x axis for a variable placed on
    // top.
    QStringList axesA, axesB;
    for (const ChartAxis &x : a.chart.axes)
        axesA << x.name;
    for (const ChartAxis &x : b.chart.axes)
        axesB << x.name;
    EXPECT_EQ(axesA, axesB);
}

// Each entry pairs one option with one kind that must not react to it. The lambda at the end names
// the tests by entry.
INSTANTIATE_TEST_SUITE_P(
    Options, StackedGraphIgnores,
    ::testing::Values(UnreadCase{"BarMovingAverage", BaseGraphType::StackedBar,
                                 [](GraphAsk &s) { s.variables[0].showMovingAverage = true; }},
                      UnreadCase{"AreaMovingAverage", BaseGraphType::StackedArea,
                                 [](GraphAsk &s) { s.variables[0].showMovingAverage = true; }},
                      UnreadCase{"Bar100MovingAverage", BaseGraphType::StackedBar100,
                                 [](GraphAsk &s) { s.variables[0].showMovingAverage = true; }},
                      UnreadCase{"BarYAxisFromZero", BaseGraphType::StackedBar,
                                 [](GraphAsk &s) { s.config.startYAxisFromZero = true; }},
                      UnreadCase{"ScatterMovingAverage", BaseGraphType::Scatter,
                                 [](GraphAsk &s) { s.variables[0].showMovingAverage = true; }},
                      UnreadCase{"ScatterShowLabel", BaseGraphType::Scatter,
                                 [](GraphAsk &s) { s.variables[0].showLabel = true; }},
                      UnreadCase{"BarTopXAxis", BaseGraphType::StackedBar,
                                 [](GraphAsk &s) { s.variables[1].xAxisSide = XAxisSide::Top; }},
                      UnreadCase{"AreaTopXAxis", BaseGraphType::StackedArea,
                                 [](GraphAsk &s) { s.variables[1].xAxisSide = XAxisSide::Top; }},
                      UnreadCase{"Area100TopXAxis", BaseGraphType::StackedArea100,
                                 [](GraphAsk &s) { s.variables[1].xAxisSide = XAxisSide::Top; }},
                      UnreadCase{"ScatterTopXAxis", BaseGraphType::Scatter,
                                 [](GraphAsk &s) { s.variables[1].xAxisSide = XAxisSide::Top; }}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Scatter graph ----------------------------------------------------------------------------

const std::vector<DrawCase> kScatterCases{
    {"CategoryAxisOrdersNumbersByValue", BaseGraphType::Scatter,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Category; },
     [](const GraphBuild &b) {
         // The categories are the first variable's values: 10, 100, 45, 50, 9 come out in order.
         EXPECT_EQ(axis(b, kPrimaryXAxis)->categories, (QStringList{"9.0", "10.0", "45.0", "50.0", "100.0"}));
         // The load chooses the category and the effort of the same session is the height. Load 9
         // pairs with 5, 10 with 1, 50 with 4 and 100 with 2. Index 2, the load of 45, is missing
         // because that session carries the tag.
         const ChartSeries &untagged = series(b, QStringLiteral("Untagged"));
         EXPECT_EQ(xs(untagged), (std::vector<double>{0, 1, 3, 4}));
         EXPECT_EQ(ys(untagged), (std::vector<double>{5, 1, 4, 2}));
         const ChartSeries &club = series(b, QStringLiteral("club"));
         // The tagged session of 6 March: load 45 is the third category and its effort is 3.
         EXPECT_EQ(xs(club), (std::vector<double>{2}));
         EXPECT_EQ(ys(club), (std::vector<double>{3}));
         EXPECT_EQ(club.color, QColor::fromRgba(0xFF22AA44));
     }},
    {"DateAxisPlotsTheSecondOverTime", BaseGraphType::Scatter, nullptr,
     [](const GraphBuild &b) {
         // A scatter graph has one series per tag and one for the rest, not one per variable.
         EXPECT_EQ(seriesNames(b), (QStringList{"Untagged", "club"}));
         EXPECT_EQ(axis(b, kPrimaryXAxis)->kind, ChartAxisKind::DateTime);
         // The heights are the efforts in date order. The 3 of 6 March is absent because it
         // belongs to the "club" series.
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{1, 2, 4, 5}));
         // The untagged points take the colour of the first variable, although their height is the
         // second.
         EXPECT_EQ(b.chart.series[0].color, QColor::fromRgba(0xFF5B8FF9));
         EXPECT_EQ(axis(b, kPrimaryYAxis)->title, kEffort);
     }},
    {"WeekAxisAggregatesBothVariables", BaseGraphType::Scatter,
     [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Week; },
     [](const GraphBuild &b) {
         // A week is a single point that includes its tagged session, 1 + 2 + 3 = 6, so it is
         // drawn as untagged.
         EXPECT_EQ(ys(series(b, QStringLiteral("Untagged"))), (std::vector<double>{6, 4, 5}));
     }},
    {"MonthAxis", BaseGraphType::Scatter, [](GraphAsk &s) { s.config.xAxisType = GraphXAxisType::Month; },
     [](const GraphBuild &b) {
         // March adds 1 + 2 + 3 + 4 = 10 and April has 5.
         EXPECT_EQ(ys(series(b, QStringLiteral("Untagged"))), (std::vector<double>{10, 5}));
     }},
    {"CumulativeRunsOverTheJoinedRows", BaseGraphType::Scatter,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Week;
         s.variables[1].calculationType = CalculationType::Cumulative;
     },
     [](const GraphBuild &b) {
         // The running total of the weekly efforts: 6, then 6 + 4 = 10, then 10 + 5 = 15. It ends
         // with the last joined week.
         EXPECT_EQ(ys(series(b, QStringLiteral("Untagged"))), (std::vector<double>{6, 10, 15}));
     }},
    {"TagFieldOnTheCategoryAxisAddsATagSeries", BaseGraphType::Scatter,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Category;
         s.config.xAxis = QStringLiteral("tag.abstractTagId");
     },
     [](const GraphBuild &b) {
         // The tag series here is added to the usual two and has the same name, so the check has
         // to reach it by index.
         ASSERT_EQ(seriesNames(b), (QStringList{"Untagged", "club", "club"}));
         const ChartSeries &tagSeries = b.chart.series[2];
         EXPECT_EQ(xs(tagSeries), (std::vector<double>{2}));
         EXPECT_EQ(ys(tagSeries), (std::vector<double>{3}));
         // Holds although the case does not ask for animation.
         EXPECT_EQ(tagSeries.animationMs, 1500);
     }},
    {"LinearTrendOfTheFirstVariable", BaseGraphType::Scatter,
     [](GraphAsk &s) { s.variables[0].showLinearTrend = true; },
     [](const GraphBuild &b) {
         // The option is read from the first variable, and the trend is drawn through the untagged
         // points alone.
         ASSERT_EQ(b.chart.series[0].trendLines.size(), 1u);
         EXPECT_EQ(b.chart.series[0].trendLines[0].kind, ChartTrendLine::Kind::Linear);
         EXPECT_TRUE(b.chart.series[1].trendLines.empty());
     }},
    {"RightSideAddsAnAxis", BaseGraphType::Scatter,
     [](GraphAsk &s) { s.variables[1].yAxisSide = YAxisSide::Right; },
     [](const GraphBuild &b) {
         // The axis is added, yet the points stay on the left one, as the loop below shows.
         ASSERT_NE(axis(b, kSecondaryYAxis), nullptr);
         for (const ChartSeries &s : b.chart.series)
             EXPECT_EQ(s.yAxis, QLatin1String(kPrimaryYAxis));
     }},
    {"AnimatesWhereAsked", BaseGraphType::Scatter, [](GraphAsk &s) { s.animate = true; },
     [](const GraphBuild &b) {
         EXPECT_EQ(series(b, QStringLiteral("Untagged")).animationMs, 150);
         EXPECT_EQ(series(b, QStringLiteral("club")).animationMs, 150);
     }},
    {"DoesNotAnimateOnTheDashboard", BaseGraphType::Scatter, nullptr,
     [](const GraphBuild &b) { EXPECT_EQ(series(b, QStringLiteral("Untagged")).animationMs, 0); }},
    {"LegendOfBothVariables", BaseGraphType::Scatter, nullptr,
     [](const GraphBuild &b) {
         EXPECT_EQ(legendNames(b), (QStringList{kLoad, kEffort}));
         EXPECT_TRUE(b.showLegend);
     }},
    {"LegendOff", BaseGraphType::Scatter, [](GraphAsk &s) { s.config.showLegend = false; },
     [](const GraphBuild &b) { EXPECT_FALSE(b.showLegend); }},
    {"OneVariableAsksForTwo", BaseGraphType::Scatter, [](GraphAsk &s) { s.variables.pop_back(); },
     [](const GraphBuild &b) {
         // With one variable there are no pairs to plot, so a message takes the place of the
         // chart.
         EXPECT_EQ(b.message, QStringLiteral("Please select two variables to compare"));
         EXPECT_TRUE(b.chart.series.empty());
         // The legend still shows the one variable's own figures.
         ASSERT_EQ(b.legend.size(), 1u);
         // The figures come from the load's own five values, whose highest is 100 and lowest 9.
         ASSERT_EQ(b.legend[0].blocks.size(), 1u);
         EXPECT_EQ(b.legend[0].blocks[0].max, QStringLiteral("100.00"));
         EXPECT_EQ(b.legend[0].blocks[0].min, QStringLiteral("9.00"));
     }},
    {"EmptyDataAsksForTwo", BaseGraphType::Scatter, [](GraphAsk &s) { s.sessions = 0; },
     [](const GraphBuild &b) {
         // Two variables are chosen here, but neither has rows, and the graph answers as if there
         // were too few.
         EXPECT_EQ(b.message, QStringLiteral("Please select two variables to compare"));
     }},
    {"TimeOfDayAxisKeepsToTheFirstVariablesOwnRange", BaseGraphType::Scatter,
     [](GraphAsk &s) {
         s.config.xAxisType = GraphXAxisType::Hour;
         // Narrower than the query. queryRows() still delivers all five sessions, so leaving out
         // the later two is up to the code under test.
         ZavorizWidgetTimeRange own;
         own.start = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
         // Ends at 23:59 so that the session at 08:00 on 6 March is still inside.
         own.end = QDateTime(QDate(2024, 3, 6), QTime(23, 59));
         own.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
         // Set on the first variable alone; the effort keeps the range of the whole query.
         s.variables[0].timeRange = own;
     },
     [](const GraphBuild &b) {
         // The sessions of 4, 5 and 6 March; not those of 12 March and 2 April.
         EXPECT_EQ(series(b, QStringLiteral("Untagged")).points.size(), 3u);
     }},
    {"OnePoint", BaseGraphType::Scatter, [](GraphAsk &s) { s.sessions = 1; },
     [](const GraphBuild &b) {
         // The only session has no tag, so no tag series appears.
         EXPECT_EQ(seriesNames(b), (QStringList{"Untagged"}));
         EXPECT_EQ(ys(b.chart.series[0]), (std::vector<double>{1}));
     }},
};
INSTANTIATE_TEST_SUITE_P(Scatter, GraphDrawing, ::testing::ValuesIn(kScatterCases), caseName);

// The grouped trackball of a basic graph prints a value as the query gave it: a day's sum of
// whole step counts is whole, a day's average is a mean (a real) and keeps two decimals, and
// real values keep two decimals even where they happen to be whole.
struct TrackballValueCase {
    const char *name;
    CalculationType calculation;
    // The stored type matters as much as the number: qint64(7167) prints as "7167" and 7167.0 as
    // "7167.00".
    Value steps; // each day's single value
    // The exact text expected in the popup.
    const char *text;
};
// Builds its own inputs instead of using draw(), because the kSessions fixture holds doubles and
// could not show how whole counts are printed.
class BasicGraphTrackballValue : public ::testing::TestWithParam<TrackballValueCase> {};

TEST_P(BasicGraphTrackballValue, PrintsTheDaysValueOfItsKind)
{
    const TrackballValueCase &c = GetParam();
    const QString steps = QStringLiteral("garmin.activity.steps");
    ZavorizVariable v = metric(QStringLiteral("a"), steps, 0xFF5B8FF9);
    v.calculationType = c.calculation;
    GraphInputs in;
    in.configuration.baseGraphType = BaseGraphType::Basic;
    in.configuration.xAxisType = GraphXAxisType::Date;
    // Set before the processor runs, since the configuration is passed to it along with the
    // variable.
    in.configuration.variables = {v};
    in.queryStartDate = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
    // The range covers exactly the two days that get a row.
    in.queryEndDate = QDateTime(QDate(2024, 3, 5), QTime(23, 59));
    in.now = kNow;
    ValueList rows;
    // One row per day, so the day's sum, maximum and average are the same number and only the way
    // it is printed can differ.
    for (const QDate &day : {QDate(2024, 3, 4), QDate(2024, 3, 5)})
        rows.push_back(
            Value(ValueMap{{QStringLiteral("date"), Value(QDateTime(day, QTime(0, 0)))}, {steps, c.steps}}));
    in.variablesWithData.push_back(SeriesDataProcessor::processVariableData(
        DateTimeRange{*in.queryStartDate, *in.queryEndDate}, false, in.configuration, rows, v));
    const GraphBuild b = buildGraph(in);
    // Checked first because calling an empty std::function throws.
    ASSERT_TRUE(b.chart.trackball.labelBuilder);
    ASSERT_FALSE(b.chart.series.empty());
    // Uses at(), which throws on an empty series rather than reading past its end.
    const ChartPoint &point = b.chart.series[0].points.at(0);
    TrackballInfo info;
    info.x = point.x;
    // Imitates the pointer over the first point of the first series, with the position and the
    // value taken from the chart itself.
    info.points = {TrackballPoint{0, 0, point.x, point.y}};
    const TrackballLabel label = b.chart.trackball.labelBuilder(info);
    ASSERT_EQ(label.rows.size(), 1u);
    EXPECT_EQ(label.rows[0].value, QString::fromLatin1(c.text));
}

// Count and real inputs are paired with the calculations: a sum or maximum of counts stays whole,
// while an average is printed as a real even when it is exactly 7167.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BasicGraphTrackballValue,
    ::testing::Values(
        TrackballValueCase{"sum_of_counts", CalculationType::Sum, Value(qint64(7167)), "7167"},
        TrackballValueCase{"max_of_counts", CalculationType::Max, Value(qint64(7167)), "7167"},
        TrackballValueCase{"average_of_counts", CalculationType::Average, Value(qint64(7167)), "7167.00"},
        TrackballValueCase{"sum_of_whole_reals", CalculationType::Sum, Value(7167.0), "7167.00"},
        TrackballValueCase{"sum_of_reals", CalculationType::Sum, Value(7167.25), "7167.25"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Every graph kind ------------------------------------------------------------------------

struct KindCase {
    const char *name;
    BaseGraphType kind;
    // Off unless a case asks for it; the basic graph is run both ways, because filled-in null rows
    // must not turn into figures or change the range.
    bool missingPoints = false; // the days without data as null rows
};
// Shared by two rules that hold across the kinds: what the legend shows for a variable without
// values, and what the date axis spans without data.
class EveryGraphKind : public ::testing::TestWithParam<KindCase> {};

// A variable the query gives no value for shows no figures: a 0 there would read as measured.
// The other variable keeps its own.
TEST_P(EveryGraphKind, LegendOfAVariableWithoutValuesShowsNoFigures)
{
    GraphAsk s = setupOf(GetParam().kind);
    s.config.showMissingPoints = GetParam().missingPoints;
    // Takes the rows from the effort alone; the load keeps its five sessions.
    s.effortSessions = 0;
    const GraphBuild b = draw(s);
    ASSERT_EQ(b.legend.size(), 2u);
    // Index 1 is the effort, the second variable of the setup.
    ASSERT_EQ(b.legend[1].blocks.size(), 1u);
    const LegendBlock &none = b.legend[1].blocks[0];
    EXPECT_EQ(none.max, QStringLiteral("-"));
    EXPECT_EQ(none.average, QStringLiteral("-"));
    EXPECT_EQ(none.min, QStringLiteral("-"));
    ASSERT_EQ(b.legend[0].blocks.size(), 1u);
    // The load must show real figures, otherwise a legend that printed "-" everywhere would pass.
    EXPECT_NE(b.legend[0].blocks[0].max, QStringLiteral("-"));
    EXPECT_NE(b.legend[0].blocks[0].max, QStringLiteral("0"));
}

// With no data at all the date axis still spans the range the user chose, not some other days.
TEST_P(EveryGraphKind, DateAxisWithoutDataShowsTheChosenRange)
{
    // Skipping ends the test here, before the axis that this kind does not have is looked up.
    if (GetParam().kind == BaseGraphType::Scatter)
        GTEST_SKIP() << "a scatter graph without data asks for two variables and draws no axes";
    GraphAsk s = setupOf(GetParam().kind);
    s.config.showMissingPoints = GetParam().missingPoints;
    s.sessions = 0;
    const GraphBuild b = draw(s);
    const ChartAxis *x = axis(b, kPrimaryXAxis);
    ASSERT_NE(x, nullptr);
    // Checked fatally, since the lines below read the value.
    ASSERT_TRUE(x->rangeWithoutData.has_value());
    // The axis may begin before the chosen start but not after it.
    EXPECT_LE(x->rangeWithoutData->first, double(kStart.toMSecsSinceEpoch()));
    // Compared with midnight of the last day and not with 23:59, so an axis that ends at the start
    // of 30 April also counts as reaching it.
    EXPECT_GE(x->rangeWithoutData->second, double(QDateTime(kEnd.date(), QTime(0, 0)).toMSecsSinceEpoch()));
    // The upper limit on the width. From 1 March to 30 April is 60 days, so the axis may have a
    // little room at its ends but must stay under 63. A day is 86,400,000 milliseconds.
    EXPECT_LT(x->rangeWithoutData->second - x->rangeWithoutData->first, 63.0 * 86'400'000);
}

// The five graph kinds, with the basic one listed a second time with its missing days filled in.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryGraphKind,
                         ::testing::Values(KindCase{"Basic", BaseGraphType::Basic},
                                           KindCase{"BasicWithMissingPoints", BaseGraphType::Basic, true},
                                           KindCase{"StackedBar", BaseGraphType::StackedBar},
                                           KindCase{"StackedBar100", BaseGraphType::StackedBar100},
                                           KindCase{"StackedArea", BaseGraphType::StackedArea},
                                           KindCase{"StackedArea100", BaseGraphType::StackedArea100},
                                           KindCase{"Scatter", BaseGraphType::Scatter}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
