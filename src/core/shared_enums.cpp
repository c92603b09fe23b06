/*
 * Converts the enumerations between their values, their text names and their stored integers. The
 * memberName() texts are the one source of names: toString() puts the type name before them and
 * fromName() searches by them, so both directions agree. Nothing here keeps state, and an unknown
 * name or index gives nullopt or a catch-all code instead of an error.
 */
#include "core/shared_enums.h"

namespace zavoriz {

namespace {

template <typename Enum, size_t N>
std::optional<Enum> fromName(const std::array<Enum, N> &members, const QString &typeName, const QString &name)
{
    // The type name and the point are cut off once: "DomainType.stress" loses 11 characters and
    // leaves "stress". Another type's prefix stays on, matches no member and ends in nullopt.
    QString plain = name;
    if (plain.startsWith(typeName + QLatin1Char('.')))
        plain = plain.mid(typeName.size() + 1);
    for (Enum member : members) {
        if (memberName(member) == plain)
            return member;
    }
    return std::nullopt;
}

} // namespace

QString memberName(DomainType value)
{
    switch (value) {
    case DomainType::Training:
        return QStringLiteral("training");
    case DomainType::Sleep:
        return QStringLiteral("sleep");
    case DomainType::Activity:
        return QStringLiteral("activity");
    case DomainType::Sensing:
        return QStringLiteral("sensing");
    case DomainType::Stress:
        return QStringLiteral("stress");
    }
    // Reached only for a value outside the enumerators; the text is then empty.
    return {};
}

QString memberName(OrderType value)
{
    return value == OrderType::Ascending ? QStringLiteral("ascending") : QStringLiteral("descending");
}

QString memberName(GenericPeriodType value)
{
    switch (value) {
    case GenericPeriodType::HeartRate:
        return QStringLiteral("heartRate");
    case GenericPeriodType::Met:
        return QStringLiteral("met");
    case GenericPeriodType::Steps:
        return QStringLiteral("steps");
    }
    return {};
}

QString toString(DomainType value)
{
    return QStringLiteral("DomainType.") + memberName(value);
}

QString toString(OrderType value)
{
    return QStringLiteral("OrderType.") + memberName(value);
}

QString toString(GenericPeriodType value)
{
    return QStringLiteral("GenericPeriodType.") + memberName(value);
}

int toIndex(GenericPeriodType value)
{
    return int(value);
}

std::optional<GenericPeriodType> genericPeriodTypeFromIndex(int index)
{
    // Checked before the cast to size_t, where -1 would become a huge index.
    if (index < 0 || index >= int(allGenericPeriodTypes.size()))
        return std::nullopt;
    // The position in the array must equal the enumerator's number, or toIndex() would not lead
    // back here: index 1 gives Met.
    return allGenericPeriodTypes[size_t(index)];
}

std::optional<DomainType> domainTypeFromName(const QString &name)
{
    return fromName(allDomainTypes, QStringLiteral("DomainType"), name);
}

std::optional<OrderType> orderTypeFromName(const QString &name)
{
    return fromName(allOrderTypes, QStringLiteral("OrderType"), name);
}

int IntegrationTypeConverter::toSql(const QString &integration) const
{
    if (integration == QLatin1String("polar"))
        return 0;
    if (integration == QLatin1String("oura"))
        return 1;
    if (integration == QLatin1String("garmin"))
        return 2;
    if (integration == QLatin1String("zavoriz"))
        return 3;
    if (integration == QLatin1String("apple_health"))
        return 4;
    return 5;
}

} // namespace zavoriz
