/*
 * Checks the three ready-made dashboards that getPremadeDashboards builds from the name of a
 * training integration and the name of a recovery integration. The tests find a widget by its
 * title with named() and reduce a graph to its variable names with variablesOf(), so an
 * expectation can be a plain list of strings. One parameterised suite varies the training
 * integration, while the other tests fix both names and look at values, identifiers and the round
 * trip through maps. Each test builds its own set, so they share no data and can run in any order.
 */
#include "home/dashboard/premade_dashboards.h"

#include <gtest/gtest.h>

#include <QSet>

namespace zavoriz {
namespace {

// The result refers into the dashboard's own widget vector, so the caller must keep the
// DashboardList alive while using it. That is why the tests hold the set in a local before calling
// this. If two widgets had the same name, the first would be given.
const ZavorizWidget &named(const NamedDashboard &dashboard, const QString &name)
{
    for (const ZavorizWidget &w : dashboard.widgets)
        if (w.name == name)
            return w;
    // A non-fatal failure is the one that fits here: the fatal macros return without a value,
    // which a function giving back a reference cannot do.
    ADD_FAILURE() << "no widget " << name.toStdString();
    // Static, so the reference handed out after a miss stays valid once the function has returned.
    // The test goes on with an empty widget and reports its other mismatches too.
    static const ZavorizWidget none;
    return none;
}

// Keeps the order of the graph's variables, which lets callers check a position as well as a name.
// A widget without a graph gives an empty list, so a comparison fails normally instead of reading
// an empty optional.
QStringList variablesOf(const ZavorizWidget &widget)
{
    QStringList out;
    if (widget.graphConfiguration)
        for (const ZavorizVariable &v : widget.graphConfiguration->variables)
            out << v.variable;
    return out;
}

TEST(PremadeDashboards, ThreeDashboardsOfSevenNineAndFourWidgets)
{
    const DashboardList set = getPremadeDashboards("polar", "oura");
    // Fatal, because the lines below index the set up to position 2.
    ASSERT_EQ(set.size(), 3u);
    // The order matters as well as the names: the other tests reach the running, cycling and sleep
    // dashboards as set[0], set[1] and set[2].
    EXPECT_EQ(set[0].name, "Running Dashboard");
    EXPECT_EQ(set[1].name, "Cycling Dashboard");
    EXPECT_EQ(set[2].name, "Sleep Dashboard");
    EXPECT_EQ(set[0].widgets.size(), 7u);
    EXPECT_EQ(set[1].widgets.size(), 9u);
    EXPECT_EQ(set[2].widgets.size(), 4u);
}

struct IntegrationCase {
    // Doubles as the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *training;
    // The complete expected list. A single entry therefore states that the graph has no load
    // variable beside the distance.
    QStringList cyclingDistanceGraph;
    QString runningLoad;
};

class PremadeByTraining : public ::testing::TestWithParam<IntegrationCase> {};

// The recovery integration stays "oura" in each case, so a difference between the cases can come
// only from the training argument.
TEST_P(PremadeByTraining, TrainingIntegrationDecidesTheLoadVariables)
{
    const IntegrationCase &c = GetParam();
    const DashboardList set = getPremadeDashboards(c.training, "oura");
    EXPECT_EQ(variablesOf(named(set[1], "Weekly Cycling Distance with exercise load")),
              c.cyclingDistanceGraph);
    // value(1) gives an empty string when the list is too short, so a missing load variable shows
    // up as a mismatch and not as an access out of range.
    EXPECT_EQ(variablesOf(named(set[0], "Weekly Running Distance and load")).value(1), c.runningLoad);
}

// Garmin is the one case with a load in the cycling graph. The running graph has a load in all
// four, under the name cardio_load for Polar and exercise_load for the rest.
INSTANTIATE_TEST_SUITE_P(
    Integrations, PremadeByTraining,
    ::testing::Values(IntegrationCase{"garmin",
                                      {"garmin.training.distance", "garmin.training.exercise_load"},
                                      "garmin.training.exercise_load"},
                      IntegrationCase{"polar", {"polar.training.distance"}, "polar.training.cardio_load"},
                      IntegrationCase{"oura", {"oura.training.distance"}, "oura.training.exercise_load"},
                      IntegrationCase{
                          "zavoriz", {"zavoriz.training.distance"}, "zavoriz.training.exercise_load"}),
    [](const auto &info) { return std::string(info.param.training); });

TEST(PremadeDashboards, GarminCyclingGraphHasTheLoadOnTheRight)
{
    const DashboardList set = getPremadeDashboards("garmin", "oura");
    const ZavorizWidget &c1 = named(set[1], "Weekly Cycling Distance with exercise load");
    ASSERT_TRUE(c1.graphConfiguration);
    const GraphConfiguration &g = *c1.graphConfiguration;
    EXPECT_EQ(g.xAxisType, GraphXAxisType::Week);
    EXPECT_EQ(g.xAxis, "startTime");
    EXPECT_EQ(g.stackedColumn, "none");
    // Both the range and its quick selection may be absent, so both are tested before the double
    // dereference in the next check.
    ASSERT_TRUE(g.datetimerange && g.datetimerange->quickSelection);
    EXPECT_EQ(*g.datetimerange->quickSelection, ZavorizWidgetTimeRangeQuickSelection::CurrentCalendarYear);
    ASSERT_EQ(g.variables.size(), 2u);
    EXPECT_EQ(g.variables[0].name, "Distance");
    EXPECT_EQ(g.variables[1].name, "Load");
    EXPECT_EQ(g.variables[1].color, 0xFFFFAB40u);
    EXPECT_EQ(g.variables[1].type, GraphType::SmoothLine);
    EXPECT_EQ(g.variables[1].yAxisSide, YAxisSide::Right);
    EXPECT_EQ(g.variables[1].position, 1);
}

TEST(PremadeDashboards, RecoveryIntegrationNamesEverySleepVariable)
{
    // The two arguments differ on purpose: a "polar" prefix on a sleep variable would show that
    // the training name had been used for it. The running dashboard's recovery graph is checked
    // too, since it also takes its names from the second argument.
    const DashboardList set = getPremadeDashboards("polar", "zavoriz");
    const ZavorizWidget &score = named(set[2], "Average Sleep Score");
    ASSERT_TRUE(score.queryVariable);
    EXPECT_EQ(score.queryVariable->variable, "zavoriz.sleep.score");
    EXPECT_EQ(score.queryVariable->type, CalculationType::Average);
    EXPECT_EQ(variablesOf(named(set[0], "Weekly Recovery")),
              (QStringList{"zavoriz.sleep.hr_average", "zavoriz.sleep.hr_min", "zavoriz.sleep.hrv_avg",
                           "zavoriz.sleep.hrv_min"}));
    EXPECT_EQ(variablesOf(named(set[2], "Sleep Duration")), QStringList{"zavoriz.sleep.duration"});
}

TEST(PremadeDashboards, RecordsCarryTheTablesValues)
{
    const DashboardList set = getPremadeDashboards("garmin", "oura");
    const ZavorizWidget &runs = named(set[0], "Recent Runs");
    EXPECT_EQ(runs.type, ZavorizWidgetType::TrainingList);
    EXPECT_EQ((QList<qint64>{runs.x, runs.y, runs.width, runs.height}), (QList<qint64>{0, 4, 4, 3}));
    EXPECT_EQ(runs.maxItems, 5);
    EXPECT_EQ(runs.orderBy, "startTime");
    EXPECT_EQ(runs.orderType, OrderType::Descending);
    EXPECT_EQ(runs.columns.size(), 5);
    EXPECT_EQ(runs.columns.value(2), "garmin.training.pace");
    ASSERT_EQ(runs.filters.size(), 1u);
    EXPECT_EQ(runs.filters[0].dataField(), "type");
    EXPECT_EQ(runs.filters[0].comparison(), QuerableItemFilterComparison::Equal);
    EXPECT_EQ(runs.filters[0].values(), (ValueList{Value(QString("run")), Value(QString("running"))}));
    EXPECT_FALSE(runs.timeRange.start.has_value());
    EXPECT_EQ(runs.timeRange.quickSelection, ZavorizWidgetTimeRangeQuickSelection::CurrentCalendarYear);

    const ZavorizWidget &goal = named(set[0], "Weekly Running Goal");
    ASSERT_TRUE(goal.progressTarget);
    EXPECT_EQ(goal.progressTarget->target, 10000.0);
    EXPECT_EQ(goal.progressTarget->granularity, ProgressTargetGranularity::Weekly);
    EXPECT_EQ(goal.progressTarget->limitType, LimitType::LessThan);
    EXPECT_EQ(goal.timeRange.quickSelection, ZavorizWidgetTimeRangeQuickSelection::CurrentCalendarWeek);

    const ZavorizWidget &zones = named(set[1], "Cycling Power Distribution");
    ASSERT_TRUE(zones.graphConfiguration);
    EXPECT_EQ(zones.graphConfiguration->baseGraphType, BaseGraphType::StackedBar);
    // Positions start at zero, so zone 5 is found at index 4.
    EXPECT_EQ(variablesOf(zones).value(4), "garmin.training.power_zone_5");
    EXPECT_EQ(zones.graphConfiguration->variables[3].color, 0xFFEE6C4Du);
    EXPECT_FALSE(zones.graphConfiguration->variables[0].timeRange.has_value());

    const ZavorizWidget &sleepList = named(set[2], "Recent Sleep");
    EXPECT_EQ(sleepList.type, ZavorizWidgetType::SleepList);
    EXPECT_TRUE(sleepList.columns.isEmpty());
    EXPECT_TRUE(sleepList.filters.empty());
    const ZavorizWidget &calendar = named(set[2], "Sleep Quality Calendar");
    ASSERT_TRUE(calendar.calendarConfiguration);
    EXPECT_EQ(calendar.calendarConfiguration->maxHeightFactor, 0.4);
    EXPECT_TRUE(calendar.calendarConfiguration->selectedVariables.empty());
    EXPECT_FALSE(calendar.clockGraphConfiguration.has_value());
}

// Identifiers of widgets, filters, graphs and variables from two calls go into one set, while
// count goes up once per insertion. A set drops repeats, so a single identifier used twice would
// leave it one smaller than count.
TEST(PremadeDashboards, EveryCallMakesNewIdentifiers)
{
    QSet<QString> ids;
    size_t count = 0;
    QStringList layout[2];
    for (int call = 0; call < 2; ++call)
        for (const NamedDashboard &d : getPremadeDashboards("garmin", "oura"))
            for (const ZavorizWidget &w : d.widgets) {
                // The text leaves the identifiers out, as they must differ between the calls. The
                // + binds before the <<, so each widget adds exactly one string to the list.
                layout[call] << QStringLiteral("%1/%2/%3,%4").arg(d.name, w.name).arg(w.x).arg(w.y) +
                                    variablesOf(w).join(',');
                ids.insert(w.id);
                ++count;
                for (const ZavorizFilter &f : w.filters) {
                    ids.insert(f.id());
                    ++count;
                }
                if (w.graphConfiguration) {
                    ids.insert(w.graphConfiguration->id);
                    ++count;
                    for (const ZavorizVariable &v : w.graphConfiguration->variables) {
                        ids.insert(v.key);
                        ++count;
                    }
                }
            }
    // Shows that fresh identifiers are the difference and that names, positions and variables come
    // out the same, in the same order.
    EXPECT_EQ(layout[0], layout[1]);
    EXPECT_EQ(size_t(ids.size()), count);
}

TEST(PremadeDashboards, MapsReadBackAsTheSameRecords)
{
    for (const NamedDashboard &d : getPremadeDashboards("polar", "oura"))
        for (const ZavorizWidget &w : d.widgets) {
            const ZavorizWidget back = ZavorizWidget::fromMap(w.toMap());
            EXPECT_FALSE(back.isFallback()) << w.name.toStdString() << " " << back.readError().toStdString();
            // A range without dates reads back with its start 30 days ago; everything else is kept.
            EXPECT_EQ(back.timeRange.quickSelection, w.timeRange.quickSelection);
            // The second trip is compared with the first and not with w, because the first read
            // has already filled in a start date. From then on the text has to stay stable.
            const ZavorizWidget again = ZavorizWidget::fromMap(back.toMap());
            EXPECT_EQ(again.toMap().toJsonText(), back.toMap().toJsonText()) << w.name.toStdString();
        }
}

} // namespace
} // namespace zavoriz
