#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// The kinds of custom metric, in their stored order.
enum class CustomMetricType { Calculation, ManualInput, Script };

// "calculation", "manualInput", "script".
QString customMetricTypeName(CustomMetricType type);
// The stored form: "CustomMetricType." and the name. Any other text (also a bare name) reads
// as Calculation.
QString customMetricTypeText(CustomMetricType type);
CustomMetricType customMetricTypeFromText(const QString &text);

// A user-defined metric, addressed by queries as its name, the variable string "custom.<name>".
// A formula over other metrics (expression is the formula), values entered by hand
// (expression is empty) or a result variable of a user script (expression names it).
struct CustomMetric {
    QString name;
    QString expression;
    // Row filters kept with a formula metric.
    ZavorizFilters filters;
    // The script's used metrics for script metrics; written back unchanged, absent when the
    // stored record had none.
    std::optional<QStringList> variables;
    CustomMetricType type = CustomMetricType::Calculation;
    // "number" or "text" for manually entered metrics.
    std::optional<QString> valueType;
    // The user script of a script metric.
    std::optional<QString> scriptId;

    // The stored object, keys in this order: "name", "expression", "filters", "variables"
    // ([] when absent), "type" ("CustomMetricType.<kind>"), "valueType", "scriptId" (null when absent).
    Value toMap() const;
    // The same object as compact JSON text.
    QByteArray toJson() const;
    // "CustomMetric(name: ..., expression: ..., filters: ..., scriptId: ...)".
    QString toString() const;

    // Reads a stored object. "name" and "expression" must be texts; a missing or null
    // "filters" is empty, "variables", "valueType" and "scriptId" are then absent, and "type"
    // is Calculation. Returns nullopt with *error set for a malformed object.
    static std::optional<CustomMetric> fromMap(const Value &map, QString *error = nullptr);

    bool operator==(const CustomMetric &) const = default;
};

} // namespace zavoriz
