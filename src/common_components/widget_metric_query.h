#pragma once

#include "core/value.h"
#include "core/zavoriz_metric_query.h"
#include "utils/time_utils.h"

#include <QFuture>
#include <QStringList>

#include <functional>

namespace zavoriz {

// The metric query the dashboard widget controllers run (zavorizMetricQuery over the app's
// database); tests and the tool give one of their own. A failed future fails the fetch.
using WidgetMetricQuery =
    std::function<QFuture<ValueList>(const QStringList &variables, const DateTimeRange &range, const MetricQueryOptions &options)>;

// A query that answers every request with no rows (no database registered).
inline WidgetMetricQuery emptyWidgetMetricQuery()
{
    return [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return QtFuture::makeReadyFuture<ValueList>(ValueList{});
    };
}

}  // namespace zavoriz
