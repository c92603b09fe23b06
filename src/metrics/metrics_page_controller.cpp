/*
 * Holds the state of the metrics explorer page: its graphs, their fetched data, the page's time
 * range and filters, the layout mode and the saved views. A change to a graph is stored, the
 * graphs are sorted by position, a signal goes out and then that graph is fetched again; a
 * page-wide change fetches all graphs. A fetch resolves ranges and filters, plans queries, runs
 * them in sequence and processes the rows on a worker thread. Numbers given to the fetches keep
 * late answers from replacing newer data. Saved views and dashboards are reached through services
 * that may be absent.
 */
#include "metrics/metrics_page_controller.h"

#include "core/service_registry.h"
#include "common_components/graph/graph_query_plan.h"
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/toast_service.h"
#include "core/short_id.h"
#include "core/zavoriz_widget.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "home/home_page_controller.h"
#include "metrics/abstract_saved_views_repository.h"
#include "platform/preferences_store.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace zavoriz {

namespace {

Logger explorerLog()
{
    return getLogger(QStringLiteral("MetricsExplorer"));
}

template <typename T> QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

QFuture<void> readyVoid()
{
    return QtFuture::makeReadyFuture();
}

// A promise whose future a caller waits on; an unfinished one is cancelled when dropped.
template <typename T> std::shared_ptr<QPromise<T>> started()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// Waits for every future, in any order, then finishes `done`.
void whenAllDone(const std::vector<QFuture<void>> &futures, QObject *owner, std::shared_ptr<QPromise<void>> done)
{
    // Counts the futures still open: with three it goes 3, 2, 1, 0, and the last callback finishes
    // the promise. The counter is a plain number, so the callbacks must not run at the same time.
    auto left = std::make_shared<size_t>(futures.size());
    // With no futures no callback would run, and the promise would stay open.
    if (futures.empty()) {
        done->finish();
        return;
    }
    for (const QFuture<void> &f : futures) {
        // Settling turns a failure into an ordinary outcome, so a failed future is counted like a
        // successful one and cannot block the rest.
        QFuture<Outcome<void>> settled = settle(f);
        whenDone(settled, owner, [left, done](const Outcome<void> &) {
            if (--*left == 0)
                done->finish();
        });
    }
}

}  // namespace

MetricsPageServices MetricsPageServices::fromRegistry(ServiceRegistry &registry, PreferencesStore &preferences)
{
    // The queries, the saved views and the toasts are looked up once, here. The home page and the
    // toolbar controllers are looked up at each use, through lambdas that hold a reference to the
    // registry, so the registry must outlive these services.
    MetricsPageServices services;
    if (GraphMetricQuery *query = registry.find<GraphMetricQuery>())
        services.query = *query;
    if (GraphTagQuery *tags = registry.find<GraphTagQuery>())
        services.tags = *tags;
    services.savedViews = registry.find<AbstractSavedViewsRepository>();
    services.preferences = &preferences;
    services.toasts = registry.find<ToastService>();
    services.homePage = [&registry] { return registry.find<HomePageController>(); };
    services.toolbarController = [&registry](const QString &id) { return registry.find<GraphWithControlButtonsController>(id); };
    services.removeToolbarController = [&registry](const QString &id) { registry.unregister<GraphWithControlButtonsController>(id); };
    return services;
}

// --- construction and state ------------------------------------------------------------------

MetricsPageController::MetricsPageController(MetricsPageServices services, Initial initial, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (initial.dashboardWidgetTimeRange)
        m_timeRange = initial.dashboardWidgetTimeRange;
    if (initial.filters)
        m_filters = *initial.filters;
    // The page starts with one graph: the given one, or a new one at position 0 without any
    // metric.
    GraphConfiguration first = initial.graphConfiguration ? *initial.graphConfiguration : newGraph(newShortId(), 0, false);
    // This must come before the move below, which may leave the id empty.
    m_graphsData[first.id] = {};
    m_graphs.push_back(std::move(first));
}

MetricsPageController::~MetricsPageController() = default;

const VariablesWithData &MetricsPageController::graphData(const QString &graphId) const
{
    // A shared empty value lets an unknown id be answered by reference too. A reference to a real
    // entry ends when removeGraph or loadSavedView erases that entry.
    static const VariablesWithData none;
    const auto found = m_graphsData.find(graphId);
    return found == m_graphsData.end() ? none : found->second;
}

const GraphConfiguration *MetricsPageController::graph(const QString &graphId) const
{
    // The result points into the vector of graphs. Adding, sorting or removing graphs can leave it
    // dangling or pointing at another graph, so use it before any such change.
    for (const GraphConfiguration &g : m_graphs)
        if (g.id == graphId)
            return &g;
    return nullptr;
}

GraphConfiguration MetricsPageController::newGraph(const QString &id, qint64 position, bool withVariable)
{
    GraphConfiguration graph;
    graph.id = id;
    graph.baseGraphType = BaseGraphType::Basic;
    graph.coordinatesType = GraphCoordinatesType::Box;
    graph.xAxisType = GraphXAxisType::Date;
    graph.startYAxisFromZero = true;
    graph.position = position;
    graph.showLegend = graph.showYLabels = graph.showXLabels = true;
    graph.correlationMode = CorrelationMode::None;
    graph.tagDisplayConfig = TagDisplayConfiguration{};
    // addGraph asks for a first metric; the constructor's default graph goes without one.
    if (withVariable)
        graph.variables = {newVariable(newShortId())};
    return graph;
}

ZavorizVariable MetricsPageController::newVariable(const QString &key)
{
    ZavorizVariable v;
    v.key = key;
    v.stackedColumn = QString();
    v.color = createRandomColorWithOpacity();
    v.type = GraphType::Line;
    v.calculationType = CalculationType::Average;
    v.showAverage = v.showMin = v.showMax = true;
    v.yAxisSide = YAxisSide::Left;
    v.xAxisSide = XAxisSide::Bottom;
    return v;
}

GraphLayoutMode MetricsPageController::layoutModeFromText(const QString &text)
{
    // Matches the text that saveLayoutMode writes. Any other stored text falls back to the list
    // layout.
    for (GraphLayoutMode mode : allValues<GraphLayoutMode>())
        if (text == enumText(mode))
            return mode;
    return GraphLayoutMode::List;
}

void MetricsPageController::onInit()
{
    // The layout mode is read before this returns, while the two loads below go on in the
    // background. Nobody waits for their futures, so logFailures takes them.
    loadSavedLayoutMode();
    logFailures(loadSavedViews(), QStringLiteral("Loading saved views"));
    logFailures(updateData(), QStringLiteral("Loading the metrics explorer"));
}

// --- effective ranges and filters ----------------------------------------------------------------

ZavorizWidgetTimeRange MetricsPageController::getEffectiveTimeRange(const QString &graphId) const
{
    // The graph's own range wins over the page's, and the default is used when neither is set.
    if (const GraphConfiguration *g = graph(graphId); g && g->datetimerange)
        return *g->datetimerange;
    return m_timeRange ? *m_timeRange : ZavorizWidgetTimeRange::defaultTimeRange();
}

ZavorizFilters MetricsPageController::getEffectiveFilters(const QString &graphId) const
{
    // An empty filter list counts as not set, so a graph cannot use it to escape the page filters.
    // Filters that are set replace the page's; the two are not combined.
    if (const GraphConfiguration *g = graph(graphId); g && !g->filters.empty())
        return g->filters;
    return m_filters;
}

ZavorizWidgetTimeRange MetricsPageController::getEffectiveTimeRangeForVariable(const QString &graphId, const QString &key) const
{
    // The narrowest setting wins. If a metric has no range, its graph has 7 days and the page 30,
    // the metric gets 7 days; without the graph's range it would get 30.
    if (const GraphConfiguration *g = graph(graphId)) {
        for (const ZavorizVariable &v : g->variables)
            if (v.key == key && v.timeRange)
                return *v.timeRange;
    }
    return getEffectiveTimeRange(graphId);
}

ZavorizFilters MetricsPageController::getEffectiveFiltersForVariable(const QString &graphId, const QString &key) const
{
    // The same order holds for filters: the metric's, then the graph's, then the page's. With none
    // on the metric, one on the graph and two on the page, the graph's one filter is used alone.
    if (const GraphConfiguration *g = graph(graphId)) {
        for (const ZavorizVariable &v : g->variables)
            if (v.key == key && !v.filters.empty())
                return v.filters;
    }
    return getEffectiveFilters(graphId);
}

// --- fetching ------------------------------------------------------------------------------------

QFuture<void> MetricsPageController::updateData()
{
    auto done = started<void>();
    std::vector<QFuture<void>> fetches;
    // The ids are a copy, so a signal handler that changes the graphs during a fetch that fails at
    // once cannot disturb this loop.
    for (const QString &id : graphIds())
        fetches.push_back(fetchDataForGraph(id));
    // Two promises are needed: this one ends when the fetches have settled, the other after the
    // toolbars have been told as well.
    auto all = started<void>();
    whenAllDone(fetches, this, all);
    whenDone(all->future(), this, [this, done] {
        if (m_services.toolbarController) {
            // The toolbars get the graph's own filters, which may be empty, and not the effective
            // ones. A graph without a registered toolbar is skipped.
            for (const GraphConfiguration &g : m_graphs)
                if (GraphWithControlButtonsController *toolbar = m_services.toolbarController(g.id))
                    toolbar->onFiltersChanged(g.filters);
        }
        done->finish();
    });
    return done->future();
}

QFuture<void> MetricsPageController::fetchDataForGraph(const QString &graphId)
{
    // Marks this fetch as the newest of its graph. If fetch 1 is slow and fetch 2 starts
    // meanwhile, the stored number is 2; when fetch 1 answers, 1 no longer matches and its rows
    // are dropped, though its future still finishes.
    const quint64 number = ++m_fetchNumbers[graphId];
    auto done = started<void>();
    // Every failure of a fetch ends here. It is logged, and the graph's data is emptied if this is
    // still the newest fetch and the graph exists. The future finishes normally, so a caller
    // cannot tell from it that the fetch failed.
    auto fail = [this, graphId, number, done](const QString &error) {
        explorerLog().error(QStringLiteral("Error fetching graph data for %1: %2").arg(graphId, error));
        if (m_fetchNumbers.value(graphId) == number && graph(graphId))
            setGraphData(graphId, {});
        done->finish();
    };
    const GraphConfiguration *found = graph(graphId);
    if (!found) {
        fail(QStringLiteral("no graph has this id"));
        return done->future();
    }

    // What the steps of one fetch share. It outlives this call because the callbacks hold it, and
    // it has its own copy of the graph, so later edits to the page do not change a fetch under
    // way.
    struct Run {
        GraphConfiguration graph;
        GraphQueryPlan plan;
        ValueList jointRows;
        std::vector<ValueList> ownRows;
        ValueList tagRows;
    };
    auto run = std::make_shared<Run>();
    run->graph = *found;
    // Resolving the ranges or planning may throw; it then counts as a failed fetch of this graph
    // alone.
    try {
        GraphQueryPlan::Scope scope;
        scope.graphRange = toDateTimeRange(getEffectiveTimeRange(graphId));
        scope.graphFilters = getEffectiveFilters(graphId);
        // These look the metric up by its key, so its own setting, the graph's and the page's are
        // tried in that order.
        scope.variableRange = [this, graphId](const ZavorizVariable &v) {
            return toDateTimeRange(getEffectiveTimeRangeForVariable(graphId, v.key));
        };
        scope.variableFilters = [this, graphId](const ZavorizVariable &v) { return getEffectiveFiltersForVariable(graphId, v.key); };
        scope.recordsUnchosenRanges = true;
        run->plan = GraphQueryPlan::make(run->graph, scope);
    } catch (...) {
        fail(describeException(std::current_exception()));
        return done->future();
    }

    // The queries one after another (joint first), then the processing on a worker thread.
    auto finish = [this, graphId, number, done, run, fail] {
        // The rows are moved into the task, while the plan and the graph stay in the shared run.
        // After this point the controller's callbacks leave the run to the worker thread. The
        // lambda is mutable so that the rows can be moved once more into the processing.
        QFuture<Outcome<std::vector<ZavorizVariableWithData>>> processed = settle(
            QtConcurrent::run([run, ownRows = std::move(run->ownRows), jointRows = std::move(run->jointRows),
                               tagRows = std::move(run->tagRows)]() mutable {
                return run->plan.process(run->graph, std::move(ownRows), std::move(jointRows),
                                         std::move(tagRows));
            }));
        // The answers and the records move on from the copy the future hands out: a graph of
        // years of samples copied once more here would hold up this thread.
        whenDone(processed, this, [this, graphId, number, done, fail](Outcome<std::vector<ZavorizVariableWithData>> result) {
            if (!result.ok()) {
                fail(result.error);
                return;
            }
            // A newer fetch may have started or the graph may have been removed while the worker
            // ran, so both are checked again before storing.
            if (m_fetchNumbers.value(graphId) == number && graph(graphId))
                setGraphData(graphId, std::move(*result.value));
            done->finish();
        });
    };
    // The step calls itself from the callbacks of the queries. It keeps just a weak pointer to
    // itself, as a shared one would form a cycle and leak; the waiting callback holds the strong
    // one until the next step has begun.
    auto step = std::make_shared<std::function<void(size_t)>>();
    // Query i: 0 is the joint one (when planned), then the own ones in order, then the tags of a
    // graph that draws them.
    *step = [this, run, finish, fail, weakStep = std::weak_ptr<std::function<void(size_t)>>(step)](size_t i) {
        const auto self = weakStep.lock();
        // With a joint query and two own ones the offset is 1 and the count 3: step 0 is the joint
        // query, 1 and 2 are own[0] and own[1], step 3 fetches the tags if wanted, and the step
        // after that finishes.
        const size_t offset = run->plan.joint ? 1 : 0;
        const size_t queries = offset + run->plan.own.size();
        if (self && i == queries && run->plan.tagRange && m_services.tags) {
            QFuture<ValueList> tags;
            // The service may throw instead of returning a failed future; both ways must end in
            // fail, or the caller's future would stay open.
            try {
                tags = m_services.tags(*run->plan.tagRange);
            } catch (...) {
                fail(describeException(std::current_exception()));
                return;
            }
            whenDone(settle(tags), this, [run, fail, self, i](Outcome<ValueList> answer) {
                if (!answer.ok()) {
                    fail(answer.error);
                    return;
                }
                run->tagRows = std::move(*answer.value);
                (*self)(i + 1);
            });
            return;
        }
        // Step numbers past the queries end up here, including the one that follows the tags,
        // which no longer equals the count.
        if (!self || i >= queries) {
            finish();
            return;
        }
        const PlannedGraphQuery &q = (offset && i == 0) ? *run->plan.joint : run->plan.own[i - offset];
        QFuture<ValueList> rows;
        // A query with nothing to ask, or without a query service, still answers with an empty
        // list. So ownRows gets an entry for it and stays in step with the plan's own queries.
        if (q.strings.isEmpty() || !m_services.query) {
            rows = ready(ValueList{});
        } else {
            try {
                rows = m_services.query(q.strings, q.range, q.filters);
            } catch (...) {
                fail(describeException(std::current_exception()));
                return;
            }
        }
        // The first failure ends the chain: the remaining queries are not sent, and rows already
        // received are not shown.
        whenDone(settle(rows), this, [run, fail, self, i, offset](Outcome<ValueList> answer) {
            if (!answer.ok()) {
                fail(answer.error);
                return;
            }
            if (offset && i == 0)
                run->jointRows = std::move(*answer.value);
            else
                run->ownRows.push_back(std::move(*answer.value));
            (*self)(i + 1);
        });
    };
    (*step)(0);
    return done->future();
}

void MetricsPageController::setGraphData(const QString &graphId, VariablesWithData data)
{
    // Stored before the signal, so that a handler calling graphData reads the new rows.
    m_graphsData[graphId] = std::move(data);
    emit graphsDataChanged(graphId);
}

// --- graphs --------------------------------------------------------------------------------------

QStringList MetricsPageController::graphIds() const
{
    QStringList ids;
    for (const GraphConfiguration &g : m_graphs)
        ids << g.id;
    return ids;
}

void MetricsPageController::sortGraphs()
{
    // The stable sort keeps graphs with equal positions in the order they had.
    std::stable_sort(m_graphs.begin(), m_graphs.end(),
                     [](const GraphConfiguration &a, const GraphConfiguration &b) { return a.position < b.position; });
}

void MetricsPageController::addGraph()
{
    // One past the highest position: 0, 1 and 4 give 5. The number of graphs would not do, since
    // removing a graph leaves a gap in the positions.
    qint64 position = 0;
    if (!m_graphs.empty()) {
        position = std::max_element(m_graphs.begin(), m_graphs.end(), [](const auto &a, const auto &b) {
                       return a.position < b.position;
                   })->position + 1;
    }
    // The id must be unique on the page, because the data, the fetch numbers and the toolbar
    // controllers are found by it.
    GraphConfiguration g = newGraph(newShortIdNotIn(graphIds()), position, true);
    const QString id = g.id;
    m_graphs.push_back(std::move(g));
    sortGraphs();
    emit graphsChanged();
    logFailures(fetchDataForGraph(id), QStringLiteral("Fetching a new graph"));
}

void MetricsPageController::onChangeGraphChanged(const GraphConfiguration &changedArgument)
{
    // The notice below rebuilds the cards, whose handler may own the caller's value: keep a copy.
    const GraphConfiguration changed = changedArgument;
    // Stays empty if no graph has this id, which makes the call an insertion; otherwise it holds
    // the old configuration for the comparison below.
    std::optional<GraphConfiguration> previous;
    for (GraphConfiguration &g : m_graphs) {
        if (g.id == changed.id) {
            previous = g;
            g = changed;
            break;
        }
    }
    // Makes room for the new graph: inserting at position 1 among 0, 1, 2 moves the last two to 2
    // and 3.
    if (!previous) {
        for (GraphConfiguration &g : m_graphs)
            if (g.position >= changed.position)
                g.position += 1;
        m_graphs.push_back(changed);
    }
    sortGraphs();
    emit graphsChanged();
    // Data fetched for another axis or base type is dropped at once, as is any left under a new
    // graph's id. After other changes the old data stays until the fetch answers.
    if (!previous || previous->xAxisType != changed.xAxisType || previous->xAxis != changed.xAxis ||
        previous->baseGraphType != changed.baseGraphType)
        setGraphData(changed.id, {});
    logFailures(fetchDataForGraph(changed.id), QStringLiteral("Fetching a changed graph"));
}

void MetricsPageController::removeGraph(const QString &graphId)
{
    // Comes before the check for the graph, so a toolbar controller left under an unknown id is
    // removed as well.
    if (m_services.toolbarController && m_services.removeToolbarController && m_services.toolbarController(graphId))
        m_services.removeToolbarController(graphId);
    const auto removed = std::remove_if(m_graphs.begin(), m_graphs.end(), [&](const auto &g) { return g.id == graphId; });
    if (removed == m_graphs.end()) {
        explorerLog().warning(QStringLiteral("Cannot remove graph %1: no graph has this id").arg(graphId));
        return;
    }
    m_graphs.erase(removed, m_graphs.end());
    sortGraphs();
    // A fetch still running for this graph will find no graph with its id and so will not bring
    // the entry back.
    m_graphsData.erase(graphId);
    emit graphsChanged();
}

bool MetricsPageController::withGraph(const QString &graphId, const char *operation,
                                      const std::function<GraphConfiguration(const GraphConfiguration &)> &change)
{
    // The operation text completes the warning, as in "Cannot set the filters of graph ...". False
    // means that nothing was changed or fetched.
    const GraphConfiguration *g = graph(graphId);
    if (!g) {
        explorerLog().warning(QStringLiteral("Cannot %1 of graph %2: no graph has this id").arg(QLatin1String(operation), graphId));
        return false;
    }
    // Going through onChangeGraphChanged gives the change its sorting, its signal and its fetch.
    // The pointer must not be used after this call.
    onChangeGraphChanged(change(*g));
    return true;
}

QFuture<void> MetricsPageController::saveVariables(const QString &graphIdArgument, const std::vector<ZavorizVariable> &variables)
{
    // The notice below rebuilds the cards, whose handler may own the caller's id: keep a copy.
    const QString graphId = graphIdArgument;
    bool found = false;
    for (GraphConfiguration &g : m_graphs) {
        if (g.id == graphId) {
            // The metrics are read before the signal goes out, so unlike the id they need no copy
            // of their own.
            g = g.copyWith({.variables = variables});
            found = true;
            break;
        }
    }
    if (!found) {
        explorerLog().warning(QStringLiteral("Cannot save the metrics of graph %1: no graph has this id").arg(graphId));
        return readyVoid();
    }
    sortGraphs();
    emit graphsChanged();
    // The caller gets the future of the fetch. The old data stays in place until then.
    return fetchDataForGraph(graphId);
}

void MetricsPageController::setGraphSpecificTimeRange(const QString &graphId, const ZavorizWidgetTimeRange &range)
{
    withGraph(graphId, "set the time range", [&](const GraphConfiguration &g) {
        GraphConfiguration copy = g;
        copy.datetimerange = range;
        return copy;
    });
}

void MetricsPageController::clearGraphSpecificTimeRange(const QString &graphId)
{
    withGraph(graphId, "clear the time range", [](const GraphConfiguration &g) {
        GraphConfiguration copy = g;
        // Without its own range the graph follows the page's again, through getEffectiveTimeRange.
        copy.datetimerange.reset();
        return copy;
    });
}

void MetricsPageController::setGraphSpecificFilters(const QString &graphId, const ZavorizFilters &filters)
{
    explorerLog().debug(QStringLiteral("Setting graph-specific filters for %1: %2 filters").arg(graphId).arg(filters.size()));
    withGraph(graphId, "set the filters", [&](const GraphConfiguration &g) { return g.copyWith({.filters = filters}); });
}

void MetricsPageController::clearGraphSpecificFilters(const QString &graphId)
{
    explorerLog().debug(QStringLiteral("Clearing graph-specific filters for %1").arg(graphId));
    // The empty list means "not set" to getEffectiveFilters, so the graph falls back to the page
    // filters.
    withGraph(graphId, "clear the filters", [](const GraphConfiguration &g) { return g.copyWith({.filters = ZavorizFilters{}}); });
}

void MetricsPageController::onClearVariableTimeRange(const QString &graphId, const QString &key)
{
    const GraphConfiguration *g = graph(graphId);
    const auto hasKey = [&key](const ZavorizVariable &v) { return v.key == key; };
    // The change below dereferences the metric it finds, so the key must be known to exist before
    // it runs.
    if (!g || std::none_of(g->variables.begin(), g->variables.end(), hasKey)) {
        explorerLog().warning(QStringLiteral("Cannot clear the time range of metric %1 of graph %2: it is gone").arg(key, graphId));
        return;
    }
    withGraph(graphId, "clear a metric's time range", [&](const GraphConfiguration &current) {
        // The cleared metric moves to the end: clearing a in [a, b, c] gives [b, c, a]. If a key
        // occurs twice, the first one is cleared and the other is kept as it is.
        std::vector<ZavorizVariable> variables;
        std::optional<ZavorizVariable> cleared;
        for (const ZavorizVariable &v : current.variables) {
            if (!cleared && v.key == key) {
                cleared = v;
                cleared->timeRange.reset();
            } else {
                variables.push_back(v);
            }
        }
        variables.push_back(*cleared);
        return current.copyWith({.variables = variables});
    });
}

// --- page-wide settings ---------------------------------------------------------------------------

QFuture<void> MetricsPageController::setDashboardWidgetTimeRange(const ZavorizWidgetTimeRange &range)
{
    m_timeRange = range;
    // The signal goes out now for the new range and again when the fetches have settled, so
    // handlers must cope with a second call for the same range.
    emit dashboardWidgetTimeRangeChanged();
    auto done = started<void>();
    whenDone(updateData(), this, [this, done] {
        emit dashboardWidgetTimeRangeChanged();
        done->finish();
    });
    return done->future();
}

void MetricsPageController::setFilters(const ZavorizFilters &filters)
{
    // Must be set before updateData, whose fetches read it for each graph without filters of its
    // own.
    m_filters = filters;
    emit filtersChanged();
    logFailures(updateData(), QStringLiteral("Fetching with the page filters"));
}

void MetricsPageController::setChatVisible(bool visible)
{
    if (visible == m_chatVisible)
        return;
    m_chatVisible = visible;
    emit isChatVisibleChanged();
}

void MetricsPageController::loadSavedLayoutMode()
{
    if (!m_services.preferences)
        return;
    try {
        const std::optional<QString> stored = m_services.preferences->string(QString::fromLatin1(layoutModeKey));
        if (!stored)
            return;
        const GraphLayoutMode mode = layoutModeFromText(*stored);
        // The signal is sent only for a real change, so a stored mode equal to the current one
        // causes no new layout.
        if (mode != m_layoutMode) {
            m_layoutMode = mode;
            emit layoutModeChanged();
        }
    } catch (...) {
        // A failure to read the preference leaves the current mode in place and does not stop
        // onInit.
        explorerLog().error(QStringLiteral("Error loading layout mode preference: ") + describeException(std::current_exception()));
    }
}

void MetricsPageController::toggleLayoutMode()
{
    m_layoutMode = m_layoutMode == GraphLayoutMode::List ? GraphLayoutMode::Grid : GraphLayoutMode::List;
    emit layoutModeChanged();
    // Comes after the switch: if saving fails, the new mode still holds for this page and the
    // error is just logged.
    saveLayoutMode();
}

void MetricsPageController::saveLayoutMode()
{
    if (!m_services.preferences)
        return;
    try {
        m_services.preferences->setString(QString::fromLatin1(layoutModeKey), enumText(m_layoutMode));
    } catch (...) {
        explorerLog().error(QStringLiteral("Error saving layout mode preference: ") + describeException(std::current_exception()));
    }
}

// --- saved views ----------------------------------------------------------------------------------

void MetricsPageController::reportError(const QString &title, const QString &message) const
{
    // The log gets the message even when there is no toast service to show it.
    explorerLog().error(message);
    if (m_services.toasts)
        m_services.toasts->showError(title, message);
}

void MetricsPageController::setSavedViews(const QList<SavedView> &views)
{
    m_savedViews = views;
    emit savedViewsChanged();
}

void MetricsPageController::setSelectedSavedView(const std::optional<SavedView> &view)
{
    m_selectedSavedView = view;
    emit selectedSavedViewChanged();
}

QFuture<void> MetricsPageController::loadSavedViews()
{
    if (!m_services.savedViews)
        return readyVoid();
    auto done = started<void>();
    whenDone(m_services.savedViews->loadSavedViews(), this, [this, done](const SavedViewsResult &result) {
        // The views are taken over on failure too. The file repository then answers with an empty
        // list for an unreadable file, so the page shows none.
        setSavedViews(result.views);
        if (!result.ok())
            reportError(QStringLiteral("Error loading saved views"), result.error);
        done->finish();
    });
    return done->future();
}

QFuture<QString> MetricsPageController::saveCurrentView(const QString &name)
{
    const QString trimmed = name.trimmed();
    // The check comes after trimming, so a name made of spaces is refused, and " A " is saved as
    // "A".
    if (trimmed.isEmpty()) {
        explorerLog().warning(QStringLiteral("A view needs a name; nothing is saved"));
        return ready(QStringLiteral("A view needs a name"));
    }
    if (!m_services.savedViews)
        return ready(QStringLiteral("Saved views are not available"));
    const QDateTime now = QDateTime::currentDateTime();
    // Takes a copy of the graphs, the page filters and the page range as they are now. Both times
    // are the same instant. The file repository replaces a view that already has this name.
    SavedView view{trimmed, m_graphs, m_filters, m_timeRange, now, now};
    auto done = started<QString>();
    whenDone(m_services.savedViews->saveSavedView(view), this, [this, trimmed, done](const SavedViewsResult &result) {
        // After a failed write the file repository returns the list as it was before, so the page
        // does not show a view that was not stored.
        setSavedViews(result.views);
        QString error;
        if (result.ok()) {
            explorerLog().debug(QStringLiteral("Saved view \"%1\" successfully").arg(trimmed));
        } else {
            error = QStringLiteral("Error saving view \"%1\": %2").arg(trimmed, result.error);
            reportError(QStringLiteral("Error saving view"), error);
        }
        // An empty text tells the caller that the view was saved.
        done->addResult(error);
        done->finish();
    });
    return done->future();
}

QFuture<QString> MetricsPageController::updateSavedView(const SavedView &view)
{
    if (!m_services.savedViews)
        return ready(QStringLiteral("Saved views are not available"));
    // The page's present state replaces the contents of the view, while its name is kept and
    // serves to find the stored one.
    const SavedView copy = view.copyWith({.graphs = m_graphs, .filters = m_filters, .timeRange = m_timeRange},
                                         QDateTime::currentDateTime());
    auto done = started<QString>();
    // The name is captured by value, as the caller's view may be gone when the answer arrives.
    whenDone(m_services.savedViews->updateSavedView(copy), this, [this, name = view.name, done](const SavedViewsResult &result) {
        setSavedViews(result.views);
        QString error;
        if (result.ok()) {
            // Selects the view as the repository returned it, because the stored one can carry a
            // later time than the copy sent.
            for (const SavedView &v : result.views)
                if (v.name == name)
                    setSelectedSavedView(v);
        } else {
            error = QStringLiteral("Error updating saved view \"%1\": %2").arg(name, result.error);
            reportError(QStringLiteral("Error updating saved view"), error);
        }
        done->addResult(error);
        done->finish();
    });
    return done->future();
}

QFuture<QString> MetricsPageController::deleteSavedView(const SavedView &view)
{
    if (!m_services.savedViews)
        return ready(QStringLiteral("Saved views are not available"));
    auto done = started<QString>();
    whenDone(m_services.savedViews->deleteSavedView(view.name), this, [this, name = view.name, done](const SavedViewsResult &result) {
        setSavedViews(result.views);
        QString error;
        if (result.ok()) {
            // Deleting another view leaves the selection alone. The graphs on the page stay in
            // either case.
            if (m_selectedSavedView && m_selectedSavedView->name == name)
                setSelectedSavedView(std::nullopt);
        } else {
            error = QStringLiteral("Error deleting saved view \"%1\": %2").arg(name, result.error);
            reportError(QStringLiteral("Error deleting saved view"), error);
        }
        done->addResult(error);
        done->finish();
    });
    return done->future();
}

QFuture<void> MetricsPageController::loadSavedView(const SavedView &view)
{
    setSelectedSavedView(view);
    // The toolbar controllers are found by the old graph ids, so they must go before the graphs
    // are replaced.
    for (const GraphConfiguration &g : m_graphs)
        if (m_services.toolbarController && m_services.removeToolbarController && m_services.toolbarController(g.id))
            m_services.removeToolbarController(g.id);
    // The graphs of the view get new ids, distinct among themselves. Answers still under way for
    // the old graphs then find no graph or an outdated fetch number, and are dropped.
    std::vector<GraphConfiguration> graphs;
    QStringList taken;
    for (const GraphConfiguration &g : view.graphs) {
        const QString id = newShortIdNotIn(taken);
        taken << id;
        graphs.push_back(g.copyWith({.id = id}));
    }
    m_graphs = std::move(graphs);
    sortGraphs();
    // Cleared before the signal, so that handlers find no data of the old graphs.
    m_graphsData.clear();
    emit graphsChanged();
    m_filters = view.filters;
    emit filtersChanged();
    // A view without a time range keeps the one the page has, whereas its filters replace the
    // page's even when they are empty.
    if (view.timeRange) {
        m_timeRange = view.timeRange;
        emit dashboardWidgetTimeRangeChanged();
    }
    // Comes last, since the fetches read the filters and the range set above.
    return updateData();
}

void MetricsPageController::clearSelectedSavedView()
{
    setSelectedSavedView(std::nullopt);
}

// --- dashboards -----------------------------------------------------------------------------------

QFuture<QStringList> MetricsPageController::getAvailableDashboards()
{
    HomePageController *home = m_services.homePage ? m_services.homePage() : nullptr;
    // Without a home page there is simply no dashboard to offer, which is not treated as an error.
    if (!home)
        return ready(QStringList{});
    return andThen(home->repository().loadDashboardPlatformSpecific(), [](const DashboardList &dashboards) {
        QStringList names;
        for (const NamedDashboard &d : dashboards)
            names << d.name;
        return names;
    });
}

QFuture<void> MetricsPageController::addToDashboard(const QString &dashboard, const QString &graphId)
{
    // With no graph there is nothing to add, and the future finishes as a success. The check also
    // makes front() below valid.
    if (m_graphs.empty())
        return readyVoid();
    HomePageController *home = m_services.homePage ? m_services.homePage() : nullptr;
    // Here a missing home page is a failure, since the widget the caller asked for cannot be
    // stored.
    if (!home)
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("The dashboards are not available")));
    const GraphConfiguration *chosen = graph(graphId);
    // An unknown id falls back to the first graph, which has the lowest position because the
    // graphs are kept sorted.
    if (!chosen)
        chosen = &m_graphs.front();
    ZavorizWidget widget;
    widget.id = newShortId();
    widget.name = QStringLiteral("New graph");
    widget.type = ZavorizWidgetType::Graph;
    widget.graphConfiguration = *chosen;
    // The widget takes the page's range and filters, not the effective ones of the graph; the
    // graph's own settings travel inside its configuration.
    widget.timeRange = m_timeRange ? *m_timeRange : ZavorizWidgetTimeRange::defaultTimeRange();
    widget.filters = m_filters;
    widget.hideHeader = false;
    widget.x = 0;
    widget.y = 0;
    widget.width = 5;
    widget.height = 4;
    widget.columns.clear();
    return addWidgetToDashboardFile(*home, widget.toMap(), dashboard);
}

}  // namespace zavoriz

#include "moc_metrics_page_controller.cpp"
