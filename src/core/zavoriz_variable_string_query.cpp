/*
 * Reads the history of a set of metric variables over a date range on a pool thread and returns
 * one list of rows. The worker starts the fetches of the domains involved, joins their results,
 * rolls the rows up for each variable, combines them per day and finally passes them to the
 * evaluator if custom metrics were asked for. Each step works on the output of the one before. An
 * exception in the worker reaches the caller through the future.
 */
#include "core/zavoriz_variable_string_query.h"

#include "core/query_rows.h"
#include "core/temporal_metric_evaluator.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace zavoriz {

QThreadPool &metricQueryPool();

namespace {

Logger &historyLogger()
{
    // A local static is initialised once even when several workers arrive here together.
    static Logger logger(QStringLiteral("query"));
    return logger;
}

// Covers both "custom.x", which parses with the type custom, and three-part addresses whose
// integration is custom. These are left to the evaluator and cause no fetch.
bool countsAsCustom(const ZavorizVariableString &v)
{
    return v.type == QLatin1String("custom") || v.integration == QLatin1String("custom");
}

QString keyText(const ZavorizVariableString &v)
{
    return v.integration.isEmpty() ? v.type + QLatin1Char('.') + v.metric
                                   : v.integration + QLatin1Char('.') + v.type + QLatin1Char('.') + v.metric;
}

bool rowHasKeyContaining(const Value &row, const QString &text)
{
    // Tests for containment, not equality, so a row key with more text around the address matches
    // too.
    for (const auto &entry : row.asMap())
        if (entry.first.contains(text))
            return true;
    return false;
}

ValueList runHistoryQuery(MetricQueryContext context, std::vector<ZavorizVariableString> variables, DateTimeRange range)
{
    QStringList domains;
    auto add = [&domains](const QString &d) {
        if (!domains.contains(d))
            domains.append(d);
    };
    // Variables of one type share a domain: two sleep metrics and a training metric give sleep and
    // training, followed by tag.
    for (const ZavorizVariableString &v : variables)
        add(countsAsCustom(v) ? QStringLiteral("custom") : v.type);
    add(QStringLiteral("tag"));

    DomainFetchRequest request;
    request.pipeline = QueryPipeline::VariableStringQuery;
    request.start = range.start;
    request.end = range.end;
    for (const ZavorizVariableString &v : variables)
        if (!countsAsCustom(v))
            request.fetchVariables.append(v.integration + QLatin1Char('.') + v.type + QLatin1Char('.') + v.metric);
    request.integrations = extractIntegrationsFromVariableStrings(variables);
    // Both texts are tested because "hrv_samples" does not contain "hr_samples".
    request.sleepSamples = std::any_of(variables.begin(), variables.end(), [](const ZavorizVariableString &v) {
        return v.metric.contains(QLatin1String("hr_samples")) || v.metric.contains(QLatin1String("hrv_samples"));
    });
    request.activitySamples = !requiredSamplesForActivityQuery(request.fetchVariables).isEmpty();

    std::vector<QFuture<ValueList>> fetches;
    // Every fetch is started before the first result is awaited below, so they can run side by
    // side. A domain for which no fetch is found is passed over.
    for (const QString &domain : domains) {
        if (domain.isEmpty() || domain == QLatin1String("custom"))
            continue;
        if (const DomainFetch *fetch = findDomainFetch(context, QueryPipeline::VariableStringQuery, domain))
            fetches.push_back((*fetch)(context, request));
    }
    ValueList rows;
    // Waits in the order of starting, so the rows stand in domain order whichever fetch ends
    // first. takeResult rethrows the error of a failed fetch, which ends the query.
    for (QFuture<ValueList> &fetch : fetches) {
        // Taken, not copied: the rows are this query's alone.
        ValueList part = fetch.takeResult();
        if (rows.empty())
            rows = std::move(part);
        else
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    if (std::any_of(variables.begin(), variables.end(),
                    [](const ZavorizVariableString &v) { return v.metric.contains(QLatin1String("hr_samples")); }))
        rows = expandSampleResponse(std::move(rows));

    ValueList rolled;
    // Each variable selects its own rows, so a row with the keys of two variables is rolled up
    // once for each, possibly to different widths.
    for (const ZavorizVariableString &v : variables) {
        const QString key = keyText(v);
        ValueList own;
        own.reserve(rows.size());
        for (const Value &row : rows)
            if (rowHasKeyContaining(row, key))
                own.push_back(row);
        const RollupType type = v.hasRollup() ? *v.rollupType : RollupType::Avg;
        const RollupTimeframe timeframe =
            v.hasRollup() ? *v.rollupTimeframe
                          : (v.metric.contains(QLatin1String("sample")) ? RollupTimeframe::FiveMin : RollupTimeframe::Day);
        // The rows are shared with the other variables' lists (copy-on-write), never deep-copied.
        ValueList part = applyRollup(std::move(own), type, timeframe);
        if (rolled.empty())
            rolled = std::move(part);
        else
            rolled.insert(rolled.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    const ValueList combined = combineRowsPerDay(std::move(rolled));

    QStringList customNames;
    for (const ZavorizVariableString &v : variables)
        if (countsAsCustom(v))
            customNames.append(QStringLiteral("custom.") + v.metric);
    if (customNames.isEmpty())
        return combined;
    if (!context.temporalEvaluator) {
        historyLogger().warning(QStringLiteral("No evaluator of custom metrics; not evaluating ") +
                                customNames.join(QStringLiteral(", ")));
        return combined;
    }
    // Blocks this worker until the evaluation is done. An empty result is replaced by the combined
    // rows, so the fetched metrics aren't lost.
    ValueList evaluated =
        context.temporalEvaluator->evaluateTemporalMetricsForDateRange(customNames, range, combined).result();
    return evaluated.empty() ? combined : evaluated;
}

} // namespace

QFuture<ValueList> zavorizVariableStringQuery(const MetricQueryContext &context,
                                              const std::vector<ZavorizVariableString> &variables,
                                              const DateTimeRange &range)
{
    // Reported through the future like any later failure, so the call itself doesn't throw for it.
    if (!context.database) {
        QPromise<ValueList> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(MetricQueryError(QStringLiteral("No database to query"))));
        failed.finish();
        return failed.future();
    }
    // run stores copies of the arguments, so the caller's variables and range may go away while
    // the query is waiting or running.
    return QtConcurrent::run(&metricQueryPool(), runHistoryQuery, context, variables, range);
}

QStringList requiredSamplesForActivityQuery(const QStringList &variables)
{
    QStringList found;
    // The outer loop over the variables sets the order: "a.activity.met_samples" before
    // "a.activity.step_samples" gives met_samples first, although the list of kinds starts with
    // step_samples.
    for (const QString &v : variables)
        for (const char *kind : {"step_samples", "met_samples", "class_5min", "hr_samples"})
            if (v.contains(QLatin1String(kind)) && !found.contains(QLatin1String(kind)))
                found << QLatin1String(kind);
    return found;
}

QStringList extractIntegrationsFromVariableStrings(const std::vector<ZavorizVariableString> &variables)
{
    QStringList out;
    for (const ZavorizVariableString &v : variables)
        if (!countsAsCustom(v) && !out.contains(v.integration))
            out.append(v.integration);
    return out;
}

} // namespace zavoriz
