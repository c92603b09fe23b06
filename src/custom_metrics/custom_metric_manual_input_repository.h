#pragma once

// Storage of manually entered custom-metric values in the table
// "custom_metric_manual_input_values". The reads and the delete are bound to a database first
// and then called with their arguments:
//
//     auto read = getCustomMetricManualInputValues(database);
//     QFuture<QList<CustomMetricManualInputValueModel>> values = read({"custom.weight"});
//     saveCustomMetricManualInputValue(database, when, "custom.weight", "number", "72.5", std::nullopt);
//     deleteCustomMetricManualInputValue(database)(id);
//
// Database failures reach the caller as failed futures (DatabaseError); nothing is caught here.

#include "custom_metrics/custom_metric_manual_input_value_model.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavoriz {

class ZavorizDatabase;

using ManualInputValues = QList<CustomMetricManualInputValueModel>;

// Every stored value of the named metrics, in no particular order. The range is not applied:
// values are selected by metric name alone and the caller keeps the dates it needs.
// An empty list of names gives an empty list.
std::function<QFuture<ManualInputValues>(const QDateTime &start, const QDateTime &end,
                                         const QStringList &metricNames)>
getCustomMetricManualInputValuesForRange(ZavorizDatabase &database);

// The same selection by metric name.
std::function<QFuture<ManualInputValues>(const QStringList &metricNames)>
getCustomMetricManualInputValues(ZavorizDatabase &database);

// Stores one value under a new version-4 UUID and gives that id. A value that cannot be
// stored for its type is refused before anything is written, with a DatabaseError of kind
// InvalidData carrying "Please enter a value" or "Please enter a valid number".
QFuture<QString> saveCustomMetricManualInputValue(ZavorizDatabase &database, const QDateTime &datetime,
                                                  const QString &metricName, const QString &type,
                                                  const QString &value,
                                                  const std::optional<QString> &trainingSessionId);

// Deletes the value with that id; an unknown id deletes nothing and is no error.
std::function<QFuture<void>(const QString &id)> deleteCustomMetricManualInputValue(ZavorizDatabase &database);

} // namespace zavoriz
