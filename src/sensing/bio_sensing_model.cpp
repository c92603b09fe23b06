/*
 * Turns a body-sensing record into maps, JSON and text, and defines its equality and hash. The
 * plain map is the base: the JSON text and the prefixed map are both made from it, so a key added
 * there appears in all three. Equality, hash and the readable text use a smaller set of fields, so
 * a new field does not reach them by itself. The integration appears only in the prefixed map, as
 * part of its keys.
 */
#include "sensing/bio_sensing_model.h"

#include <QHash>

namespace zavoriz {

namespace {

template <typename T>
Value sensingOptional(const std::optional<T> &value)
{
    // An absent value becomes a null Value, so its key stays in the map and the set of keys is the
    // same for every record.
    return value ? Value(*value) : Value();
}

QString sensingText(const std::optional<double> &value)
{
    return value ? formatDouble(*value) : QStringLiteral("null");
}

}  // namespace

Value SensingModel::toMap() const
{
    return Value(ValueMap{
        {QStringLiteral("date"), Value(date.toMSecsSinceEpoch())},
        {QStringLiteral("timestamp"), Value(timestamp.toMSecsSinceEpoch())},
        {QStringLiteral("cardiovascular_age"), sensingOptional(cardiovascularAge)},
        {QStringLiteral("vo2_max"), sensingOptional(vo2Max)},
        {QStringLiteral("spo2_percentage"), sensingOptional(spo2Percentage)},
        {QStringLiteral("breathing_disturbance_index"), sensingOptional(breathingDisturbanceIndex)},
        {QStringLiteral("temperature_celsius"), sensingOptional(temperatureCelsius)},
        {QStringLiteral("recording_time_delta_milliseconds"), sensingOptional(recordingTimeDeltaMilliseconds)},
        {QStringLiteral("sleep_time_skin_temperature_celsius"), sensingOptional(sleepTimeSkinTemperatureCelsius)},
        {QStringLiteral("deviation_from_baseline_celsius"), sensingOptional(deviationFromBaselineCelsius)},
        {QStringLiteral("test_status"), sensingOptional(testStatus)},
        {QStringLiteral("blood_oxygen_percent"), sensingOptional(bloodOxygenPercent)},
        {QStringLiteral("spo2_class"), sensingOptional(spo2Class)},
        {QStringLiteral("spo2_value_deviation_from_baseline"), sensingOptional(spo2ValueDeviationFromBaseline)},
        {QStringLiteral("spo2_quality_average_percent"), sensingOptional(spo2QualityAveragePercent)},
        {QStringLiteral("average_heart_rate_bpm"), sensingOptional(averageHeartRateBpm)},
        {QStringLiteral("heart_rate_variability_ms"), sensingOptional(heartRateVariabilityMs)},
        {QStringLiteral("spo2_hrv_deviation_from_baseline"), sensingOptional(spo2HrvDeviationFromBaseline)},
    });
}

Value SensingModel::toMapDomainPrefixed() const
{
    // With integration "oura", the key "vo2_max" becomes "oura.sensing.vo2_max". "domainType" is
    // inserted without the prefix.
    const QString prefix = integration + QStringLiteral(".sensing.");
    ValueMap map;
    map.insert(QStringLiteral("domainType"), Value("sensing"));
    // The named value keeps the map alive for the whole loop; a temporary inside the for header
    // could be gone before the first pass.
    const Value plain = toMap();
    for (const auto &[key, value] : plain.asMap())
        map.insert(prefix + key, value);
    return Value(std::move(map));
}

QByteArray SensingModel::toJson() const
{
    return toMap().toJsonText();
}

QString SensingModel::toString() const
{
    return QStringLiteral("SensingModel(date: %1, timestamp: %2, cardiovascularAge: %3, vo2Max: %4, spo2Percentage: "
                          "%5, breathingDisturbanceIndex: %6)")
        .arg(Value(date).toString(), Value(timestamp).toString(), sensingText(cardiovascularAge), sensingText(vo2Max),
             sensingText(spo2Percentage), sensingText(breathingDisturbanceIndex));
}

bool SensingModel::operator==(const SensingModel &other) const
{
    // Integration and the remaining measurements are left out, so two records that differ only in
    // temperature compare equal.
    return date == other.date && timestamp == other.timestamp && cardiovascularAge == other.cardiovascularAge &&
           vo2Max == other.vo2Max && spo2Percentage == other.spo2Percentage &&
           breathingDisturbanceIndex == other.breathingDisturbanceIndex;
}

size_t qHash(const SensingModel &sensing, size_t seed)
{
    // The hash must take no field that operator== ignores, or equal records could land in
    // different buckets of a QHash. Change both together.
    QtPrivate::QHashCombine combine;
    // An absent value counts as 0. Should a present value hash to 0 as well, that is only a
    // collision, which operator== settles. The :: is needed because this namespace's own qHash
    // hides Qt's overloads for double.
    const auto optional = [](const std::optional<double> &value) -> size_t { return value ? ::qHash(*value) : 0; };
    for (size_t part : {::qHash(sensing.date), ::qHash(sensing.timestamp), optional(sensing.cardiovascularAge),
                        optional(sensing.vo2Max), optional(sensing.spo2Percentage),
                        optional(sensing.breathingDisturbanceIndex)})
        seed = combine(seed, part);
    return seed;
}

}  // namespace zavoriz
