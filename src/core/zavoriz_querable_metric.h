#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <vector>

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

// One row of a provider's list of queryable columns, as the lists are written down.
struct QuerableColumnEntry {
    const char *name;
    const char *description;
    bool intraDay;
    bool categorisable;
};

// The catalogue entries of a list of columns, each named prefix + name ("polar.sleep." + "hr_min").
std::vector<ZavorizQuerableMetric> querableMetricsOf(QLatin1String prefix, std::initializer_list<QuerableColumnEntry> entries);

} // namespace zavoriz
