#pragma once

#include "core/metric_query_context.h"
#include "core/temporal_metric_evaluator.h"
#include "core/zavoriz_variable_string.h"
#include "core/custom_metric.h"
#include "core/custom_script_evaluate_result.h"
#include "core/custom_zavoriz_script.h"
#include "custom_metrics/custom_script_evaluator.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

namespace zavoriz {

class AbstractCustomMetricRepository;
class AbstractCustomScriptRepository;

// The values of custom metrics for one date, by metric name (a value may be null).
struct TemporalCustomMetricEvaluationResult {
    ValueMap metricValues;
};

// Computes the custom metrics a query asks for, day by day over its range: orders them so that
// what a metric reads is computed first, fetches the history date scripts need (once per
// script), evaluates formulas (parsed once per metric), date scripts and session scripts, and
// writes the values into the day rows under the metrics' names. Every call reads both stores
// afresh; no other state is kept, so calls may come from any thread at the same time. The
// future-returning operations run on the thread pool; the …Now forms block the calling thread
// and are meant for worker threads (the metric query calls them there).
class TemporalCustomMetricEvaluator final : public TemporalMetricEvaluator {
public:
    // How history is queried: the variable-string query over the given context. Tests and the
    // benchmark may replace it.
    using HistoryQuery =
        std::function<ValueList(const std::vector<ZavorizVariableString> &variables, const DateTimeRange &range)>;

    // `historyContext` is what history queries read; its temporal evaluator is this one, so
    // custom variables in a history are evaluated too. The stores must outlive the evaluator.
    TemporalCustomMetricEvaluator(AbstractCustomMetricRepository *customMetricRepository,
                                  AbstractCustomScriptRepository *customScriptRepository,
                                  MetricQueryContext historyContext = {});

    void setHistoryQuery(HistoryQuery query) { m_historyQuery = std::move(query); }
    void setScriptRunLimits(const ScriptRunLimits &limits) { m_limits = limits; }

    QFuture<ValueList> evaluateTemporalMetricsForDateRange(const QStringList &metricNames, const DateTimeRange &range,
                                                           ValueList rows) override;
    // Throws MetricQueryError for circular dependencies ("Circular dependency detected
    // involving metric: <name>") and metrics that do not exist; the future fails with it.
    ValueList evaluateTemporalMetricsForDateRangeNow(const QStringList &metricNames, const DateTimeRange &range,
                                                     ValueList rows) const;

    // A session script over many input maps, which are extended in place with the values of the
    // metrics the script uses (one batched query, one batched custom evaluation). Never throws.
    CustomScriptEvaluateResult evaluateScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                      QList<ValueMap> &inputs) const;
    QFuture<CustomScriptEvaluateResult> runScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                          QList<ValueMap> inputs) const;

    // The named metrics for one date; problems are logged and leave values out. Never throws.
    TemporalCustomMetricEvaluationResult evaluateCustomMetricsForDate(const QStringList &metricNames,
                                                                      const QDateTime &date) const;

    // A date script over a range with its history (test runs). Never throws.
    CustomScriptEvaluateResult evaluateScriptForDateRange(const CustomZavorizScript &script,
                                                          const DateTimeRange &range) const;
    QFuture<CustomScriptEvaluateResult> runScriptForDateRange(const CustomZavorizScript &script,
                                                              const DateTimeRange &range) const;

    // The names in evaluation order: every metric after the custom metrics its script uses or its
    // formula names. Throws MetricQueryError on a circle or an unknown name.
    static QStringList resolveDependencyOrder(const QList<CustomMetric> &requested, const QList<CustomMetric> &all,
                                              const QList<CustomZavorizScript> &scripts);
    // 180 when the script uses a custom metric, else 90.
    static int calculateRequiredHistoryDays(const CustomZavorizScript &script);
    // The rows of the script's used metrics (those that are variable strings) over the range.
    ValueList fetchHistoricalDataForScript(const CustomZavorizScript &script, const DateTimeRange &range) const;

private:
    QList<CustomMetric> loadMetrics() const;
    QList<CustomZavorizScript> loadScripts() const;
    QList<CustomZavorizScript> loadScriptsFor(const QList<CustomMetric> &metrics) const;
    ValueList queryVariables(const std::vector<ZavorizVariableString> &variables, const DateTimeRange &range) const;
    ValueMap evaluateMetricForDate(const CustomMetric &metric, const QDateTime &date,
                                   const QList<CustomZavorizScript> &scripts, const ValueMap &computed) const;
    ValueMap evaluateScriptMetricForDate(const CustomMetric &metric, const QDateTime &date,
                                         const QList<CustomZavorizScript> &scripts, const ValueMap &computed) const;
    ValueMap evaluateDateScriptWithHistoricalData(const CustomMetric &metric, const CustomZavorizScript &script,
                                                  const QDateTime &date, const ValueMap &computed) const;

    AbstractCustomMetricRepository *m_metrics;
    AbstractCustomScriptRepository *m_scripts;
    MetricQueryContext m_historyContext;
    HistoryQuery m_historyQuery;
    ScriptRunLimits m_limits;
};

} // namespace zavoriz
