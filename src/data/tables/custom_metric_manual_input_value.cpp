/*
 * Describes the table of manually entered metric values, so that typed statements and comparisons
 * share one field list.
 */
#include "data/tables/custom_metric_manual_input_value.h"

namespace zavoriz {

template <> const Table<CustomMetricManualInputValue> &tableOf<CustomMetricManualInputValue>()
{
    // The value is stored as text whatever the metric, with type in its own text column, so a
    // reader has to convert it. The training session id is optional: an entry can stand without a
    // session.
    static const Table<CustomMetricManualInputValue> table(
        TableNames{"custom_metric_manual_input_values", "CustomMetricManualInputValue",
                   "CustomMetricManualInputValuesCompanion", true},
        {
            column("id", &CustomMetricManualInputValue::id),
            column("datetime", &CustomMetricManualInputValue::datetime),
            column("metric_name", &CustomMetricManualInputValue::metricName),
            column("type", &CustomMetricManualInputValue::type),
            column("value", &CustomMetricManualInputValue::value),
            column("training_session_id", &CustomMetricManualInputValue::trainingSessionId),
        },
        {"id"});
    return table;
}

bool CustomMetricManualInputValue::operator==(const CustomMetricManualInputValue &other) const
{
    return tableOf<CustomMetricManualInputValue>().equal(*this, other);
}

} // namespace zavoriz
