/*
 * Turns the record into a map, JSON or plain text, with its enumerations by name, and reads it
 * back from a map field by field, throwing at the first field it cannot read.
 */
#include "core/text_query_variable.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value TextQueryVariable::toMap() const
{
    return Value::map({{"variable", variable}, {"type", enumName(type)}, {"timeType", enumName(timeType)}});
}

QByteArray TextQueryVariable::toJson() const
{
    return toMap().toJsonText();
}

TextQueryVariable TextQueryVariable::fromMap(const Value &map)
{
    record::requireMap(map, "queryVariable");
    TextQueryVariable q;
    q.variable = record::requiredText(map, "variable");
    const auto type = record::enumeration<CalculationType>(map, "type", std::nullopt);
    // An empty result becomes an error, so the default Sum never stands in for a name that was not
    // recognised.
    if (!type)
        throw RecordReadError(QStringLiteral("\"type\" names no calculation type"));
    const auto timeType = record::enumeration<CalculationTimeType>(map, "timeType", std::nullopt);
    if (!timeType)
        throw RecordReadError(QStringLiteral("\"timeType\" names no calculation time type"));
    q.type = *type;
    q.timeType = *timeType;
    return q;
}

QString TextQueryVariable::toString() const
{
    // One arg() call fills all three places, so a "%2" inside the variable's own text stays as it
    // is.
    return QStringLiteral("TextQueryVariable(variable: %1, type: %2, timeType: %3)")
        .arg(variable, enumText(type), enumText(timeType));
}

size_t qHash(const TextQueryVariable &q, size_t seed)
{
    return qHashMulti(seed, q.variable, int(q.type), int(q.timeType));
}

} // namespace zavoriz
