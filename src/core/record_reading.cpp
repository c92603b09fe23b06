/*
 * Reads typed values out of a map and turns a mismatch into a RecordReadError whose text names the
 * key, the expected kind and the kind found. A reader with a fallback or an empty result settles
 * null first, then checks the type before converting. No state is kept, and because wrongType()
 * does not return, the conversion after a check is reached only with a matching value.
 */
#include "core/record_reading.h"

namespace zavoriz::record {

namespace {

const char *typeName(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "a boolean";
    case Value::Type::Int: return "an integer";
    case Value::Type::Double: return "a real number";
    case Value::Type::String: return "a text";
    case Value::Type::DateTime: return "a date-time";
    case Value::Type::Duration: return "a duration";
    case Value::Type::List: return "a list";
    case Value::Type::Map: return "a map";
    }
    return "a value";
}

} // namespace

void wrongType(const char *key, const char *expected, const Value &found)
{
    throw RecordReadError(QStringLiteral("\"%1\" must be %2, not %3")
                              .arg(QLatin1String(key), QLatin1String(expected), QLatin1String(typeName(found))));
}

void requireMap(const Value &value, const char *what)
{
    if (!value.isMap())
        throw RecordReadError(QStringLiteral("an element of \"%1\" must be a map, not %2")
                                  .arg(QLatin1String(what), QLatin1String(typeName(value))));
}

QString text(const Value &map, const char *key, const QString &fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    if (!v.isString())
        wrongType(key, "a text", v);
    return v.toQString();
}

std::optional<QString> optionalText(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "a text", v);
    return v.toQString();
}

// There is no null branch here, so a missing key fails the type check and is reported as "must be
// a text, not null"; an empty text passes.
QString requiredText(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (!v.isString())
        wrongType(key, "a text", v);
    return v.toQString();
}

bool boolean(const Value &map, const char *key, bool fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    if (!v.isBool())
        wrongType(key, "a boolean", v);
    return v.toBool();
}

qint64 integer(const Value &map, const char *key, qint64 fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    if (!v.isInt())
        wrongType(key, "an integer", v);
    return v.toInt();
}

qint64 requiredInteger(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (!v.isInt())
        wrongType(key, "an integer", v);
    return v.toInt();
}

double real(const Value &map, const char *key, double fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    // Integers pass here too, whereas integer() refuses a real such as 3.0.
    if (!v.isNumber())
        wrongType(key, "a number", v);
    return v.toDouble();
}

quint32 color(const Value &map, const char *key, quint32 fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    if (!v.isInt())
        wrongType(key, "an integer colour", v);
    // Keeps the low 32 bits, so a colour stored as a signed number survives: -16777216 becomes
    // 0xFF000000. Higher bits are dropped without an error.
    return quint32(v.toInt() & 0xFFFFFFFF);
}

quint32 requiredColor(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (!v.isInt())
        wrongType(key, "an integer colour", v);
    return quint32(v.toInt() & 0xFFFFFFFF);
}

// The pointer refers to the list held under the key, not to a copy, so it must not outlive `map`
// or be kept across changes to it.
const ValueList *list(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (v.isNull())
        return nullptr;
    if (!v.isList())
        wrongType(key, "a list", v);
    return &v.asList();
}

QStringList textList(const Value &map, const char *key)
{
    QStringList out;
    if (const ValueList *items = list(map, key)) {
        for (const Value &item : *items) {
            // A null element is refused, although null under the key itself gives an empty list.
            // One bad element fails the whole read, and the message names the key, not the
            // position.
            if (!item.isString())
                wrongType(key, "a list of texts", item);
            out.append(item.toQString());
        }
    }
    return out;
}

} // namespace zavoriz::record
