#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

struct CustomMetricManualInputValue;

// One value typed in for a manually entered custom metric, for a date and time or for one
// training session. The value stays the text that was typed; a "number" value is parsed only
// when it becomes part of a query row. Plain value, made per read.
struct CustomMetricManualInputValueModel {
    QString id;         // version-4 UUID, made when saved
    QDateTime datetime; // local date and time the value applies to
    QString metricName; // the metric's full name, "custom.<name>"
    QString type;       // "number", another value type, or "text"
    QString value;      // as typed
    std::optional<QString> trainingSessionId;

    static CustomMetricManualInputValueModel fromEntity(const CustomMetricManualInputValue &row);
    CustomMetricManualInputValue toEntity() const;

    // Keys "id", "datetime" (milliseconds since the epoch), "metricName", "type", "value" (the
    // text) and "trainingSessionId" (null when none), in this order.
    Value toMap() const;
    QByteArray toJson() const;

    // The query-row form: "domainType" "custom", then "zavoriz.id", "zavoriz.datetime"
    // (milliseconds), "zavoriz.metricName", "zavoriz.type", "zavoriz.value",
    // "zavoriz.trainingSessionId", "zavoriz.<metricName>" and "<metricName>". The value entries
    // hold the number for type "number", else the text. The date key comes before the name keys
    // on purpose: the first key naming a date is the row's date. Returns nullopt with *error set
    // when a "number" value does not parse.
    std::optional<Value> toMapDomainPrefixed(QString *error = nullptr) const;

    // "CustomMetricManualInputValue(id: ..., datetime: ..., metricName: ..., type: ..., value: ...,
    // trainingSessionId: ...)".
    QString toString() const;

    bool operator==(const CustomMetricManualInputValueModel &) const = default;
};

size_t qHash(const CustomMetricManualInputValueModel &value, size_t seed = 0);

// Reads a typed-in number: optional sign, digits with an optional point and exponent ("72.5",
// "1e3", ".5"), or NaN / Infinity; white space around it is ignored. "12,5" is not a number.
std::optional<double> parseManualInputNumber(const QString &text);

// Why a typed-in value cannot be stored for a metric of the given value type, or empty when it
// can: "Please enter a value" for an empty text, "Please enter a valid number" for a "number"
// value that does not parse.
QString validateManualInputValue(const QString &type, const QString &value);

} // namespace zavoriz
