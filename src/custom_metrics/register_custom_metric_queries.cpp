/*
 * Connects the custom metrics to the metric query through two registered callbacks: one lists the
 * variables of a formula, the other reads manually entered values. The fetch asks the store for
 * values by metric name, then filters them by time and turns them into rows once the store's
 * future is done.
 */
#include "custom_metrics/register_custom_metric_queries.h"

#include "core/domain_fetches.h"
#include "core/formula_variables.h"
#include "core/metric_query_context.h"
#include "custom_metrics/custom_metric_evaluator.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

namespace zavoriz {

namespace {

QFuture<ValueList> fetchManualInputs(const MetricQueryContext &context, const QDateTime &start,
                                     const QDateTime &end, const QStringList &metricNames)
{
    // The range is captured by value because the continuation can run after this function has
    // returned.
    return andThen(
        getCustomMetricManualInputValuesForRange(*context.database)(start, end, metricNames),
        [start, end](const ManualInputValues &values) {
            ValueList rows;
            // Both ends count: a value stamped exactly at start or at end is kept.
            for (const CustomMetricManualInputValueModel &value : values) {
                // The store selects by name only; the range is applied here.
                if (value.datetime < start || value.datetime > end)
                    continue;
                QString error;
                // A value that cannot be turned into a row is left out with a debug line, so the
                // remaining values still reach the query.
                std::optional<Value> row = value.toMapDomainPrefixed(&error);
                if (!row) {
                    getLogger(QStringLiteral("query"))
                        .debug(QStringLiteral("Skipping manual value %1: %2").arg(value.id, error));
                    continue;
                }
                rows.push_back(std::move(*row));
            }
            return rows;
        });
}

} // namespace

void registerCustomMetricQueries()
{
    // Copies of an evaluator share its cache of parsed formulas.
    registerFormulaVariablesReader([evaluator = CustomMetricEvaluator()](const QString &expression) {
        return evaluator.extractVariables(expression);
    });
    registerManualInputFetch(fetchManualInputs);
}

} // namespace zavoriz
