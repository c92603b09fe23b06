#pragma once

#include "core/value.h"
#include "utils/time_utils.h"

#include <QFuture>
#include <QStringList>

namespace zavoriz {

// What the query pipelines need of the custom-metric evaluation over days: the rows of the range
// per local calendar day (every day of the range, also those without a row), with the value of
// each named custom metric, and of the metrics it depends on, under the metric's name. The
// implementation lives with the custom metrics. The pipelines call it from a worker thread, so
// it must accept calls from any thread; its future fails when the metrics depend on each other
// in a circle. The rows are taken by value: rows handed over with std::move are extended in
// place instead of copied.
class TemporalMetricEvaluator {
public:
    virtual ~TemporalMetricEvaluator() = default;
    virtual QFuture<ValueList> evaluateTemporalMetricsForDateRange(const QStringList &metricNames,
                                                                   const DateTimeRange &range, ValueList rows) = 0;
};

} // namespace zavoriz
