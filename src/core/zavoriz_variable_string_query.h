#pragma once

#include "core/metric_query_context.h"
#include "core/value.h"
#include "core/zavoriz_variable_string.h"
#include "utils/time_utils.h"

#include <QFuture>
#include <QStringList>

#include <vector>

namespace zavoriz {

// The history query of the custom-metric scripts: parsed variables, every variable rolled up on
// its own (its own roll-up, else the 5-minute average for sample series and the daily average
// for the rest), rows always combined per day, the tags of the range always read. No filters
// and no limit. Call from any thread; fails with the first error of a fetch.
QFuture<ValueList> zavorizVariableStringQuery(const MetricQueryContext &context,
                                              const std::vector<ZavorizVariableString> &variables,
                                              const DateTimeRange &range);

// Which activity sample kinds ("step_samples", "met_samples", "class_5min", "hr_samples") the
// variable strings need, each once, in order of first need: the history query reads the daily
// activity with its samples when there is any.
QStringList requiredSamplesForActivityQuery(const QStringList &variables);

// The integrations of the variables, without repeats.
QStringList extractIntegrationsFromVariableStrings(const std::vector<ZavorizVariableString> &variables);

} // namespace zavoriz
