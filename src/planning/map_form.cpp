/*
 * Reads typed fields out of map-form values and builds the values for instants and text lists.
 * Each optional reader looks the key up, returns nothing for null, and passes a value of the wrong
 * kind to fail(), which throws with the key and the kind found. The readers with a fallback and
 * requiredInstant sit on top of the optional ones, so the kind checks live in one place. No state
 * is kept between calls.
 */
#include "planning/map_form.h"

namespace zavoriz::mapform {
namespace {

// The instants JavaScript dates (and the stored files) can hold.
constexpr qint64 kMaxInstantMs = 8'640'000'000'000'000;

QString keyName(const char *key)
{
    return QString::fromLatin1(key);
}

}  // namespace

// Does not return, so the code after a failed check can rely on the check having held;
// requiredInstant dereferences its optional on that ground.
void fail(const QString &message)
{
    throw MapFormError(message.toStdString());
}

// Int and Double share one wording, so a message can tell a number from a text but not a whole
// number from a real.
QString describeKind(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("null");
    case Value::Type::Bool: return QStringLiteral("a boolean");
    case Value::Type::Int:
    case Value::Type::Double: return QStringLiteral("a number");
    case Value::Type::String: return QStringLiteral("a text");
    case Value::Type::List: return QStringLiteral("an array");
    case Value::Type::Map: return QStringLiteral("an object");
    default: return QStringLiteral("a value of another kind");
    }
}

// Only null moves on to the alternative. A first value of the wrong kind, an empty text or a zero
// is returned as it is, and its kind is left for the caller to check.
const Value &either(const Value &map, const char *key, const char *alternative)
{
    const Value &first = map[key];
    if (!first.isNull())
        return first;
    return map[alternative];
}

std::optional<QString> optionalText(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        fail(QStringLiteral("\"%1\" holds %2 instead of a text").arg(keyName(key), describeKind(v)));
    return v.toQString();
}

// The fallback stands in for an absent or null key only: a stored empty text is returned empty,
// and a wrong kind still throws.
QString text(const Value &value, const char *key, const QString &fallback)
{
    return optionalText(value, key).value_or(fallback);
}

std::optional<double> optionalNumber(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isNumber())
        fail(QStringLiteral("\"%1\" holds %2 instead of a number").arg(keyName(key), describeKind(v)));
    return v.toDouble();
}

double number(const Value &value, const char *key, double fallback)
{
    return optionalNumber(value, key).value_or(fallback);
}

std::optional<bool> optionalBool(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isBool())
        fail(QStringLiteral("\"%1\" holds %2 instead of a boolean").arg(keyName(key), describeKind(v)));
    return v.toBool();
}

std::optional<QStringList> optionalTextList(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isList())
        fail(QStringLiteral("\"%1\" holds %2 instead of an array of texts").arg(keyName(key), describeKind(v)));
    QStringList texts;
    for (const Value &element : v.asList()) {
        // One bad element, null included, fails the whole list; nothing is skipped or converted.
        if (!element.isString())
            fail(QStringLiteral("\"%1\" holds %2 among its texts").arg(keyName(key), describeKind(element)));
        texts.append(element.toQString());
    }
    return texts;
}

// The pointer is borrowed, not a copy: use it only while the value passed in lives and is
// unchanged.
const Value *optionalObject(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return nullptr;
    if (!v.isMap())
        fail(QStringLiteral("\"%1\" holds %2 instead of an object").arg(keyName(key), describeKind(v)));
    return &v;
}

const ValueList *optionalObjectList(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return nullptr;
    if (!v.isList())
        fail(QStringLiteral("\"%1\" holds %2 instead of an array").arg(keyName(key), describeKind(v)));
    // Every element is checked before the list is handed out, so callers can read each one as a
    // map without testing it again.
    for (const Value &element : v.asList()) {
        if (!element.isMap())
            fail(QStringLiteral("\"%1\" holds %2 instead of an object").arg(keyName(key), describeKind(element)));
    }
    return &v.asList();
}

std::optional<QDateTime> optionalInstant(const Value &value, const char *key)
{
    const Value &v = value[key];
    if (v.isNull())
        return std::nullopt;
    // Stricter than optionalNumber: a number held as a double fails, with a message that it "holds
    // a number instead of whole milliseconds".
    if (!v.isInt())
        fail(QStringLiteral("\"%1\" holds %2 instead of whole milliseconds").arg(keyName(key), describeKind(v)));
    const qint64 ms = v.toInt();
    // Both limits are themselves accepted: 8640000000000000 passes, 8640000000000001 fails.
    if (ms > kMaxInstantMs || ms < -kMaxInstantMs)
        fail(QStringLiteral("\"%1\" lies outside the representable instants").arg(keyName(key)));
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QDateTime requiredInstant(const Value &value, const char *key)
{
    std::optional<QDateTime> instant = optionalInstant(value, key);
    if (!instant)
        fail(QStringLiteral("\"%1\" is missing").arg(keyName(key)));
    return *instant;
}

Value instantValue(const std::optional<QDateTime> &instant)
{
    // An invalid date is written as null too, so optionalInstant reads it back as no date.
    if (!instant || !instant->isValid())
        return Value();
    return Value(qint64(instant->toMSecsSinceEpoch()));
}

// An empty list becomes an empty array, not null, so optionalTextList gives back an empty list
// rather than nullopt.
Value textList(const QStringList &texts)
{
    ValueList list;
    list.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        list.push_back(t);
    return Value(std::move(list));
}

}  // namespace zavoriz::mapform
