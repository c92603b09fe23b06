/*
 * Fetches the data of one graph and publishes its records. A fetch plans its queries, asks them
 * one after another, reads the tags if the graph draws them, and turns the rows into records on a
 * worker thread; finishRun then stores the outcome, signals it and settles the caller's future.
 * Requests that come during a fetch share one further fetch after it. The controller's members are
 * changed on its own thread, while the worker gets the rows and a copy of the configuration.
 */
#include "common_components/graph/graph_with_data_query_controller.h"

#include "common_components/graph/graph_query_plan.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace zavoriz {

namespace {

GraphConfiguration defaultGraphConfiguration()
{
    GraphConfiguration config;
    config.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    config.startYAxisFromZero = true;
    return config;
}

QString fetchErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Calls done(result, error) on owner's thread when the future ends, through a watcher the
// owner holds: a context continuation attached while a worker finishes can be lost in Qt 6.4.
// The result is taken out of the future, not copied (query rows and records of years): no one
// else reads the futures this is given.
template <typename T, typename Done>
void watchFuture(QFuture<T> future, QObject *owner, Done done)
{
    // As a child of the owner the watcher dies with it, so done is not called for an owner that is
    // gone and may capture it by plain pointer.
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        QFuture<T> finished = watcher->future();
        try {
            // There is no result to take here. A stored exception is rethrown by the wait and
            // reported with its text by the catch below; a plain cancellation goes on to
            // "cancelled".
            if (finished.isCanceled() || finished.resultCount() == 0) {
                finished.waitForFinished();   // rethrows a stored exception
                done(T{}, QStringLiteral("cancelled"));
                return;
            }
            done(finished.takeResult(), QString());
        } catch (...) {
            done(T{}, fetchErrorText(std::current_exception()));
        }
    });
    // Set after the connection, so that the end of a future that has already finished is not
    // missed.
    watcher->setFuture(future);
}

}  // namespace

// The state of one fetch, shared by its steps and the worker. results grows in the order of
// queries, and next counts the steps that have been answered.
struct GraphWithDataQueryController::Run {
    GraphQueryPlan plan;
    std::vector<PlannedGraphQuery> queries;   // separate ones first, the joint one last
    std::vector<ValueList> results;
    size_t next = 0;
    bool tags = false; // the tag rows are read after the queries, as one more step
    ValueList tagRows;
};

GraphWithDataQueryController::GraphWithDataQueryController(ZavorizWidget widget, GraphMetricQuery query, QObject *parent)
    : QObject(parent), m_widget(std::move(widget)), m_query(std::move(query)), m_configuration(defaultGraphConfiguration())
{
    const QDateTime now = QDateTime::currentDateTime();
    // 604,800 seconds are seven days: the range until updateWidget brings another.
    m_timeRange = {now.addSecs(-604'800), now};
}

GraphWithDataQueryController::~GraphWithDataQueryController() = default;

// The variable's own range comes first, then the graph's, then the controller's. The result is
// none only for a key that no variable has.
std::optional<ZavorizWidgetTimeRange> GraphWithDataQueryController::getEffectiveTimeRangeForVariable(const QString &key) const
{
    for (const ZavorizVariable &v : m_configuration.variables) {
        if (v.key != key)
            continue;
        if (v.timeRange)
            return v.timeRange;
        if (m_configuration.datetimerange)
            return m_configuration.datetimerange;
        return ZavorizWidgetTimeRange{m_timeRange.start, m_timeRange.end, ZavorizWidgetTimeRangeQuickSelection::Custom};
    }
    return std::nullopt;
}

ZavorizFilters GraphWithDataQueryController::getEffectiveFiltersForVariable(const QString &key) const
{
    for (const ZavorizVariable &v : m_configuration.variables) {
        if (v.key != key)
            continue;
        if (!v.filters.empty())
            return v.filters;
        // A variable without filters and an unknown key both end at the graph's filters.
        break;
    }
    return getEffectiveFilters();
}

ZavorizFilters GraphWithDataQueryController::getEffectiveFilters() const
{
    // Filters of the graph replace those of the widget; the two are not merged.
    return m_configuration.filters.empty() ? m_filters : m_configuration.filters;
}

void GraphWithDataQueryController::setTrackballPoint(std::optional<QPointF> point)
{
    if (point == m_trackballPoint)
        return;
    m_trackballPoint = point;
    emit trackballPointChanged();
}

QFuture<void> GraphWithDataQueryController::updateWidget(const ZavorizWidget &widget)
{
    // A widget without a graph changes nothing and starts no fetch.
    if (!widget.graphConfiguration)
        return QtFuture::makeReadyFuture();
    // Resolved once, so the graph's range and the fallback m_timeRange hold the same two instants.
    // The configuration's own range is overwritten with it.
    const DateTimeRange resolved = toDateTimeRange(widget.timeRange);
    m_configuration = *widget.graphConfiguration;
    m_configuration.datetimerange =
        ZavorizWidgetTimeRange{resolved.start, resolved.end, ZavorizWidgetTimeRangeQuickSelection::Custom};
    m_filters = widget.filters;
    m_timeRange = resolved;
    m_widget = widget;
    return thenIn(fetchData(), this, [](const VariablesWithData &) {});
}

QFuture<VariablesWithData> GraphWithDataQueryController::fetchData()
{
    if (m_fetching) {
        // Asked for during a fetch: one more fetch runs after it, for every such request.
        getLogger().info(QStringLiteral("Graph data fetch already running; fetching again after it"));
        // Three requests during one fetch get the same future, and one more fetch answers them
        // all.
        m_rerun = true;
        if (!m_next) {
            m_next = std::make_shared<QPromise<VariablesWithData>>();
            m_next->start();
        }
        return m_next->future();
    }
    m_current = std::make_shared<QPromise<VariablesWithData>>();
    m_current->start();
    // Taken before startRun: a run with nothing to ask, or whose planning fails, finishes inside
    // it and moves m_current away.
    auto future = m_current->future();
    startRun();
    return future;
}

void GraphWithDataQueryController::startRun()
{
    m_fetching = true;
    m_loading = true;
    m_hasError = false;
    m_errorMessage.clear();
    emit stateChanged();

    auto run = std::make_shared<Run>();
    try {
        GraphQueryPlan::Scope scope;
        scope.graphRange = m_configuration.datetimerange ? toDateTimeRange(*m_configuration.datetimerange) : m_timeRange;
        scope.graphFilters = getEffectiveFilters();
        // The dereference relies on the plan passing variables of m_configuration, whose keys are
        // always found.
        scope.variableRange = [this](const ZavorizVariable &v) { return toDateTimeRange(*getEffectiveTimeRangeForVariable(v.key)); };
        scope.variableFilters = [this](const ZavorizVariable &v) { return getEffectiveFiltersForVariable(v.key); };
        run->plan = GraphQueryPlan::make(m_configuration, scope);
        // Nothing to ask is not an error: the run ends at once with no records.
        if (!run->plan.joint && run->plan.own.empty()) {
            finishRun({}, {});
            return;
        }
        run->queries = run->plan.own;
        // The joint query goes last, so its rows are later the last entry of results. The plan
        // keeps its own copy of the queries, as process still needs them.
        if (run->plan.joint)
            run->queries.push_back(*run->plan.joint);
        run->tags = run->plan.tagRange && m_tagQuery;
    } catch (const std::exception &error) {
        finishRun({}, QString::fromUtf8(error.what()));
        return;
    }

    // The queries one after another, then all processing on a worker thread.
    auto step = std::make_shared<std::function<void()>>();
    // The step holds itself weakly; the watcher of each query holds it until it answers.
    *step = [this, run, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        // A strong pointer to itself inside the function would be a cycle that is never freed. The
        // one locked here is passed on to the next watcher.
        const std::shared_ptr<std::function<void()>> step = weakStep.lock();
        if (!step)
            return;
        // With two own queries, a joint one and tags there are four steps: next is 0 to 2 for the
        // queries, 3 for the tags, and at 4 the processing starts.
        if (run->next == run->queries.size() + (run->tags ? 1 : 0)) {
            // Copied for the worker, as m_configuration may change on this thread meanwhile.
            const GraphConfiguration config = m_configuration;
            using Processed = std::pair<std::vector<ZavorizVariableWithData>, QString>;
            // Filters that left no row of any query show the no-data notice, which names the
            // filters, rather than series of nothing.
            const bool filteredAway =
                std::all_of(run->queries.begin(), run->queries.end(),
                            [](const PlannedGraphQuery &q) { return q.filters.has_value(); }) &&
                std::all_of(run->results.begin(), run->results.end(),
                            [](const ValueList &rows) { return rows.empty(); });
            // The answers move to the worker and into the records: nothing else reads them.
            ValueList jointRows;
            // Once the joint rows are taken off the end, the remaining lists match plan.own index
            // by index.
            if (run->plan.joint) {
                jointRows = std::move(run->results.back());
                run->results.pop_back();
            }
            std::vector<ValueList> ownRows = std::move(run->results);
            ownRows.resize(run->plan.own.size());
            auto work = [run, config, own = std::move(ownRows), joint = std::move(jointRows),
                         tagRows = std::move(run->tagRows)]() mutable -> Processed {
                // A failure of the processor travels back as text beside empty records.
                try {
                    return {run->plan.process(config, std::move(own), std::move(joint), std::move(tagRows)),
                            QString()};
                } catch (...) {
                    return {{}, fetchErrorText(std::current_exception())};
                }
            };
            QFuture<Processed> processed = QtConcurrent::run(std::move(work));
            watchFuture(processed, this, [this, filteredAway](Processed result, const QString &error) {
                // An error of the future itself, such as a cancellation, goes before the
                // processor's own text.
                finishRun(std::move(result.first), error.isEmpty() ? result.second : error, filteredAway);
            });
            return;
        }
        // The queries, then the tags of a graph that draws them.
        const bool tagStep = run->next == run->queries.size();
        QFuture<ValueList> rows;
        // A query function may throw before it returns a future; that ends the run like a failed
        // answer.
        try {
            if (tagStep) {
                rows = m_tagQuery(*run->plan.tagRange);
            } else {
                const PlannedGraphQuery &q = run->queries[run->next];
                // A query without strings still yields an empty list, so results keeps one entry
                // per query and the order holds.
                rows = q.strings.isEmpty() ? QtFuture::makeReadyFuture(ValueList{})
                                           : m_query(q.strings, q.range, q.filters);
            }
        } catch (...) {
            finishRun({}, fetchErrorText(std::current_exception()));
            return;
        }
        watchFuture(rows, this, [this, run, step, tagStep](ValueList result, const QString &error) {
            // The first failure ends the run; the queries after it are not asked.
            if (!error.isEmpty()) {
                finishRun({}, error);
                return;
            }
            if (tagStep)
                run->tagRows = std::move(result);
            else
                run->results.push_back(std::move(result));
            ++run->next;
            (*step)();
        });
    };
    (*step)();
}

// Every run ends here. An error drops the records, is logged with its full text and shows the user
// a fixed message instead.
void GraphWithDataQueryController::finishRun(VariablesWithData result, const QString &error,
                                             bool filteredAway)
{
    if (!error.isEmpty()) {
        getLogger().error(QStringLiteral("Error fetching graph data: ") + error, error);
        m_hasError = true;
        m_errorMessage = QStringLiteral("Failed to load graph data. Please try again.");
        result.clear();
    }
    m_variablesWithData = std::move(result);
    // Records that the filters left empty are still stored, but count as no data.
    m_hasData = !m_variablesWithData.empty() && !filteredAway;
    m_loading = false;
    m_fetching = false;
    emit stateChanged();
    auto done = std::move(m_current);
    if (done) {
        done->addResult(m_variablesWithData);
        done->finish();
    }
    if (m_rerun) {
        // Cleared before the new run, which may finish inside startRun and come back here; a flag
        // still set would start yet another one. The promise of the waiting requests becomes the
        // current one, also after a failed run.
        m_rerun = false;
        m_current = std::move(m_next);
        startRun();
    }
}

}  // namespace zavoriz

#include "moc_graph_with_data_query_controller.cpp"
