/*
 * Answers a metric query: the variable texts pick the domains, each domain's fetch yields rows,
 * and the joined rows then pass through the row steps on a worker. The entry point starts the
 * metric and script loads on the caller's thread and hands their futures to the pipeline, which
 * waits for them only when a custom metric is asked for. Before any domain is fetched, formulas
 * and scripts widen the list of variables, and that one list then drives the fetch request, the
 * sample handling and the choice of metrics to evaluate at the end.
 */
#include "core/zavoriz_metric_query.h"

#include "core/abstract_custom_metric_repository.h"
#include "core/abstract_custom_script_repository.h"
#include "core/formula_variables.h"
#include "core/parse_domain_type_string_from_custom_metric_variable.h"
#include "core/query_rows.h"
#include "core/temporal_metric_evaluator.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace zavoriz {

namespace {

Logger &queryLogger()
{
    static Logger logger(QStringLiteral("query"));
    return logger;
}

// Gives a future that is already finished, so the pipeline can treat an absent store like one that
// loaded nothing.
template <typename T> QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// An insertion-ordered set of texts.
struct OrderedSet {
    QStringList items;
    void add(const QString &text)
    {
        if (!items.contains(text))
            items.append(text);
    }
};

// The test for "custom" comes first and matches anywhere in the text, so it wins over the other
// rules. Otherwise the second dotted part is the domain: "garmin.sleep.score" gives "sleep", and a
// text without a dot stands for itself.
QString domainOfText(const QString &variable)
{
    if (variable.contains(QLatin1String("custom")))
        return QStringLiteral("custom");
    if (variable.startsWith(QLatin1String("health_")))
        return QStringLiteral("apple_health");
    const QStringList parts = variable.split(QLatin1Char('.'));
    return parts.size() > 1 ? parts[1] : variable;
}

// Runs the whole pipeline on one worker thread, blocking on each future it needs. It widens its
// own copy of the variables, and an exception thrown here or rethrown by an awaited result ends up
// in the future that the caller holds.
ValueList runMetricQuery(MetricQueryContext context, QStringList working, DateTimeRange range,
                         MetricQueryOptions options, QFuture<QList<CustomMetric>> metricsLoad,
                         QFuture<QList<CustomZavorizScript>> scriptsLoad)
{
    // Taken before formulas and scripts add variables, so the request lists the integrations of
    // the original texts only.
    const QStringList integrations = extractIntegrationsFromVariables(working);
    OrderedSet domains;
    for (const QString &v : working)
        domains.add(domainOfText(v));

    QList<CustomMetric> metrics;
    std::optional<QFuture<ValueList>> manualFetch;
    const bool anyCustom = std::any_of(domains.items.begin(), domains.items.end(),
                                       [](const QString &d) { return d.contains(QLatin1String("custom")); });
    if (anyCustom) {
        metrics = metricsLoad.result();
        // Points into metrics, so that list must stay unchanged while these pointers are in use.
        QList<const CustomMetric *> requested;
        for (const QString &v : QStringList(working)) {
            if (!v.contains(QLatin1String("custom")))
                continue;
            auto it = std::find_if(metrics.cbegin(), metrics.cend(), [&v](const CustomMetric &m) { return m.name == v; });
            // A custom name in the request itself must exist, or the query fails; an unknown
            // custom name inside a formula is passed over further down.
            if (it == metrics.cend())
                throw MetricQueryError(QStringLiteral("No custom metric named ") + v);
            requested.append(&*it);
        }
        const FormulaVariablesReader &formulas =
            context.formulaVariables ? context.formulaVariables : formulaVariablesReader();
        // A formula that names another custom metric asks for it too (its data fetched, its
        // stored values read); the list grows while it is walked.
        for (qsizetype i = 0; i < requested.size(); ++i) {
            const CustomMetric *m = requested[i];
            if (m->type != CustomMetricType::Calculation)
                continue;
            const FormulaVariables found = formulas ? formulas(m->expression) : FormulaVariables{};
            if (!found.ok())
                throw MetricQueryError(found.error);
            for (const QString &variable : found.variables) {
                if (!working.contains(variable))
                    working.append(variable);
                if (variable.startsWith(QLatin1String("custom."))) {
                    auto named = std::find_if(metrics.cbegin(), metrics.cend(),
                                              [&variable](const CustomMetric &c) { return c.name == variable; });
                    // The contains test ends the walk when formulas name each other: with A naming
                    // B and B naming A, the list grows from A to A, B and then stops.
                    if (named != metrics.cend() && !requested.contains(&*named))
                        requested.append(&*named);
                    continue;
                }
                domains.add(parseTypeFromCustomVariable(variable));
            }
        }
        // The custom domain has no fetch to look up: manual inputs get a fetch of their own below,
        // and calculations and scripts are evaluated once the rows are there.
        domains.items.removeIf([](const QString &d) { return d.contains(QLatin1String("custom")); });
        QStringList manualNames;
        for (const CustomMetric *m : requested)
            if (m->type == CustomMetricType::ManualInput)
                manualNames.append(m->name);
        if (!manualNames.isEmpty() && context.database)
            manualFetch = fetchManualInputRows(context, range.start, range.end, manualNames);

        // The inputs of the asked script metrics, following script metrics that read others.
        const QList<CustomZavorizScript> scripts = scriptsLoad.result();
        std::deque<QString> worklist;
        for (const QString &v : working)
            if (v.startsWith(QLatin1String("custom.")) && std::find(worklist.begin(), worklist.end(), v) == worklist.end())
                worklist.push_back(v);
        QSet<QString> taken;
        while (!worklist.empty()) {
            const QString name = worklist.front();
            worklist.pop_front();
            // Without this check two scripts that read each other would queue each other without
            // end.
            if (taken.contains(name))
                continue;
            taken.insert(name);
            auto metric = std::find_if(metrics.cbegin(), metrics.cend(), [&name](const CustomMetric &m) { return m.name == name; });
            if (metric == metrics.cend() || metric->type != CustomMetricType::Script)
                continue;
            auto script = std::find_if(scripts.cbegin(), scripts.cend(),
                                       [&metric](const CustomZavorizScript &s) { return metric->scriptId == s.id; });
            if (script == scripts.cend())
                continue;
            for (const QString &used : script->usedMetrics) {
                if (used.startsWith(QLatin1String("custom."))) {
                    // Only the worklist grows here: the name leads on to the inputs of another
                    // script, but is not itself added to the variables evaluated at the end.
                    worklist.push_back(used);
                } else {
                    working.append(used);
                    domains.add(parseTypeFromCustomVariable(used));
                }
            }
        }
    }

    DomainFetchRequest request;
    request.pipeline = QueryPipeline::MetricQuery;
    request.start = range.start;
    request.end = range.end;
    request.fetchVariables = working;
    // A filter may test a field that nobody asked for, so its field is fetched too; otherwise the
    // rows would lack the value to compare.
    if (options.filters)
        for (const ZavorizFilter &f : *options.filters)
            request.fetchVariables.append(f.dataField());
    request.integrations = integrations;
    request.sleepSamples = std::any_of(working.begin(), working.end(), [](const QString &v) {
        return v.contains(QLatin1String("hr_samples")) || v.contains(QLatin1String("hrv_samples"));
    });
    request.activitySamples = !requiredActivitySamplesForMetricQuery(working).isEmpty();

    // Narrower than the test for sleep samples: "hrv_samples" does not contain "hr_samples", so a
    // query with only the former asks for samples but leaves its rows unexpanded.
    const bool expandsSamples = std::any_of(working.begin(), working.end(), [](const QString &v) {
        return v.contains(QLatin1String("hr_samples"));
    });
    std::vector<std::pair<QString, const DomainFetch *>> domainFetchList;
    for (const QString &domain : domains.items) {
        if (domain.isEmpty())
            continue;
        // A domain for which the context has no fetch is skipped without an error and adds no
        // rows.
        if (const DomainFetch *fetch = findDomainFetch(context, domain))
            domainFetchList.emplace_back(domain, fetch);
    }
    // Where one domain's rows go straight from its fetch to day combining, the fetch combines
    // them as it reads them.
    const bool fetchCombinesPerDay =
        options.performDateCombining && !options.filters && !expandsSamples && !manualFetch &&
        domainFetchList.size() == 1 &&
        domainFetchCombinesPerDay(context, QueryPipeline::MetricQuery, domainFetchList.front().first);
    // Filtering and expansion need the uncombined rows, and rows from several fetches must be
    // combined together, so each of these cases leaves the combining to the later step. A filter
    // list that is present but empty counts as filtering here.
    request.combinePerDay = fetchCombinesPerDay;

    // Every fetch is started before any is awaited.
    std::vector<QFuture<ValueList>> fetches;
    // Pushed first, so manual rows stand ahead of the domains' rows in the joined list.
    if (manualFetch)
        fetches.push_back(*manualFetch);
    for (const auto &[domain, fetch] : domainFetchList)
        fetches.push_back((*fetch)(context, request));
    ValueList rows;
    for (QFuture<ValueList> &fetch : fetches) {
        // Taken, not copied: the rows are this query's alone, so later steps change them in
        // place. Rethrows the fetch's error.
        ValueList part = fetch.takeResult();
        if (rows.empty())
            rows = std::move(part);   // the first domain's list is kept as it is
        else
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }

    // Comes before filtering, so that filters are tested against the expanded rows.
    if (expandsSamples)
        rows = expandSampleResponse(std::move(rows));
    if (options.filters) {
        // Calling an empty function object would throw, so without a row filter the rows pass
        // through unfiltered and a warning is logged.
        if (context.rowFilter)
            rows = context.rowFilter(rows, *options.filters);
        else if (!options.filters->empty())
            queryLogger().warning(QStringLiteral("No row filter is available; %1 filters not applied").arg(options.filters->size()));
    }
    if (options.performDateCombining && !fetchCombinesPerDay)
        rows = combineRowsPerDay(std::move(rows));
    if (options.rollupType && options.rollupTimeframe)
        rows = applyRollup(std::move(rows), *options.rollupType, *options.rollupTimeframe);

    // Walks the widened list, so a metric named only by another metric's formula is evaluated too.
    // Manual inputs are left out because their values come from a fetch. When no custom metric was
    // asked for, metrics is empty and so is this list.
    QStringList asked;
    for (const QString &v : working) {
        if (!v.startsWith(QLatin1String("custom.")) || asked.contains(v))
            continue;
        if (std::any_of(metrics.cbegin(), metrics.cend(), [&v](const CustomMetric &m) {
                return m.name == v && (m.type == CustomMetricType::Calculation || m.type == CustomMetricType::Script);
            }))
            asked.append(v);
    }
    if (!asked.isEmpty()) {
        // Blocks this worker until the evaluator is done. It receives the rows after combining and
        // roll-up, so it works on those and not on the rows as fetched.
        if (context.temporalEvaluator)
            rows = context.temporalEvaluator->evaluateTemporalMetricsForDateRange(asked, range, std::move(rows)).result();
        else
            queryLogger().warning(QStringLiteral("No evaluator of custom metrics; not evaluating ") + asked.join(QStringLiteral(", ")));
    }
    // Cut last, so the limit counts finished rows: 5 on 8 rows keeps the first 5, 0 leaves none,
    // and a negative limit cuts nothing.
    if (options.limit && *options.limit >= 0 && qint64(rows.size()) > *options.limit)
        rows.resize(size_t(*options.limit));
    return rows;
}

} // namespace

QThreadPool &metricQueryPool();

QThreadPool &metricQueryPool()
{
    // The pipelines wait here for their fetches; a pool of their own keeps those waits from
    // holding the threads that the fetches themselves may need.
    static QThreadPool *pool = [] {
        // Never deleted: the destructor of a QThreadPool waits for its running tasks, which would
        // otherwise happen while statics are torn down at exit.
        auto *p = new QThreadPool;
        // At most four tasks run at once; later ones wait in the pool's queue.
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

QFuture<ValueList> zavorizMetricQuery(const MetricQueryContext &context, const QStringList &variables,
                                      const DateTimeRange &range, const MetricQueryOptions &options)
{
    // The same test as on the worker, so the stores are asked to load exactly when the worker will
    // wait for their results.
    const bool anyCustom = std::any_of(variables.begin(), variables.end(),
                                       [](const QString &v) { return v.contains(QLatin1String("custom")); });
    // The stores are started here, on the caller's thread; their results are awaited on the
    // worker.
    QFuture<QList<CustomMetric>> metrics =
        anyCustom && context.customMetrics ? context.customMetrics->getCustomMetrics() : readyFuture(QList<CustomMetric>());
    QFuture<QList<CustomZavorizScript>> scripts =
        anyCustom && context.scripts ? context.scripts->getScripts() : readyFuture(QList<CustomZavorizScript>());
    // Reported through the future like the pipeline's own errors, so a caller handles failure in
    // one place.
    if (!context.database) {
        QPromise<ValueList> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(MetricQueryError(QStringLiteral("No database to query"))));
        failed.finish();
        return failed.future();
    }
    // The arguments are copied into the task, so the caller's context, variables and options
    // objects may go away once this returns.
    return QtConcurrent::run(&metricQueryPool(), runMetricQuery, context, variables, range, options, metrics, scripts);
}

QStringList extractIntegrationsFromVariables(const QStringList &variables)
{
    OrderedSet set;
    for (const QString &v : variables) {
        if (v.startsWith(QLatin1String("health_"))) {
            set.add(QStringLiteral("apple_health"));
            continue;
        }
        // Each provider's name with its dot, looked for in place.
        for (const QLatin1String prefix : {QLatin1String("polar."), QLatin1String("oura."),
                                           QLatin1String("garmin."), QLatin1String("zavoriz.")}) {
            // The name may stand anywhere in the text, and the list's order decides when two
            // occur: "oura.x.polar.y" counts as polar. The chop removes the dot, and a text with
            // none of the names adds nothing.
            if (v.contains(prefix)) {
                set.add(prefix.chopped(1));
                break;
            }
        }
    }
    return set.items;
}

// The outer loop runs over the series, so the result follows their order here and not that of the
// variables. Slicing at 9 drops "activity." with its dot, so "activity.hr_samples" gives
// "hr_samples".
QStringList requiredActivitySamplesForMetricQuery(const QStringList &variables)
{
    OrderedSet set;
    // Each series under its domain's name, looked for in place; the series alone is added.
    for (const QLatin1String qualified :
         {QLatin1String("activity.hr_samples"), QLatin1String("activity.step_samples"),
          QLatin1String("activity.met_samples")})
        for (const QString &v : variables)
            if (v.contains(qualified))
                set.add(qualified.sliced(9));
    return set.items;
}

} // namespace zavoriz
