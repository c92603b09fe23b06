/*
 * Drives the metrics page controller without its page: which queries its graphs cause, which time
 * range and filters win, how graphs are placed, and how layout, saved views and dashboards reach
 * their stores. MetricsExplorer tests use the real database and files of ExplorerWorld and count
 * the queries; others give the controller empty or hand-made services. Answers arrive through the
 * event loop, so tests wait with settled() before they look at data, errors or toasts. The last
 * tests cover opening a dashboard widget in the explorer and merging an edit back into a widget.
 */
#include "metrics/metrics_page_controller.h"

#include "metrics/metrics_explorer_fixture.h"
#include "metrics/metrics_explorer_graphs_of_controller.h"
#include "metrics/graph_widget_edit.h"
#include "common_components/graph/graph_editor_rules.h"
#include "platform/preferences_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace zavoriz {
namespace {

using namespace zavoriz::testing;

class MetricsExplorer : public ::testing::Test {
protected:
    // A controller whose one graph holds the given metrics over the first 20 days of March.
    std::unique_ptr<MetricsPageController> controllerWith(std::vector<ZavorizVariable> variables)
    {
        // Tests look the graph up by this id, so it is fixed here.
        GraphConfiguration graph = MetricsPageController::newGraph("[#00001]", 0, false);
        graph.variables = std::move(variables);
        MetricsPageController::Initial initial;
        initial.graphConfiguration = graph;
        // The page range covers all sessions of the world. A metric without a range of its own
        // therefore sees 20 garmin or 10 polar rows.
        initial.dashboardWidgetTimeRange = exploreRange();
        return std::make_unique<MetricsPageController>(m_world.services(), initial);
    }

    // Looks at the first graph only. A metric without a record gives size_t(-1), so it cannot be
    // mistaken for one whose query found no rows.
    size_t rawRowsOf(const MetricsPageController &controller, const QString &key) const
    {
        for (const ZavorizVariableWithData &d : controller.graphData(controller.graphs().front().id))
            if (d.variable.key == key)
                return d.rawData.size();
        return size_t(-1);
    }

    // A saved-views file whose second element does not read; gives its bytes.
    QByteArray writeMalformedSavedViews()
    {
        // Nothing has written to the settings folder yet, so it has to be made before the file can
        // be opened.
        QDir().mkpath(m_world.settingsPath());
        const QByteArray text = R"([{"name":"ok","graphs":[]},{"name":5}])";
        QFile file(m_world.savedViewsFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return text;
    }

    // Controllers are locals of the test bodies and so are gone before this member, whose stores
    // they point to.
    ExplorerWorld m_world;
};

TEST_F(MetricsExplorer, MetricsWithoutOwnOptionsShareOneQueryAndGetOnlyTheirRows)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories"), exploreVariable("p", "polar.training.calories")});
    settled(controller->updateData());
    // Both metrics use the page's range and filters, so one query asks for both. The answer is
    // then split: 20 rows for g and 10 for p, not 30 for each.
    EXPECT_EQ(m_world.queries, 1);
    EXPECT_EQ(rawRowsOf(*controller, "g"), size_t(ExplorerWorld::garminDays));
    EXPECT_EQ(rawRowsOf(*controller, "p"), size_t(ExplorerWorld::polarDays));
}

TEST_F(MetricsExplorer, EachMetricWithOptionsOfItsOwnCostsOneMoreQuery)
{
    ZavorizVariable filtered = exploreVariable("f", "garmin.training.calories");
    // Garmin calories run from 300 to 319, so above 309 leaves ten sessions.
    filtered.filters = {caloriesAbove(309)};
    ZavorizVariable ranged = exploreVariable("r", "garmin.training.calories");
    // Day 4 ends at noon here, which still includes its session at 07:00. That makes five rows for
    // days 0 to 4; the sixth allowed below is the session of day 5.
    ranged.timeRange = ZavorizWidgetTimeRange{exploreDay(0), exploreDay(4, 12), ZavorizWidgetTimeRangeQuickSelection::Custom};
    auto controller = controllerWith({exploreVariable("p", "polar.training.calories"), filtered, ranged});
    settled(controller->updateData());
    // One query for f, one for r and one for the joint metrics, which here is p alone.
    EXPECT_EQ(m_world.queries, 3);
    EXPECT_EQ(rawRowsOf(*controller, "f"), 10u);   // 310 .. 319
    // Its own range (the query reads whole days, up to the day after the end).
    EXPECT_GE(rawRowsOf(*controller, "r"), 5u);
    EXPECT_LE(rawRowsOf(*controller, "r"), 6u);
    // Own metrics come first, then the joint ones.
    const auto &data = controller->graphData("[#00001]");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].variable.key, "f");
    EXPECT_EQ(data[2].variable.key, "p");
}

TEST_F(MetricsExplorer, OnlyOwnMetricsMakeNoJointQueryAndAGraphWithoutMetricsNone)
{
    ZavorizVariable ranged = exploreVariable("r", "garmin.training.calories");
    ranged.timeRange = exploreRange(0, 5);
    auto controller = controllerWith({ranged});
    settled(controller->updateData());
    EXPECT_EQ(m_world.queries, 1);

    // Both controllers count into the same world, so the counter starts again for the second.
    m_world.queries = 0;
    auto empty = controllerWith({});
    QSignalSpy data(empty.get(), &MetricsPageController::graphsDataChanged);
    settled(empty->updateData());
    EXPECT_EQ(m_world.queries, 0);
    // The notice comes even though nothing was asked, so a listener learns that the update is
    // over.
    EXPECT_EQ(data.count(), 1);
    EXPECT_TRUE(empty->graphData("[#00001]").empty());
}

// A metric just turned into a range, before its two metrics are chosen, asks for nothing; its
// graph still gets its record (empty), so the chart shows and asks for the range metrics
// instead of the page saying there are no metrics.
TEST_F(MetricsExplorer, ARangeMetricWithoutItsMetricsGetsAnEmptyRecordWithoutAQuery)
{
    ZavorizVariable range = exploreVariable("r", "garmin.training.calories");
    // Only the type changes. The metric string is still set, which is what separates this case
    // from the unchosen metric further down.
    range.type = GraphType::Range;
    auto controller = controllerWith({range});
    settled(controller->updateData());
    EXPECT_EQ(m_world.queries, 0);
    const auto &data = controller->graphData("[#00001]");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].variable.key, "r");
    EXPECT_TRUE(data[0].rawData.empty());

    // A metric without a metric string still draws no graph.
    m_world.queries = 0;
    auto unchosen = controllerWith({exploreVariable("u", "")});
    settled(unchosen->updateData());
    EXPECT_EQ(m_world.queries, 0);
    EXPECT_TRUE(unchosen->graphData("[#00001]").empty());
}

TEST(MetricsExplorerGraphs, AFailedQueryLeavesTheGraphWithoutSeries)
{
    MetricsPageServices services;
    // The future has already failed when it is handed over, so the error path runs without a
    // database.
    services.query = [](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
        return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("database closed")));
    };
    GraphConfiguration graph = MetricsPageController::newGraph("g", 0, false);
    graph.variables = {exploreVariable("v", "garmin.training.calories")};
    MetricsPageController controller(services, {.graphConfiguration = graph});
    QSignalSpy data(&controller, &MetricsPageController::graphsDataChanged);
    // Capturing has to start before the fetch, or the message would be missed.
    const zavoriz::testing::LogCapture log;
    // The returned future ends normally: the failure goes to the log, and the graph is left with
    // no series, while the notice still goes out once.
    settled(controller.fetchDataForGraph("g"));
    EXPECT_EQ(data.count(), 1);
    EXPECT_TRUE(controller.graphData("g").empty());
    EXPECT_TRUE(log.contains("Error fetching graph data for g: database closed")) << log.messages().join('\n').toStdString();
    settled(controller.fetchDataForGraph("gone"));   // an unknown id never fails either
    EXPECT_TRUE(log.contains("Error fetching graph data for gone: no graph has this id"));
}

// Precedence of time ranges and filters: metric, graph, page, default; the first non-empty
// filter list wins, lists are never merged.
struct PrecedenceCase {
    // Also used as the name of the generated test, so it must be unique and made of letters,
    // digits or underscores.
    const char *name;
    // Each flag says whether that level gets a value of its own; an unset level must be skipped.
    bool metricRange, graphRange, pageRange;
    bool metricFilters, graphFilters, pageFilters;
    const char *expectedRange;     // "metric", "graph", "page", "default"
    const char *expectedFilters;   // "metric", "graph", "page", "none"
};

class Precedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, FirstSetLevelWins)
{
    const PrecedenceCase &c = GetParam();
    // Each level gets a different value, so equality alone tells which one won: the metric has 2
    // March, the graph 3 to 4 March and the page 4 to 6 March.
    const ZavorizWidgetTimeRange metricRange = exploreRange(1, 1), graphRange = exploreRange(2, 2), pageRange = exploreRange(3, 3);
    const ZavorizFilter metricFilter = caloriesAbove(1), graphFilter = caloriesAbove(2), pageFilter = caloriesAbove(3);
    ZavorizVariable v = exploreVariable("v", "garmin.training.calories");
    if (c.metricRange)
        v.timeRange = metricRange;
    if (c.metricFilters)
        v.filters = {metricFilter};
    GraphConfiguration graph = MetricsPageController::newGraph("[#00002]", 0, false);
    graph.variables = {v};
    if (c.graphRange)
        graph.datetimerange = graphRange;
    if (c.graphFilters)
        graph.filters = {graphFilter};
    MetricsPageController::Initial initial;
    initial.graphConfiguration = graph;
    if (c.pageFilters)
        initial.filters = ZavorizFilters{pageFilter};
    // No query is needed: the effective range and filters are worked out from the configuration
    // alone.
    MetricsPageController controller(MetricsPageServices{}, initial);
    // A controller starts with the default range already set. The default cases depend on this
    // call being left out.
    if (c.pageRange)
        controller.setDashboardWidgetTimeRange(pageRange);

    // The default range follows the current date, so it has no fixed value to compare. Its empty
    // entry sends the check to the quick selection instead.
    const std::map<QString, std::optional<ZavorizWidgetTimeRange>> ranges{
        {"metric", metricRange}, {"graph", graphRange}, {"page", pageRange}, {"default", std::nullopt}};
    const ZavorizWidgetTimeRange range = controller.getEffectiveTimeRangeForVariable("[#00002]", "v");
    if (const auto &expected = ranges.at(c.expectedRange))
        EXPECT_EQ(range, *expected);
    else
        EXPECT_EQ(range.quickSelection, ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate);

    const std::map<QString, ZavorizFilters> filters{
        {"metric", {metricFilter}}, {"graph", {graphFilter}}, {"page", {pageFilter}}, {"none", {}}};
    EXPECT_EQ(controller.getEffectiveFiltersForVariable("[#00002]", "v"), filters.at(c.expectedFilters));
}

// Range and filters are resolved separately. In rangeFromGraphFiltersFromPage the graph has only a
// range and the page only filters, so the range comes from the graph while the filters come from
// the page.
INSTANTIATE_TEST_SUITE_P(
    Levels, Precedence,
    ::testing::Values(PrecedenceCase{"all", true, true, true, true, true, true, "metric", "metric"},
                      PrecedenceCase{"graphAndPage", false, true, true, false, true, true, "graph", "graph"},
                      PrecedenceCase{"pageOnly", false, false, true, false, false, true, "page", "page"},
                      PrecedenceCase{"nothing", false, false, false, false, false, false, "default", "none"},
                      PrecedenceCase{"metricOverPage", true, false, true, true, false, true, "metric", "metric"},
                      PrecedenceCase{"rangeFromGraphFiltersFromPage", false, true, false, false, false, true, "graph", "page"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MetricsExplorerPage, ThePageRangeStartsAsTheDefaultRange)
{
    MetricsPageController controller(MetricsPageServices{});
    ASSERT_TRUE(controller.dashboardWidgetTimeRange());
    EXPECT_EQ(controller.dashboardWidgetTimeRange()->quickSelection, ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate);
    // Without an initial graph the page is not empty: it holds one graph that has no metrics.
    ASSERT_EQ(controller.graphs().size(), 1u);
    EXPECT_TRUE(controller.graphs().front().variables.empty());
}

// Lists positions in the order the controller holds its graphs, so comparing the result checks the
// sorting as well as the values.
std::vector<qint64> positions(const MetricsPageController &controller)
{
    std::vector<qint64> out;
    for (const GraphConfiguration &g : controller.graphs())
        out.push_back(g.position);
    return out;
}

TEST(MetricsExplorerGraphs, AddGraphGoesOneAboveTheHighestPosition)
{
    GraphConfiguration first = MetricsPageController::newGraph("[#00000]", 0, false);
    MetricsPageController controller(MetricsPageServices{}, {.graphConfiguration = first});
    // An id the controller does not know is added, not ignored. This leaves a gap between 0 and 3,
    // and the next graph must get 4; counting the graphs would have given 2.
    controller.onChangeGraphChanged(MetricsPageController::newGraph("[#00003]", 3, false));
    controller.addGraph();
    EXPECT_EQ(positions(controller), (std::vector<qint64>{0, 3, 4}));
    const GraphConfiguration &added = controller.graphs().back();
    ASSERT_EQ(added.variables.size(), 1u);
    EXPECT_EQ(added.variables[0].calculationType, CalculationType::Average);
    // The colour must be fully opaque, whatever hue the new metric was given.
    EXPECT_EQ(qAlpha(added.variables[0].color), 0xFF);
    EXPECT_TRUE(added.startYAxisFromZero);
}

TEST(MetricsExplorerGraphs, AnUnknownGraphIsInsertedAtItsPosition)
{
    MetricsPageController controller(MetricsPageServices{}, {.graphConfiguration = MetricsPageController::newGraph("a", 0, false)});
    controller.onChangeGraphChanged(MetricsPageController::newGraph("b", 1, false));
    controller.onChangeGraphChanged(MetricsPageController::newGraph("c", 2, false));
    // Position 1 is taken by b. The new graph gets it, and the graphs from there on move up by
    // one: b from 1 to 2, c from 2 to 3.
    controller.onChangeGraphChanged(MetricsPageController::newGraph("new", 1, false));
    EXPECT_EQ(positions(controller), (std::vector<qint64>{0, 1, 2, 3}));
    QStringList ids;
    for (const GraphConfiguration &g : controller.graphs())
        ids << g.id;
    EXPECT_EQ(ids, (QStringList{"a", "new", "b", "c"}));
}

TEST_F(MetricsExplorer, ALegendChangeKeepsTheSeriesUntilNewOnesArriveABaseTypeChangeEmptiesThem)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    settled(controller->updateData());
    ASSERT_FALSE(controller->graphData("[#00001]").empty());

    controller->onChangeGraphChanged(controller->graphs().front().copyWith({.showLegend = false}));
    // The event loop has not run since the change, so this is still the old series. The chart
    // keeps something to draw meanwhile.
    EXPECT_FALSE(controller->graphData("[#00001]").empty());
    settled(controller->fetchDataForGraph("[#00001]"));

    controller->onChangeGraphChanged(controller->graphs().front().copyWith({.baseGraphType = BaseGraphType::StackedBar}));
    // A new base type empties the series at once, before any answer; the fetch below fills it
    // again.
    EXPECT_TRUE(controller->graphData("[#00001]").empty());
    settled(controller->fetchDataForGraph("[#00001]"));
    EXPECT_FALSE(controller->graphData("[#00001]").empty());
}

// The explorer page rebuilds its cards on graphsChanged, and the card's handler that called in
// may own the id and the graph it passed: the controller works on copies of them.
TEST_F(MetricsExplorer, ChangesKeepTheirGraphWhenTheCallersValuesChangeDuringTheNotice)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    settled(controller->updateData());
    auto id = std::make_unique<QString>(QStringLiteral("[#00001]"));
    auto graph = std::make_unique<GraphConfiguration>(controller->graphs().front());
    // The handler overwrites the very objects handed to the controller while its call is still
    // running. Code that read them again after the notice would look for, or store data under,
    // "[#gone!]".
    QObject::connect(controller.get(), &MetricsPageController::graphsChanged, controller.get(), [&] {
        *id = QStringLiteral("[#gone!]");
        graph->id = QStringLiteral("[#gone!]");
    });

    std::vector<ZavorizVariable> variables = controller->graphs().front().variables;
    variables.push_back(exploreVariable("p", "polar.training.calories"));
    settled(controller->saveVariables(*id, variables));
    // Two records under the real id show that the fetch after the notice still used the id from
    // the start of the call.
    ASSERT_EQ(controller->graphData("[#00001]").size(), 2u);
    EXPECT_EQ(rawRowsOf(*controller, "p"), size_t(ExplorerWorld::polarDays));
    EXPECT_EQ(controller->graphsData().count("[#gone!]"), 0u);

    *graph = controller->graphs().front().copyWith({.baseGraphType = BaseGraphType::StackedBar});
    // The first notice had renamed this object, which is why it was filled again just above. This
    // call renames it once more.
    controller->onChangeGraphChanged(*graph);
    settled(controller->fetchDataForGraph("[#00001]"));
    // Had the changed id been used, the graph would count as unknown and be inserted as a second
    // one.
    EXPECT_EQ(controller->graphs().size(), 1u);
    EXPECT_EQ(controller->graphs().front().baseGraphType, BaseGraphType::StackedBar);
    EXPECT_EQ(controller->graphData("[#00001]").size(), 2u);
    EXPECT_EQ(controller->graphsData().count("[#gone!]"), 0u);
}

TEST(MetricsExplorerGraphs, AnAnswerOlderThanTheNewestRequestIsDropped)
{
    // Each request's promise is kept here unanswered, so the test chooses the order in which the
    // answers arrive.
    std::vector<std::shared_ptr<QPromise<ValueList>>> held;
    MetricsPageServices services;
    services.query = [&held](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
        auto promise = std::make_shared<QPromise<ValueList>>();
        promise->start();
        held.push_back(promise);
        return promise->future();
    };
    GraphConfiguration graph = MetricsPageController::newGraph("g", 0, false);
    graph.variables = {exploreVariable("v", "garmin.training.calories")};
    MetricsPageController controller(services, {.graphConfiguration = graph});
    // Both requests are for the same graph: held[0] belongs to the older one and held[1] to the
    // newer.
    QFuture<void> older = controller.fetchDataForGraph("g");
    QFuture<void> newer = controller.fetchDataForGraph("g");
    ASSERT_EQ(held.size(), 2u);
    const qint64 day = exploreDay(1, 7).toMSecsSinceEpoch();
    // The newer request is answered first, with a single row.
    held[1]->addResult(ValueList{Value::map({{"date", day}, {"garmin.training.calories", 1}})});
    held[1]->finish();
    settled(newer);
    ASSERT_EQ(controller.graphData("g").size(), 1u);
    // The older answer comes late and is empty. If it were taken, the row count checked at the end
    // would fall from 1 to 0.
    held[0]->addResult(ValueList{});
    held[0]->finish();
    // A dropped answer must still finish its future, or this wait would never end.
    settled(older);
    ASSERT_EQ(controller.graphData("g").size(), 1u);
    EXPECT_EQ(controller.graphData("g")[0].rawData.size(), 1u);
}

TEST(MetricsExplorerGraphs, OperationsOnAGoneGraphOrMetricChangeNothing)
{
    MetricsPageController controller(MetricsPageServices{}, {.graphConfiguration = MetricsPageController::newGraph("g", 0, true)});
    // Unknown ids are ignored without a notice, so a page that redraws on graphsChanged does no
    // work for them.
    QSignalSpy graphs(&controller, &MetricsPageController::graphsChanged);
    controller.setGraphSpecificFilters("gone", {caloriesAbove(1)});
    controller.clearGraphSpecificTimeRange("gone");
    controller.onClearVariableTimeRange("g", "no such key");
    controller.removeGraph("gone");
    settled(controller.saveVariables("gone", {}));
    EXPECT_EQ(graphs.count(), 0);
    EXPECT_EQ(controller.graphs().size(), 1u);
}

TEST(MetricsExplorerGraphs, ClearingAMetricRangeKeepsItAndMovesItLast)
{
    GraphConfiguration graph = MetricsPageController::newGraph("g", 0, false);
    ZavorizVariable a = exploreVariable("a", "garmin.training.calories");
    a.timeRange = exploreRange();
    a.name = "Mine";
    graph.variables = {a, exploreVariable("b", "polar.training.calories")};
    MetricsPageController controller(MetricsPageServices{}, {.graphConfiguration = graph});
    // The order a, b becomes b, a. The cleared metric keeps its key, name and colour and loses
    // only its range.
    controller.onClearVariableTimeRange("g", "a");
    const auto &variables = controller.graphs().front().variables;
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[1].key, "a");
    EXPECT_EQ(variables[1].name, "Mine");
    EXPECT_EQ(variables[1].color, a.color);
    EXPECT_FALSE(variables[1].timeRange);
}

// Layout preference: "GraphLayoutMode.grid" is grid, any other text list, none unchanged.
struct LayoutCase {
    const char *name;
    // No value means that nothing was ever stored, which differs from a stored text that is not
    // recognised, although both end as a list.
    std::optional<QString> stored;
    GraphLayoutMode expected;
};
class StoredLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StoredLayout, ReadsTheStoredText)
{
    ExplorerWorld world;
    // The text has to be stored before onInit(), which is where the controller reads it.
    if (GetParam().stored)
        world.preferences->setString(MetricsPageController::layoutModeKey, *GetParam().stored);
    MetricsPageServices services = world.services();
    // With the query removed, the outcome rests on the stored text alone.
    services.query = {};
    MetricsPageController controller(services);
    controller.onInit();
    EXPECT_EQ(controller.layoutMode(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredLayout,
                         ::testing::Values(LayoutCase{"qualifiedGrid", QString("GraphLayoutMode.grid"), GraphLayoutMode::Grid},
                                           LayoutCase{"bareGrid", QString("grid"), GraphLayoutMode::List},
                                           LayoutCase{"qualifiedList", QString("GraphLayoutMode.list"), GraphLayoutMode::List},
                                           LayoutCase{"missing", std::nullopt, GraphLayoutMode::List}),
                         [](const auto &info) { return std::string(info.param.name); });

// A preferences store that refuses every read and write.
class BrokenPreferences final : public PreferencesStore {
public:
    std::optional<QString> string(const QString &) const override { throw std::runtime_error("store locked"); }
    bool contains(const QString &) const override { throw std::runtime_error("store locked"); }
    void setString(const QString &, const QString &) override { throw std::runtime_error("store locked"); }
    void remove(const QString &) override { throw std::runtime_error("store locked"); }
};

TEST(MetricsExplorerPage, ALayoutPreferenceThatCannotBeReadOrWrittenIsLoggedAndTheModeStillToggles)
{
    BrokenPreferences preferences;
    MetricsPageServices services;
    services.preferences = &preferences;
    MetricsPageController controller(services);
    const zavoriz::testing::LogCapture log;
    // The store throws inside this call. The exception must stop in the controller, which logs it
    // and remains on List.
    controller.onInit();
    EXPECT_EQ(controller.layoutMode(), GraphLayoutMode::List);
    EXPECT_TRUE(log.contains("Error loading layout mode preference: store locked")) << log.messages().join('\n').toStdString();
    // The mode changes although it cannot be stored, so a locked store costs only the memory of
    // the choice.
    controller.toggleLayoutMode();
    EXPECT_EQ(controller.layoutMode(), GraphLayoutMode::Grid);
    EXPECT_TRUE(log.contains("Error saving layout mode preference: store locked"));
}

TEST_F(MetricsExplorer, ToggleStoresTheLayoutForTheNextController)
{
    auto first = controllerWith({});
    first->toggleLayoutMode();
    EXPECT_EQ(m_world.preferences->string(MetricsPageController::layoutModeKey), QString("GraphLayoutMode.grid"));
    // Both controllers share the world's preferences store, and the second has no other link to
    // the first.
    auto second = controllerWith({});
    second->onInit();
    EXPECT_EQ(second->layoutMode(), GraphLayoutMode::Grid);
}

// --- saved views through the controller -------------------------------------------------------

TEST_F(MetricsExplorer, SavingTrimsTheNameAndABlankNameSavesNothing)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    // An empty text means success; anything else is the error to show.
    EXPECT_EQ(settled(controller->saveCurrentView("  x  ")).result(), QString());
    ASSERT_EQ(controller->savedViews().size(), 1);
    EXPECT_EQ(controller->savedViews()[0].name, "x");
    EXPECT_EQ(controller->savedViews()[0].graphs.size(), 1u);
    // Three spaces trim to nothing, which is refused with an error. The file then still holds the
    // one view saved before.
    EXPECT_FALSE(settled(controller->saveCurrentView("   ")).result().isEmpty());
    EXPECT_EQ(FileSavedViewsRepository::readSavedViewsIn(m_world.settingsPath()).views.size(), 1);
}

TEST_F(MetricsExplorer, ARefusedSaveKeepsAFileWithOneMalformedElementByteIdentical)
{
    const QByteArray text = writeMalformedSavedViews();
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    QSignalSpy toasts(&m_world.toasts, &ToastService::toastRequested);
    controller->onInit();
    // onInit() starts a load of its own. Waiting for another load on the same store, then running
    // the loop once more, lets the controller report the first.
    settled(m_world.savedViews->loadSavedViews());
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->savedViews().isEmpty());
    const QString error = settled(controller->saveCurrentView("new")).result();
    // The error has two layers: the controller names the view, then the repository's own message
    // follows.
    EXPECT_TRUE(error.startsWith("Error saving view \"new\": Error loading saved views")) << error.toStdString();
    // "ok" is the readable element of the file, yet deleting it is refused too, because the file
    // as a whole does not read.
    EXPECT_TRUE(settled(controller->deleteSavedView(SavedView{"ok"})).result().startsWith("Error deleting"));
    EXPECT_GE(toasts.count(), 3);   // the load, the save and the delete
    QFile file(m_world.savedViewsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

// Each refused change of a saved view names the view in its error, its toast and the log.
TEST_F(MetricsExplorer, EveryRefusedChangeOfASavedViewIsReportedByName)
{
    const QByteArray text = writeMalformedSavedViews();
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    // The spy is connected before onInit() so that the toast of the failed load is counted.
    QSignalSpy toasts(&m_world.toasts, &ToastService::toastRequested);
    const zavoriz::testing::LogCapture log;
    controller->onInit();
    // The page's own toast of the failed load, which comes after the store has logged it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toasts.count() >= 1; }, 10000)) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(log.contains("Error loading saved views: "));
    struct Change {
        const char *title;
        const char *error;   // how the error begins
        // Held as a function so that each change starts inside the loop, after the earlier toasts
        // were cleared.
        std::function<QFuture<QString>()> run;
    };
    const std::vector<Change> changes{
        {"Error updating saved view", "Error updating saved view \"ok\": Error loading saved views: ",
         [&] { return controller->updateSavedView(SavedView{"ok"}); }},
        {"Error deleting saved view", "Error deleting saved view \"ok\": Error loading saved views: ",
         [&] { return controller->deleteSavedView(SavedView{"ok"}); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.title);
        // Clearing makes the count below belong to this change alone: one refusal, one toast.
        toasts.clear();
        const QString error = settled(change.run()).result();
        const QString expected = QString::fromUtf8(change.error);
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
        EXPECT_TRUE(log.contains(expected));
        ASSERT_EQ(toasts.count(), 1);
        // The signal's first argument is the toast. Its message must be the returned error in
        // full, not just the same beginning.
        const Toast toast = toasts.at(0).at(0).value<Toast>();
        EXPECT_EQ(toast.title, change.title);
        EXPECT_EQ(toast.message, error);
    }
    QFile file(m_world.savedViewsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(MetricsExplorer, LoadingAViewGivesNewIdsAndKeepsThePageRangeWhenTheViewHasNone)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    // Page filters are set first to show that loading replaces them: the view has none, so they
    // end up empty.
    controller->setFilters({caloriesAbove(3)});
    SavedView view;
    view.name = "v";
    view.graphs = {MetricsPageController::newGraph("[#00001]", 0, true), MetricsPageController::newGraph("[#00002]", 5, true)};
    settled(controller->loadSavedView(view));
    ASSERT_EQ(controller->graphs().size(), 2u);
    // The view's first graph has the same id as the one already shown. New ids keep the loaded
    // graphs apart from it and from the stored view.
    EXPECT_NE(controller->graphs()[0].id, "[#00001]");
    // Positions are taken over as stored, gaps included: 0 and 5 stay 0 and 5.
    EXPECT_EQ(controller->graphs()[1].position, 5);
    EXPECT_TRUE(controller->filters().empty());
    // Unlike the filters, a range missing from the view leaves the page's own in place.
    EXPECT_EQ(controller->dashboardWidgetTimeRange(), exploreRange());
    ASSERT_TRUE(controller->selectedSavedView());
    // Clearing the selection only forgets which view is chosen; the two loaded graphs stay.
    controller->clearSelectedSavedView();
    EXPECT_FALSE(controller->selectedSavedView());
    EXPECT_EQ(controller->graphs().size(), 2u);
}

TEST_F(MetricsExplorer, DeletingTheSelectedViewClearsTheSelectionAnotherKeepsIt)
{
    auto controller = controllerWith({});
    settled(controller->saveCurrentView("a"));
    settled(controller->saveCurrentView("b"));
    // Selects a. Deleting b next must not touch that selection, while deleting a itself has to end
    // it.
    settled(controller->loadSavedView(controller->savedViews()[0]));
    settled(controller->deleteSavedView(controller->savedViews()[1]));
    ASSERT_TRUE(controller->selectedSavedView());
    EXPECT_EQ(controller->selectedSavedView()->name, "a");
    settled(controller->deleteSavedView(*controller->selectedSavedView()));
    EXPECT_FALSE(controller->selectedSavedView());
    EXPECT_TRUE(controller->savedViews().isEmpty());
}

TEST_F(MetricsExplorer, UpdatingAViewKeepsItsPlaceAndCreationAndSelectsIt)
{
    auto controller = controllerWith({});
    settled(controller->saveCurrentView("a"));
    settled(controller->saveCurrentView("b"));
    // A copy taken before the change, still with one graph and the original creation time.
    const SavedView a = controller->savedViews()[0];
    // The page now has two graphs. The update stores what the page shows, not the graphs of the
    // view passed in, so a ends with two.
    controller->addGraph();
    EXPECT_EQ(settled(controller->updateSavedView(a)).result(), QString());
    ASSERT_EQ(controller->savedViews().size(), 2);
    EXPECT_EQ(controller->savedViews()[0].name, "a");
    EXPECT_EQ(controller->savedViews()[0].graphs.size(), 2u);
    EXPECT_EQ(controller->savedViews()[0].createdAt, a.createdAt);
    ASSERT_TRUE(controller->selectedSavedView());
    // The selection is the updated view and not the older copy that was passed.
    EXPECT_EQ(controller->selectedSavedView()->graphs.size(), 2u);
}

// --- dashboards ------------------------------------------------------------------------------

TEST_F(MetricsExplorer, AddToDashboardWithAnUnknownIdAddsTheFirstGraphBelowTheLowestWidget)
{
    // Reaches from row 2 over 3 rows, so the first free row below it is 5.
    ZavorizWidget existing;
    existing.id = "old";
    existing.y = 2;
    existing.height = 3;
    existing.width = 4;
    m_world.dashboards.writeSingleDashboard("default", {}).waitForFinished();
    m_world.dashboards.writeSingleDashboard("other", {existing}).waitForFinished();
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    // A second graph makes the fallback visible: the unknown id further down must pick the first
    // of two.
    controller->addGraph();
    QStringList names = settled(controller->getAvailableDashboards()).result();
    // The order in which dashboards are listed is not part of the test.
    names.sort();
    EXPECT_EQ(names, (QStringList{"default", "other"}));
    settled(controller->addToDashboard("other", "no such graph"));
    const std::vector<ZavorizWidget> widgets = m_world.dashboards.getDashboardWidgets("other").result();
    ASSERT_EQ(widgets.size(), 2u);
    const ZavorizWidget &added = widgets[1];
    EXPECT_EQ(added.name, "New graph");
    EXPECT_EQ(added.type, ZavorizWidgetType::Graph);
    // x is 0, y is 2 + 3 = 5, and a new widget is 5 wide and 4 high.
    EXPECT_EQ((std::vector<qint64>{added.x, added.y, added.width, added.height}), (std::vector<qint64>{0, 5, 5, 4}));
    ASSERT_TRUE(added.graphConfiguration);
    EXPECT_EQ(added.graphConfiguration->id, "[#00001]");
    // The widget takes over the page's range, so on the dashboard it shows the same days as in the
    // explorer.
    EXPECT_EQ(added.timeRange, exploreRange());
    EXPECT_FALSE(added.hideHeader);
}

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

TEST_F(MetricsExplorer, OpenInExplorerReachesTheControllersGraphs)
{
    auto controller = controllerWith({exploreVariable("g", "garmin.training.calories")});
    // The controller is looked up through a function, which may give null. In that case, tested at
    // the end, there are simply no graphs.
    MetricsExplorerGraphsOfController graphs([&controller] { return controller.get(); });
    ASSERT_EQ(graphs.explorerGraphs().size(), 1);
    // The widget is passed in its map form, and the type and the graph configuration are enough to
    // open it.
    ValueMap widget;
    widget.insert("type", Value(QStringLiteral("graph")));
    widget.insert("graphConfiguration", MetricsPageController::newGraph("[#0000f]", 0, true).toMap());
    // No value in return means the graph was opened without a problem to report.
    EXPECT_EQ(openWidgetInExplorer(Value(widget), &graphs), std::nullopt);
    ASSERT_EQ(controller->graphs().size(), 2u);
    // The widget's graph came with position 0, which is taken here, so it is placed behind the
    // existing graph at 1.
    EXPECT_EQ(controller->graphs()[1].position, 1);
    MetricsExplorerGraphsOfController none([] { return nullptr; });
    EXPECT_TRUE(none.explorerGraphs().isEmpty());
}

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

TEST(EditedGraphWidget, TakesTheResultWhereGivenAndKeepsTheRest)
{
    ZavorizWidget found;
    found.id = "w";
    found.name = "Old";
    found.x = 3;
    found.timeRange = testing::exploreRange();
    found.graphConfiguration = MetricsPageController::newGraph("[#00001]", 0, true);
    // Title, time range and configuration stay unset, so the widget's own must survive the first
    // merge.
    MetricsPageSaveResult result;
    result.variables = {testing::exploreVariable("[#00009]", "garmin.training.calories")};
    result.hideHeader = true;
    ZavorizWidget edited = editedGraphWidget(found, result);
    EXPECT_EQ(edited.name, "Old");
    EXPECT_EQ(edited.timeRange, testing::exploreRange());
    EXPECT_TRUE(edited.hideHeader);
    EXPECT_EQ(edited.x, 3);
    ASSERT_TRUE(edited.graphConfiguration);
    EXPECT_EQ(edited.graphConfiguration->id, "[#00001]");
    // The graph keeps the widget's id while its metrics are replaced by those of the result.
    EXPECT_EQ(variableKeys(edited.graphConfiguration->variables), QStringList{"[#00009]"});

    result.title = "New";
    result.timeRange = testing::exploreRange(3, 4);
    result.configuration = MetricsPageController::newGraph("[#00002]", 0, false);
    // Starts from found again and not from the first edit, so each value checked below comes from
    // this result.
    edited = editedGraphWidget(found, result);
    EXPECT_EQ(edited.name, "New");
    EXPECT_EQ(edited.timeRange, testing::exploreRange(3, 4));
    EXPECT_EQ(edited.graphConfiguration->id, "[#00002]");
    // The metric list given in the result applies together with a new configuration as well.
    EXPECT_EQ(edited.graphConfiguration->variables.size(), 1u);
}

}  // namespace
}  // namespace zavoriz
