#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One value typed in by the user for a manual-input custom metric.
// Row of the table "custom_metric_manual_input_values"; fields in column order. The descriptor (tableOf)
// gives its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct CustomMetricManualInputValue {
    QString id;
    QDateTime datetime;
    QString metricName;
    QString type;
    QString value;
    std::optional<QString> trainingSessionId;

    bool operator==(const CustomMetricManualInputValue &other) const;
};

template <> const Table<CustomMetricManualInputValue> &tableOf<CustomMetricManualInputValue>();

inline const Table<CustomMetricManualInputValue> &customMetricManualInputValuesTable()
{
    return tableOf<CustomMetricManualInputValue>();
}
using CustomMetricManualInputValuesCompanion = Companion<CustomMetricManualInputValue>;

inline size_t qHash(const CustomMetricManualInputValue &row, size_t seed = 0)
{
    return tableOf<CustomMetricManualInputValue>().hash(row, seed);
}

} // namespace zavoriz
