#pragma once

// The kinds of zavoriz-tool widget-data: each dashboard widget kind with a data step runs it
// here on a widget record and either the rows of a file or the real query. A kind adds its
// step function (in a file of its own) and one row to widgetDataKinds() in widget_data.cpp.

#include "common_components/widget_metric_query.h"
#include "core/value.h"
#include "core/zavoriz_widget.h"

#include <QDateTime>

#include <optional>
#include <stdexcept>

namespace zavoriz::tool {

struct WidgetDataRequest {
    ZavorizWidget widget;
    std::optional<ValueList> rows;   // --rows: used instead of any query
    QDateTime now;                   // --now, else the current time
    WidgetMetricQuery query;         // the metric query over the application directory's database

    // The rows of --rows when given, else the answer of the query (waited for); throws the
    // query's error.
    ValueList rowsFor(const QStringList &variables, const DateTimeRange &range, const MetricQueryOptions &options) const;
};

// A step's failure, printed as {"error": message} with exit status 1.
class WidgetDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One object for the kind; throws WidgetDataError (or the query's error).
using WidgetDataStep = Value (*)(const WidgetDataRequest &request);

Value queryValueWidgetData(const WidgetDataRequest &request);
Value progressBarWidgetData(const WidgetDataRequest &request);
Value clockGraphWidgetData(const WidgetDataRequest &request);

}  // namespace zavoriz::tool
