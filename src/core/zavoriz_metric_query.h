#pragma once

#include "core/metric_query_context.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_variable_string.h"
#include "utils/time_utils.h"

#include <QFuture>
#include <QStringList>

class QThreadPool;

#include <optional>

namespace zavoriz {

// The pool the metric pipelines and the metric catalogue's probe run on. Their work reads the
// database, so the app waits for it before the database closes.
QThreadPool &metricQueryPool();

struct MetricQueryOptions {
    std::optional<ZavorizFilters> filters;
    std::optional<qint64> limit;
    bool performDateCombining = true;
    // A roll-up happens only when both are given.
    std::optional<RollupTimeframe> rollupTimeframe;
    std::optional<RollupType> rollupType;
};

// Reads the rows of every domain the variable texts name for the range, all domains at once;
// expands heart-rate sample series into rows, filters, combines the rows per local calendar day
// (unless asked not to), rolls them up, evaluates the asked custom metrics per day and cuts the
// result to the limit. Call from any thread; the row work runs on a worker thread and the
// future is finished there. It fails with the first error of a step: a database error, or a
// MetricQueryError ("No custom metric named <text>", "Invalid expression: ...").
QFuture<ValueList> zavorizMetricQuery(const MetricQueryContext &context, const QStringList &variables,
                                      const DateTimeRange &range, const MetricQueryOptions &options = {});

// For each text in order: "apple_health" for "health_..." texts, else the first of polar, oura,
// garmin and zavoriz that the text contains followed by "."; without repeats.
QStringList extractIntegrationsFromVariables(const QStringList &variables);
// "hr_samples", "step_samples", "met_samples" for texts containing "activity.<series>" (the
// history query has its own test, requiredSamplesForActivityQuery).
QStringList requiredActivitySamplesForMetricQuery(const QStringList &variables);

} // namespace zavoriz
