#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

namespace zavoriz {

// One entry of the catalogue of queryable metrics, and a metric that a user script produces:
// its variable string, a description, whether it has readings throughout the day, and whether
// its values are categories. Immutable value; any thread.
struct ZavorizQuerableMetric {
    QString variable;
    QString description;
    bool isIntraDay = false;
    bool isCategorizable = false;

    // {"variable", "description", "isIntraDay", "isCategorizable"}, in this order.
    Value toMap() const;
    QByteArray toJson() const;
    // All four keys are required with exactly these types; throws RecordReadError.
    static ZavorizQuerableMetric fromMap(const Value &map);
    // "ZavorizQuerableData(variable: ..., description: ..., isIntraDay: ..., isCategorizable: ...)".
    QString toString() const;

    bool operator==(const ZavorizQuerableMetric &) const = default;
};

size_t qHash(const ZavorizQuerableMetric &metric, size_t seed = 0);

} // namespace zavoriz
