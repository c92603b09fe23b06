/*
 * Turns the backend's answer about the account's user into plain structs, and those structs into
 * maps, JSON, text and hashes. ZavorizUserInfo::fromApiMap is the outer reader: it hands the
 * "user" part to ZavorizUser::fromMap, then collects the integrations. Input of the wrong kind
 * ends the read through fail(), so a caller gets a whole record or an exception.
 */
#include "authentication/zavoriz_user.h"

#include "utils/iso_date_time.h"

#include <QHash>

namespace zavoriz {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw UserRecordFormatError(message.toStdString());
}

// Null gives an empty string, so callers cannot tell null from ""; any other value that is not
// text, such as the number 5, throws.
QString optionalText(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (v.isNull())
        return {};
    if (!v.isString())
        fail(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), v.toString()));
    return v.toQString();
}

// Unlike optionalText, null is refused here. A value of the wrong kind and a text that does not
// parse get separate messages.
QDateTime requiredTime(const Value &map, const char *key)
{
    const Value &v = map[key];
    if (!v.isString())
        fail(QStringLiteral("\"%1\" must be a date-time text, got %2").arg(QLatin1String(key), v.toString()));
    const std::optional<QDateTime> time = parseIsoDateTime(v.toQString());
    if (!time)
        fail(QStringLiteral("\"%1\" is not a date-time: %2").arg(QLatin1String(key), v.toQString()));
    return *time;
}

} // namespace

ZavorizUser ZavorizUser::fromMap(const Value &map)
{
    if (!map.isMap())
        fail(QStringLiteral("\"user\" must be an object, got %1").arg(map.toString()));
    ZavorizUser user;
    user.id = optionalText(map, "id");
    user.email = optionalText(map, "email");
    user.displayName = optionalText(map, "displayName");
    user.createdAt = requiredTime(map, "createdAt");
    user.updatedAt = requiredTime(map, "updatedAt");
    const Value &polar = map["polarUserId"];
    // Null leaves the optional unset. An id that is not text is taken in its text form, so a
    // number does not fail the record.
    if (!polar.isNull())
        user.polarUserId = polar.isString() ? polar.toQString() : polar.toString();
    return user;
}

Value ZavorizUser::toMap() const
{
    return Value::map({{QStringLiteral("id"), id},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("createdAt"), formatIsoDateTime(createdAt)},
                       {QStringLiteral("updatedAt"), formatIsoDateTime(updatedAt)},
                       {QStringLiteral("polarUserId"), Value(polarUserId)}});
}

QByteArray ZavorizUser::toJson() const
{
    return toMap().toJsonText();
}

QString ZavorizUser::toString() const
{
    return QStringLiteral("ZavorizUser(id: %1, email: %2, displayName: %3, createdAt: %4, updatedAt: %5)")
        .arg(id, email, displayName, formatPlainDateTime(createdAt), formatPlainDateTime(updatedAt));
}

size_t ZavorizUser::hash() const
{
    // The shifts keep equal texts from cancelling out: with id and email alike, a plain XOR of the
    // two would give 0. The times enter as epoch milliseconds, independent of their zone.
    return qHash(id) ^ (qHash(email) << 1) ^ (qHash(displayName) << 2) ^
           ::qHash(createdAt.toMSecsSinceEpoch()) ^ (::qHash(updatedAt.toMSecsSinceEpoch()) << 1);
}

bool ZavorizUser::operator==(const ZavorizUser &other) const
{
    return id == other.id && email == other.email && displayName == other.displayName &&
           sameDateTime(createdAt, other.createdAt) && sameDateTime(updatedAt, other.updatedAt);
}

ZavorizUserInfo ZavorizUserInfo::fromApiMap(const Value &map)
{
    if (!map.isMap())
        fail(QStringLiteral("the user record must be an object, got %1").arg(map.toString()));
    ZavorizUserInfo info;
    info.user = ZavorizUser::fromMap(map["user"]);
    const Value &integrations = map["integrations"];
    if (!integrations.isList())
        fail(QStringLiteral("\"integrations\" must be an array, got %1").arg(integrations.toString()));
    // Order and repeats are kept. The answer carries names only, so every link gets OAuth; one
    // entry that is not text rejects the whole record.
    for (const Value &name : integrations.asList()) {
        if (!name.isString())
            fail(QStringLiteral("an integration must be a name, got %1").arg(name.toString()));
        info.integrations.append({name.toQString(), IntegrationMethod::OAuth});
    }
    return info;
}

Value ZavorizUserInfo::toMap() const
{
    ValueList links;
    for (const IntegrationWithMethod &link : integrations)
        links.push_back(link.toMap());
    return Value::map(
        {{QStringLiteral("user"), user.toMap()}, {QStringLiteral("integrations"), Value(links)}});
}

QByteArray ZavorizUserInfo::toJson() const
{
    return toMap().toJsonText();
}

QString ZavorizUserInfo::toString() const
{
    QStringList names;
    for (const IntegrationWithMethod &link : integrations)
        names << link.toString();
    return QStringLiteral("ZavorizUserInfo(user: %1, integrations: [%2])")
        .arg(user.toString(), names.join(QStringLiteral(", ")));
}

size_t ZavorizUserInfo::hash() const
{
    // Multiplying by 31 before each addition makes the order count: user hash u and name hashes a,
    // b give (u * 31 + a) * 31 + b. The method takes no part.
    size_t h = user.hash();
    for (const IntegrationWithMethod &link : integrations)
        h = h * 31 + qHash(link.name);
    return h;
}

} // namespace zavoriz
