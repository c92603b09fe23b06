/*
 * Gives the unified stress record its map, JSON and text forms, its equality and its hash. The
 * plain map is the base: the JSON text is written from it, and the prefixed map copies its entries
 * under longer keys. Equality and hash list their fields by hand, so a new field has to be added
 * to the map, the comparison and the hash separately.
 */
#include "stress/stress_model.h"

#include <QHash>

namespace zavoriz {

namespace {

// An absent measure becomes a null value and not a missing key, so each record has the same set of
// keys.
Value stressOptional(const std::optional<double> &value)
{
    return value ? Value(*value) : Value();
}

Value stressOptional(const std::optional<QString> &value)
{
    return value ? Value(*value) : Value();
}

QString stressText(const std::optional<double> &value)
{
    return value ? formatDouble(*value) : QStringLiteral("null");
}

}  // namespace

// stressHigh and recoveryHigh are not optional, so a record whose source has no such values, a
// Polar one for example, shows 0 for them and not null.
Value StressModel::toMap() const
{
    return Value(ValueMap{
        {QStringLiteral("id"), Value(id)},
        {QStringLiteral("date"), Value(date.toMSecsSinceEpoch())},
        {QStringLiteral("stress_high"), Value(stressHigh)},
        {QStringLiteral("recovery_high"), Value(recoveryHigh)},
        {QStringLiteral("day_summary"), Value(daySummary)},
        {QStringLiteral("integration"), Value(integration)},
        {QStringLiteral("cardio_load"), stressOptional(cardioLoad)},
        {QStringLiteral("strain"), stressOptional(strain)},
        {QStringLiteral("tolerance"), stressOptional(tolerance)},
        {QStringLiteral("cardio_load_ratio"), stressOptional(cardioLoadRatio)},
        {QStringLiteral("very_low_level"), stressOptional(veryLowLevel)},
        {QStringLiteral("low_level"), stressOptional(lowLevel)},
        {QStringLiteral("medium_level"), stressOptional(mediumLevel)},
        {QStringLiteral("high_level"), stressOptional(highLevel)},
        {QStringLiteral("very_high_level"), stressOptional(veryHighLevel)},
        {QStringLiteral("cardio_load_status"), stressOptional(cardioLoadStatus)},
        {QStringLiteral("resilience_level"), stressOptional(resilienceLevel)},
    });
}

Value StressModel::toMapDomainPrefixed() const
{
    // For the integration "polar" the key "strain" becomes "polar.stress.strain", so records of
    // several integrations can share one result without their keys clashing.
    const QString prefix = integration + QStringLiteral(".stress.");
    ValueMap map;
    map.insert(QStringLiteral("domainType"), Value("stress"));
    // The map needs a name of its own: the loop walks a reference into it, and a temporary could
    // be destroyed before the first step.
    const Value plain = toMap();
    for (const auto &[key, value] : plain.asMap())
        map.insert(prefix + key, value);
    return Value(std::move(map));
}

QByteArray StressModel::toJson() const
{
    return toMap().toJsonText();
}

QString StressModel::toString() const
{
    // The two halves are filled separately, each counting its markers from %1, and joined
    // afterwards. Passing the values in one arg call also keeps a "%1" inside an id or summary
    // from being taken for a marker.
    return QStringLiteral("StressModel(id: %1, date: %2, stressHigh: %3, recoveryHigh: %4, daySummary: %5, "
                          "cardioLoad: %6, strain: %7, tolerance: %8, cardioLoadRatio: %9, ")
               .arg(id, Value(date).toString(), formatDouble(stressHigh), formatDouble(recoveryHigh), daySummary,
                    stressText(cardioLoad), stressText(strain), stressText(tolerance), stressText(cardioLoadRatio)) +
           QStringLiteral("veryLowLevel: %1, lowLevel: %2, mediumLevel: %3, highLevel: %4, veryHighLevel: %5)")
               .arg(stressText(veryLowLevel), stressText(lowLevel), stressText(mediumLevel), stressText(highLevel),
                    stressText(veryHighLevel));
}

// Two absent measures are equal, but an absent one differs from a stored 0. Doubles are compared
// exactly, so a record holding a NaN is not even equal to itself.
bool StressModel::operator==(const StressModel &other) const
{
    return id == other.id && date == other.date && stressHigh == other.stressHigh &&
           recoveryHigh == other.recoveryHigh && daySummary == other.daySummary && cardioLoad == other.cardioLoad &&
           strain == other.strain && tolerance == other.tolerance && cardioLoadRatio == other.cardioLoadRatio &&
           veryLowLevel == other.veryLowLevel && lowLevel == other.lowLevel && mediumLevel == other.mediumLevel &&
           highLevel == other.highLevel && veryHighLevel == other.veryHighLevel &&
           cardioLoadStatus == other.cardioLoadStatus && resilienceLevel == other.resilienceLevel;
}

// Uses the same fields as operator== and, like it, skips the integration: records that compare
// equal must hash alike, or hash lookups would miss them.
size_t qHash(const StressModel &stress, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // An absent value counts as 0. It may share that hash with a present value, which costs an
    // extra comparison but gives no wrong match.
    const auto optional = [](const auto &value) -> size_t { return value ? ::qHash(*value) : 0; };
    // Each part is mixed into the running seed in turn, so the position of a field matters as well
    // as its value.
    for (size_t part :
         {::qHash(stress.id), ::qHash(stress.date), ::qHash(stress.stressHigh), ::qHash(stress.recoveryHigh),
          ::qHash(stress.daySummary), optional(stress.cardioLoad), optional(stress.strain), optional(stress.tolerance),
          optional(stress.cardioLoadRatio), optional(stress.veryLowLevel), optional(stress.lowLevel),
          optional(stress.mediumLevel), optional(stress.highLevel), optional(stress.veryHighLevel),
          optional(stress.cardioLoadStatus), optional(stress.resilienceLevel)})
        seed = combine(seed, part);
    return seed;
}

}  // namespace zavoriz
