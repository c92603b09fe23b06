#pragma once

#include "core/metric_query_context.h"
#include "core/value.h"

#include <QDateTime>
#include <QFuture>

namespace zavoriz {

// The "zavoriz_query" tool: the assistant reads the athlete's metrics. Arguments: "variables"
// (variable strings), "dateRange" ({"type": quick selection} or {"start", "end"} in ISO 8601),
// optional "filters" (one filter map or a list), "performDateCombining", "limit", "rollupType"
// and "rollupTimeframe". Answers the bare list of rows, each cut to its date and time fields, the
// asked variables, "id", "source" and "type". Every wrong argument fails the future with a
// ToolArgumentError; a query error fails it unchanged. Two or more variables over a long range
// without a roll-up are rolled up to weekly averages.
QFuture<Value> zavorizQueryTool(const MetricQueryContext &context, const Value &arguments,
                                const QDateTime &now = QDateTime::currentDateTime());

// Whether a row key names a date or a time ("date", "datetime", "timestamp", "date_...",
// "..._date", "..._time" or anything holding "time"; any letter case).
bool isDateTimeField(const QString &key);

}  // namespace zavoriz
