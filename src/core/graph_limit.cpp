/*
 * Converts a graph's limit line to and from its stored map, prints it as text and hashes it.
 */
#include "core/graph_limit.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value GraphLimit::toMap() const
{
    // Widening to 64 bits keeps opaque colours positive: 0xFFFF0000 is stored as 4294901760, where
    // a signed 32-bit integer would turn negative.
    return Value::map({{"value", value}, {"color", qint64(color)}, {"type", enumName(type)}, {"id", id}});
}

QByteArray GraphLimit::toJson() const
{
    return toMap().toJsonText();
}

GraphLimit GraphLimit::fromMap(const Value &map)
{
    record::requireMap(map, "limits");
    GraphLimit limit;
    limit.id = record::text(map, "id", QString());
    limit.value = record::real(map, "value", 0.0);
    limit.color = record::requiredColor(map, "color");
    limit.type = *record::enumeration<LimitType>(map, "type", LimitType::MoreThan);
    return limit;
}

QString GraphLimit::toString() const
{
    // The colour is padded to eight hex digits so that a zero alpha stays visible: 0x00FF0000
    // prints as 0x00ff0000.
    return QStringLiteral("GraphLimit(value: %1, color: Color(0x%2), type: %3)")
        .arg(formatDouble(value), QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')), enumText(type));
}

size_t qHash(const GraphLimit &limit, size_t seed)
{
    return qHashMulti(seed, limit.value, limit.color, int(limit.type));
}

} // namespace zavoriz
