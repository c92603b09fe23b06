/*
 * Converts a queryable metric to a map, JSON or readable text, reads it back from a map, and
 * builds lists of metrics from tables of column entries. Reading is strict about all four fields,
 * so a map must carry both texts and both flags.
 */
#include "core/zavoriz_querable_metric.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value ZavorizQuerableMetric::toMap() const
{
    return Value::map({{"variable", variable},
                       {"description", description},
                       {"isIntraDay", isIntraDay},
                       {"isCategorizable", isCategorizable}});
}

QByteArray ZavorizQuerableMetric::toJson() const
{
    return toMap().toJsonText();
}

ZavorizQuerableMetric ZavorizQuerableMetric::fromMap(const Value &map)
{
    record::requireMap(map, "metric");
    ZavorizQuerableMetric m;
    m.variable = record::requiredText(map, "variable");
    m.description = record::requiredText(map, "description");
    const Value &intraDay = map["isIntraDay"];
    const Value &categorizable = map["isCategorizable"];
    // Flags must be real booleans: a 1 or the text "true" goes to wrongType and is not converted.
    if (!intraDay.isBool())
        record::wrongType("isIntraDay", "a boolean", intraDay);
    if (!categorizable.isBool())
        record::wrongType("isCategorizable", "a boolean", categorizable);
    m.isIntraDay = intraDay.toBool();
    m.isCategorizable = categorizable.toBool();
    return m;
}

QString ZavorizQuerableMetric::toString() const
{
    return QStringLiteral("ZavorizQuerableData(variable: %1, description: %2, isIntraDay: %3, isCategorizable: %4)")
        .arg(variable, description, isIntraDay ? QStringLiteral("true") : QStringLiteral("false"),
             isCategorizable ? QStringLiteral("true") : QStringLiteral("false"));
}

// Equal metrics must hash alike, so a field that equality ignores must not be added here.
size_t qHash(const ZavorizQuerableMetric &m, size_t seed)
{
    return qHashMulti(seed, m.variable, m.description, m.isIntraDay, m.isCategorizable);
}

// The prefix is joined without a separator, so it must bring its own dot: "a.b." and "c" give
// "a.b.c". Names are read as Latin-1 and descriptions as UTF-8.
std::vector<ZavorizQuerableMetric> querableMetricsOf(QLatin1String prefix, std::initializer_list<QuerableColumnEntry> entries)
{
    std::vector<ZavorizQuerableMetric> out;
    out.reserve(entries.size());
    for (const QuerableColumnEntry &e : entries)
        out.push_back({QString(prefix) + QLatin1String(e.name), QString::fromUtf8(e.description), e.intraDay, e.categorisable});
    return out;
}

} // namespace zavoriz
