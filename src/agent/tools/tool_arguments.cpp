/*
 * Reads a tool's arguments by key, one method for each kind of value. The reads go through find,
 * which treats an absent key and a null alike, so the caller gets an empty optional for both and
 * picks its own default. A value of another kind is thrown as ToolTypeError, which the tool has to
 * catch and turn into an answer.
 */
#include "agent/tools/tool_arguments.h"

namespace zavoriz {

const char *kindName(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Int: return "int";
    case Value::Type::Double: return "double";
    case Value::Type::String: return "String";
    case Value::Type::DateTime: return "DateTime";
    case Value::Type::Duration: return "Duration";
    case Value::Type::List: return "List";
    case Value::Type::Map: return "Map";
    }
    // Reached only by a type outside the listed cases. Without a default label the compiler can
    // warn when a new kind has no name here.
    return "unknown";
}

// The prefix goes only into what(), while message() returns the text as it was passed in.
ToolArgumentError::ToolArgumentError(const QString &message)
    : std::runtime_error(("Invalid argument(s): " + message).toStdString()), m_message(message)
{
}

// A list under "date" read as text gives "type 'List' is not a subtype of type 'String?' of
// 'date'".
ToolTypeError::ToolTypeError(const QString &key, const char *expected, const Value &found)
    : std::runtime_error(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                             .arg(QLatin1String(kindName(found)), QLatin1String(expected), key)
                             .toStdString())
{
}

// The result points into the stored map, so the reads use it before they return.
const Value *ToolArguments::find(const QString &key) const
{
    const Value *value = m_arguments.asMap().find(key);
    return value && !value->isNull() ? value : nullptr;
}

bool ToolArguments::has(const QString &key) const
{
    return find(key) != nullptr;
}

std::optional<QString> ToolArguments::text(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        throw ToolTypeError(key, "String?", *v);
    return v->toQString();
}

std::optional<bool> ToolArguments::boolean(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        throw ToolTypeError(key, "bool?", *v);
    return v->toBool();
}

std::optional<qint64> ToolArguments::integer(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isInt())
        throw ToolTypeError(key, "int?", *v);
    return v->toInt();
}

std::optional<double> ToolArguments::number(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        throw ToolTypeError(key, "num?", *v);
    return v->toDouble();
}

std::optional<ValueList> ToolArguments::list(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isList())
        throw ToolTypeError(key, "List<dynamic>?", *v);
    return v->asList();
}

std::optional<Value> ToolArguments::map(const QString &key) const
{
    const Value *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isMap())
        throw ToolTypeError(key, "Map<String, dynamic>?", *v);
    return *v;
}

// One wrong element fails the whole list: ["a", 3] throws for the int. An empty list comes back as
// an empty list, not as none.
std::optional<QStringList> ToolArguments::texts(const QString &key) const
{
    const std::optional<ValueList> items = list(key);
    if (!items)
        return std::nullopt;
    QStringList out;
    for (const Value &item : *items) {
        if (!item.isString())
            throw ToolTypeError(key, "String", item);
        out << item.toQString();
    }
    return out;
}

}  // namespace zavoriz
