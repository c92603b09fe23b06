/*
 * Converts a night's record to and from the key-value maps in which it is stored and compared, and
 * also gives its JSON text, readable text, equality and hash. sleepEntries() lists the fields once
 * and feeds both the flat and the prefixed map; SleepMapReader does the reverse work for the
 * prefixed form, checking types as it goes. Reading fails with a RecordReadError on the first bad
 * value, so a caller gets a complete record or none. Names of keys therefore have to agree between
 * the entry list, the flat order and the reader.
 */
#include "sleep/sleep_model.h"

#include "core/record_reading.h"
#include "utils/util.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <limits>

namespace zavoriz {

namespace {

// Indexed by the integer value of SleepPhase, so the order here must match the enum's declaration.
// The names are also the stored form of a phase: changing one makes older maps unreadable.
const char *const kSleepPhaseNames[] = {"rem", "deep", "light", "awake"};

// A sample map's Value form: the instant's milliseconds as text -> the value.
template <typename T, typename Convert> Value sleepSeriesValue(const SampleSeries<T> &series, Convert convert)
{
    // A sample of 61 at 1709676000000 becomes the key "1709676000000" with the value 61.
    // SleepMapReader::series() parses the key back with toLongLong().
    ValueMap map;
    for (const auto &[msecs, value] : series)
        map.insert(QString::number(msecs), convert(value));
    return Value(std::move(map));
}

Value sleepIntSeries(const SampleSeries<qint64> &series)
{
    return sleepSeriesValue(series, [](qint64 v) { return Value(v); });
}

// Phases are written by name, not by number, which keeps the stored form independent of the enum's
// values.
Value sleepHypnogramValue(const SampleSeries<SleepPhase> &series)
{
    return sleepSeriesValue(series, [](SleepPhase p) { return Value(sleepPhaseName(p)); });
}

// An invalid time is written as null, so it cannot be mistaken for a real instant.
Value sleepMillis(const QDateTime &t)
{
    return t.isValid() ? Value(t.toMSecsSinceEpoch()) : Value();
}

// The fields in the order of the prefixed map; the flat map has an order of its own below.
struct SleepEntry {
    // Points at a string literal, so it needs no owner and stays valid after the entry is gone.
    const char *key;
    Value value;
};

// A new field belongs here, in kSleepFlatOrder and in fromDomainPrefixedMap(). Without the second,
// toMap() silently leaves it out; without the third, it is written but not read back. The entries
// are built afresh for each call, so callers may move the values out.
std::vector<SleepEntry> sleepEntries(const Sleep &s)
{
    return {
        {"data", s.data},
        {"device_id", Value(s.deviceId)},
        {"integration", s.integration},
        {"id", s.id},
        {"type", s.type},
        {"date", sleepMillis(s.date)},
        {"start_time", sleepMillis(s.startTime)},
        {"end_time", sleepMillis(s.endTime)},
        {"duration", s.duration},
        {"hr_average", s.hrAvg},
        {"hr_max", s.hrMax},
        {"hr_min", Value(s.hrMin)},
        {"hrv_average", s.hrvAvg},
        {"hrv_max", s.hrvMax},
        {"hrv_min", Value(s.hrvMin)},
        {"rem_sleep_duration", Value(s.remDuration)},
        {"deep_sleep_duration", Value(s.deepSleepDuration)},
        {"light_sleep_duration", Value(s.lightSleepDuration)},
        {"unrecognized_sleep_duration", Value(s.unrecognizedSleepDuration)},
        {"awake_duration", Value(s.awakeDuration)},
        {"breathing_max", Value(s.breathingMax)},
        {"breathing_min", Value(s.breathingMin)},
        {"breathing_average", Value(s.breathingAvg)},
        {"sleep_score", Value(s.sleepScore)},
        {"readiness_score", Value(s.readinessScore)},
        {"hr_samples", sleepIntSeries(s.hrSamples)},
        {"hrv_samples", sleepIntSeries(s.hrvSamples)},
        {"breathing_samples", sleepSeriesValue(s.breathingSamples, [](double v) { return Value(v); })},
        {"hypnogram", sleepHypnogramValue(s.hypnogram)},
        {"spo2_samples", sleepIntSeries(s.spo2Samples)},
        {"stress_samples", sleepIntSeries(s.stressSamples)},
        {"stress_avg", Value(s.stressAvg)},
        {"stress_min", Value(s.stressMin)},
        {"stress_max", Value(s.stressMax)},
        {"unmeasurable_sleep_duration", Value(s.unmeasurableSleepDuration)},
        {"total_nap_duration", Value(s.totalNapDuration)},
        {"start_time_offset_in_seconds", Value(s.startTimeOffsetInSeconds)},
        {"sleep_score_duration", Value(s.sleepScoreDuration)},
        {"sleep_score_stress", Value(s.sleepScoreStress)},
        {"sleep_score_awake_count", Value(s.sleepScoreAwakeCount)},
        {"sleep_score_rem_percentage", Value(s.sleepScoreRemPercentage)},
        {"sleep_score_restlessness", Value(s.sleepScoreRestlessness)},
        {"sleep_score_light_percentage", Value(s.sleepScoreLightPercentage)},
        {"sleep_score_deep_percentage", Value(s.sleepScoreDeepPercentage)},
        {"latency", Value(s.latency)},
        {"weekday", s.weekday},
        {"weekday_number", s.weekdayNumber},
        {"start_time_from_midnight_minutes", s.startTimeFromMidnightMinutes},
        {"start_time_from_midnight_seconds", s.startTimeFromMidnightSeconds},
        {"end_time_from_midnight_minutes", s.endTimeFromMidnightMinutes},
        {"end_time_from_midnight_seconds", s.endTimeFromMidnightSeconds},
    };
}

// Decides both the order and the content of toMap(). It names "integration_data" as well, which
// sleepEntries() does not supply and toMap() adds itself.
const char *const kSleepFlatOrder[] = {
    "data", "integration", "id", "type", "date", "start_time", "end_time", "duration", "hr_average",
    "hr_max", "hr_min", "hrv_average", "hrv_max", "hrv_min", "integration_data",
    "unrecognized_sleep_duration", "rem_sleep_duration", "deep_sleep_duration", "light_sleep_duration",
    "awake_duration", "breathing_max", "breathing_min", "breathing_average", "sleep_score",
    "readiness_score", "hr_samples", "hrv_samples", "breathing_samples", "hypnogram", "spo2_samples",
    "stress_samples", "stress_avg", "stress_min", "stress_max", "unmeasurable_sleep_duration",
    "total_nap_duration", "start_time_offset_in_seconds", "sleep_score_duration", "sleep_score_stress",
    "sleep_score_awake_count", "sleep_score_rem_percentage", "sleep_score_restlessness",
    "sleep_score_light_percentage", "sleep_score_deep_percentage", "latency", "device_id", "weekday",
    "weekday_number", "start_time_from_midnight_minutes", "start_time_from_midnight_seconds",
    "end_time_from_midnight_minutes", "end_time_from_midnight_seconds"};

// Reading a prefixed map: every key is the integration's prefix and the flat key.
class SleepMapReader {
public:
    // The map is held by reference and must outlive the reader, while the prefix is the reader's
    // own. With the prefix "x.sleep.", the key "id" is looked up as "x.sleep.id".
    SleepMapReader(const ValueMap &map, QString prefix) : m_map(map), m_prefix(std::move(prefix)) {}

    QString keyOf(const char *key) const { return m_prefix + QLatin1String(key); }
    const Value &at(const char *key) const { return m_map.value(keyOf(key)); }

    // Null means no value and gives an empty result. Anything else that is not a finite number is
    // an error, so NaN and infinity cannot enter a record. The error names the full key.
    std::optional<double> number(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            return std::nullopt;
        if (!v.isNumber())
            throw RecordReadError(keyOf(key) + QStringLiteral(" must be a number"));
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw RecordReadError(keyOf(key) + QStringLiteral(" must be a finite number"));
        return d;
    }
    std::optional<qint64> integer(const char *key) const
    {
        const Value &v = at(key);
        // A stored integer is taken directly. Going through double would lose digits above 2 to
        // the power of 53.
        if (v.isInt())
            return v.toInt();
        const std::optional<double> d = number(key);
        if (!d)
            return std::nullopt;
        // The largest qint64 is about 9.22e18, and converting a double beyond the range is
        // undefined in C++. The limit sits just inside it. For values that pass, 7.9 becomes 7 and
        // -7.9 becomes -7.
        if (*d >= 9.2e18 || *d <= -9.2e18)
            throw RecordReadError(keyOf(key) + QStringLiteral(" is out of range"));
        return qint64(*d);   // truncated toward zero
    }
    // For fields where null is an error and not a default; integer() has already dealt with wrong
    // types.
    qint64 requiredInteger(const char *key) const
    {
        const std::optional<qint64> v = integer(key);
        if (!v)
            throw RecordReadError(keyOf(key) + QStringLiteral(" is required"));
        return *v;
    }
    // Numbers are not converted to text: a stored 5 in a text field is an error.
    std::optional<QString> text(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            return std::nullopt;
        if (!v.isString())
            throw RecordReadError(keyOf(key) + QStringLiteral(" must be a text"));
        return v.toQString();
    }
    // Has no empty result, unlike the other readers: a value that cannot be parsed as a date ends
    // the whole read.
    QDateTime dateTime(const char *key) const
    {
        const Value &v = at(key);
        const std::optional<QDateTime> t = attemptToParseDateValue(v);
        if (!t)
            throw RecordReadError(keyOf(key) + QStringLiteral(" is not a valid date-time"));
        return *t;
    }
    // Null gives an empty series, and any other value must be a map from milliseconds to samples.
    // The converter reports a value it cannot take by returning nothing, which becomes an error
    // that names the key and the instant. One bad sample therefore rejects the whole record.
    template <typename T, typename Convert> SampleSeries<T> series(const char *key, Convert convert) const
    {
        SampleSeries<T> out;
        const Value &v = at(key);
        if (v.isNull())
            return out;
        if (!v.isMap())
            throw RecordReadError(keyOf(key) + QStringLiteral(" must be a map"));
        out.reserve(v.asMap().size());
        for (const auto &[k, value] : v.asMap()) {
            bool ok = false;
            // The whole key has to be a decimal number: "1709676000000" passes, "12a" does not.
            const qint64 msecs = k.toLongLong(&ok);
            if (!ok)
                throw RecordReadError(keyOf(key) + QStringLiteral(" has a key that is not a time: ") + k);
            std::optional<T> converted = convert(value);
            if (!converted)
                throw RecordReadError(keyOf(key) + QStringLiteral(" has a value of the wrong type at ") + k);
            out.set(msecs, std::move(*converted));
        }
        return out;
    }
    // Stricter than integer(): a sample must be stored as an integer, whereas integer() would cut
    // 60.5 down to 60.
    SampleSeries<qint64> intSeries(const char *key) const
    {
        return series<qint64>(key, [](const Value &v) -> std::optional<qint64> {
            return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
        });
    }

private:
    const ValueMap &m_map;
    QString m_prefix;
};

// One overload per sample type, so that sleepSeriesHash() can stay a single template. The phase is
// hashed through its integer value.
size_t sleepValueHash(qint64 v) { return ::qHash(v); }
size_t sleepValueHash(double v) { return ::qHash(v); }
size_t sleepValueHash(SleepPhase v) { return ::qHash(int(v)); }

template <typename T> size_t sleepSeriesHash(const SampleSeries<T> &series)
{
    // Order-free, as the series' equality is.
    size_t h = 0;
    // XOR gives the same result in any order. Hashing the instant together with its value ties the
    // two, so two samples that swap their values normally change the result. An empty series gives
    // 0.
    for (const auto &[msecs, value] : series)
        h ^= ::qHash(msecs) * 31u + sleepValueHash(value);
    return h;
}

// Unset values share one fixed hash, so two records that both lack a field still agree, as
// equality requires.
template <typename T> size_t sleepOptionalHash(const std::optional<T> &v)
{
    return v ? ::qHash(*v) : 0x9e3779b9u;
}

QString sleepSeriesText(const Value &map)
{
    return map.toString();
}

} // namespace

// Makes the internal conversion available outside this source file, with an overload for each
// sample type, so other code produces the same form as toMap().
Value sleepSamplesValue(const SampleSeries<qint64> &series)
{
    return sleepIntSeries(series);
}

Value sleepSamplesValue(const SampleSeries<double> &series)
{
    return sleepSeriesValue(series, [](double v) { return Value(v); });
}

Value sleepSamplesValue(const SampleSeries<SleepPhase> &series)
{
    return sleepHypnogramValue(series);
}

// The index is not checked, so the phase must be one of the four declared values.
QString sleepPhaseName(SleepPhase phase)
{
    return QString::fromLatin1(kSleepPhaseNames[int(phase)]);
}

// The comparison is exact, including case: "light" matches index 2, while "Light" gives nothing.
// The loop's bound is the number of names in kSleepPhaseNames.
std::optional<SleepPhase> sleepPhaseFromName(const QString &name)
{
    for (int i = 0; i < 4; ++i) {
        if (name == QLatin1String(kSleepPhaseNames[i]))
            return SleepPhase(i);
    }
    return std::nullopt;
}

// The name with its type in front, such as "SleepPhase.deep"; sleepPhaseFromName() does not accept
// this form.
QString sleepPhaseText(SleepPhase phase)
{
    return QStringLiteral("SleepPhase.") + sleepPhaseName(phase);
}

// Collects the values by key first and then copies them out in the order of kSleepFlatOrder,
// because the entries come in a different order.
ValueMap Sleep::toMap() const
{
    std::vector<SleepEntry> entries = sleepEntries(*this);
    ValueMap byKey;
    for (SleepEntry &e : entries)
        byKey.insert(QLatin1String(e.key), std::move(e.value));
    // The integration's extra data stays one nested value here, null when there is none, while the
    // prefixed map spreads it into separate keys.
    byKey.insert(QStringLiteral("integration_data"),
                 integrationData ? Value(*integrationData) : Value());
    ValueMap out;
    for (const char *key : kSleepFlatOrder)
        out.insert(QLatin1String(key), byKey.value(QLatin1String(key)));
    return out;
}

// Each key starts with the integration's name, so an integration "x" writes its highest heart rate
// as "x.sleep.hr_max".
ValueMap Sleep::toMapDomainPrefixed() const
{
    const QString prefix = integration + QStringLiteral(".sleep.");
    ValueMap out;
    // The one key without a prefix, so it can be read before the integration is known.
    out.insert(QStringLiteral("domainType"), QStringLiteral("sleep"));
    for (SleepEntry &e : sleepEntries(*this))
        out.insert(prefix + QLatin1String(e.key), std::move(e.value));
    if (integrationData) {
        // The extra data gets the same prefix as the regular fields and so lies beside them. From
        // the key alone a reader cannot tell the two kinds apart.
        for (const auto &[key, value] : *integrationData)
            out.insert(prefix + key, value);
    }
    return out;
}

// Works in two steps: it finds the integration's name, which the prefix depends on, and then reads
// each field under that prefix. The record is a local until the end, so an error leaves nothing
// half filled behind.
Sleep Sleep::fromDomainPrefixedMap(const ValueMap &map)
{
    const Value *integrationValue = nullptr;
    for (const auto &[key, value] : map) {
        // The prefix is still unknown, so the search goes by the middle of the key and stops at
        // the first match in the map's order.
        if (key.contains(QLatin1String(".sleep.integration"))) {
            integrationValue = &value;
            break;
        }
    }
    if (!integrationValue)
        throw RecordReadError(QStringLiteral("No element: the map has no sleep integration"));
    if (!integrationValue->isNull() && !integrationValue->isString())
        throw RecordReadError(QStringLiteral("The sleep integration must be a text"));
    Sleep s;
    s.integration = integrationValue->toQString();
    // The prefix comes from the value found and not from its key, so the two have to agree. If
    // "x.sleep.integration" held "y", all fields would be looked up under "y.sleep.".
    const SleepMapReader r(map, s.integration + QStringLiteral(".sleep."));

    s.data = r.at("data");
    s.id = r.text("id").value_or(QString());
    s.type = r.text("type").value_or(QString());
    s.date = r.dateTime("date");
    s.startTime = r.dateTime("start_time");
    s.endTime = r.dateTime("end_time");
    // Fields read with value_or(0) cannot tell a null from a real 0. Those assigned without it,
    // such as hrMin, stay unset on null.
    s.duration = r.integer("duration").value_or(0);
    s.hrAvg = r.integer("hr_average").value_or(0);
    s.hrMax = r.integer("hr_max").value_or(0);
    s.hrMin = r.integer("hr_min");
    s.hrvAvg = r.integer("hrv_average").value_or(0);
    s.hrvMax = r.integer("hrv_max").value_or(0);
    s.hrvMin = r.integer("hrv_min");
    s.remDuration = r.integer("rem_sleep_duration");
    s.deepSleepDuration = r.integer("deep_sleep_duration");
    s.lightSleepDuration = r.integer("light_sleep_duration");
    s.awakeDuration = r.integer("awake_duration");
    s.unrecognizedSleepDuration = r.integer("unrecognized_sleep_duration");
    s.breathingMax = r.number("breathing_max");
    s.breathingMin = r.number("breathing_min");
    s.breathingAvg = r.number("breathing_average");
    s.sleepScore = r.integer("sleep_score");
    s.readinessScore = r.integer("readiness_score");
    s.latency = r.integer("latency");
    s.deviceId = r.text("device_id").value_or(QString());
    s.weekday = r.text("weekday").value_or(QString());
    s.weekdayNumber = r.integer("weekday_number").value_or(0);
    // No default here: a 0 would look the same as a time of exactly midnight.
    s.startTimeFromMidnightMinutes = r.requiredInteger("start_time_from_midnight_minutes");
    s.startTimeFromMidnightSeconds = r.requiredInteger("start_time_from_midnight_seconds");
    s.endTimeFromMidnightMinutes = r.requiredInteger("end_time_from_midnight_minutes");
    s.endTimeFromMidnightSeconds = r.requiredInteger("end_time_from_midnight_seconds");
    s.hrSamples = r.intSeries("hr_samples");
    s.hrvSamples = r.intSeries("hrv_samples");
    s.spo2Samples = r.intSeries("spo2_samples");
    s.stressSamples = r.intSeries("stress_samples");
    s.breathingSamples = r.series<double>("breathing_samples", [](const Value &v) { return v.number(); });
    // A phase name that is not known gives no value, and series() turns that into an error for the
    // whole record.
    s.hypnogram = r.series<SleepPhase>("hypnogram", [](const Value &v) -> std::optional<SleepPhase> {
        return v.isString() ? sleepPhaseFromName(v.toQString()) : std::nullopt;
    });
    s.stressAvg = r.integer("stress_avg");
    s.stressMin = r.integer("stress_min");
    s.stressMax = r.integer("stress_max");
    s.unmeasurableSleepDuration = r.integer("unmeasurable_sleep_duration");
    s.totalNapDuration = r.integer("total_nap_duration");
    s.startTimeOffsetInSeconds = r.integer("start_time_offset_in_seconds");
    // These score details are texts in the record, so a number stored under one of their keys is
    // an error.
    s.sleepScoreDuration = r.text("sleep_score_duration");
    s.sleepScoreStress = r.text("sleep_score_stress");
    s.sleepScoreAwakeCount = r.text("sleep_score_awake_count");
    s.sleepScoreRemPercentage = r.text("sleep_score_rem_percentage");
    s.sleepScoreRestlessness = r.text("sleep_score_restlessness");
    s.sleepScoreLightPercentage = r.text("sleep_score_light_percentage");
    s.sleepScoreDeepPercentage = r.text("sleep_score_deep_percentage");
    return s;
}

// Goes through the flat map, so the JSON has the unprefixed keys and the nested
// "integration_data".
QByteArray Sleep::toJson() const
{
    return Value(toMap()).toJsonText();
}

// Covers only part of the fields: the SpO2 and stress values, for example, are not in it, so
// different nights can give the same text. Optional fields and times go through Value to get their
// text, unset ones included; series are shown in their map form.
QString Sleep::toString() const
{
    const auto text = [](const Value &v) { return v.toString(); };
    return QStringLiteral("Sleep(data: ") + text(data) + QStringLiteral(", integration: ") + integration +
           QStringLiteral(", id: ") + id + QStringLiteral(", type: ") + type + QStringLiteral(", date: ") +
           text(Value(date)) + QStringLiteral(", startTime: ") + text(Value(startTime)) +
           QStringLiteral(", endTime: ") + text(Value(endTime)) + QStringLiteral(", duration: ") +
           QString::number(duration) + QStringLiteral(",  hrAvg: ") + QString::number(hrAvg) +
           QStringLiteral(", hrMax: ") + QString::number(hrMax) + QStringLiteral(", hrMin: ") +
           text(Value(hrMin)) + QStringLiteral(", hrvAvg: ") + QString::number(hrvAvg) +
           QStringLiteral(", hrvMax: ") + QString::number(hrvMax) + QStringLiteral(", hrvMin: ") +
           text(Value(hrvMin)) + QStringLiteral(", remDuration: ") + text(Value(remDuration)) +
           QStringLiteral(", deepSleepDuration: ") + text(Value(deepSleepDuration)) +
           QStringLiteral(", lightSleepDuration: ") + text(Value(lightSleepDuration)) +
           QStringLiteral(", awakeDuration: ") + text(Value(awakeDuration)) +
           QStringLiteral(", breathingMax: ") + text(Value(breathingMax)) +
           QStringLiteral(", breathingMin: ") + text(Value(breathingMin)) +
           QStringLiteral(", breathingAvg: ") + text(Value(breathingAvg)) +
           QStringLiteral(", sleepScore: ") + text(Value(sleepScore)) +
           QStringLiteral(", readinessScore: ") + text(Value(readinessScore)) +
           QStringLiteral(", hrSamples: ") + sleepSeriesText(sleepIntSeries(hrSamples)) +
           QStringLiteral(", hrvSamples: ") + sleepSeriesText(sleepIntSeries(hrvSamples)) +
           QStringLiteral(", breathingSamples: ") +
           sleepSeriesText(sleepSeriesValue(breathingSamples, [](double v) { return Value(v); })) +
           QStringLiteral(", hypnogram: ") + sleepSeriesText(sleepHypnogramValue(hypnogram)) +
           QLatin1Char(')');
}

// Compares a chosen set of fields. Nights that differ only in others, such as spo2Samples,
// stressAvg or integrationData, count as equal. A field added here may be added to qHash() too,
// but a field that is not compared here must stay out of the hash.
bool Sleep::operator==(const Sleep &o) const
{
    return data == o.data && integration == o.integration && id == o.id && type == o.type &&
           date == o.date && startTime == o.startTime && endTime == o.endTime && duration == o.duration &&
           hrAvg == o.hrAvg && hrMax == o.hrMax && hrMin == o.hrMin && hrvAvg == o.hrvAvg &&
           hrvMax == o.hrvMax && hrvMin == o.hrvMin && remDuration == o.remDuration &&
           deepSleepDuration == o.deepSleepDuration && lightSleepDuration == o.lightSleepDuration &&
           awakeDuration == o.awakeDuration && breathingMax == o.breathingMax &&
           breathingMin == o.breathingMin && breathingAvg == o.breathingAvg && sleepScore == o.sleepScore &&
           readinessScore == o.readinessScore && deviceId == o.deviceId && hrSamples == o.hrSamples &&
           hrvSamples == o.hrvSamples && breathingSamples == o.breathingSamples &&
           hypnogram == o.hypnogram && latency == o.latency && weekday == o.weekday &&
           weekdayNumber == o.weekdayNumber &&
           startTimeFromMidnightMinutes == o.startTimeFromMidnightMinutes &&
           startTimeFromMidnightSeconds == o.startTimeFromMidnightSeconds &&
           endTimeFromMidnightMinutes == o.endTimeFromMidnightMinutes &&
           endTimeFromMidnightSeconds == o.endTimeFromMidnightSeconds;
}

// Uses the same fields as operator==, so equal nights get equal hashes. XOR makes the order of the
// terms irrelevant; equal values in two fields of the same type cancel each other, which can cause
// collisions but no wrong lookups. The free-form data enters through its JSON text, which has to
// be the same for equal data.
size_t qHash(const Sleep &s, size_t seed)
{
    size_t h = ::qHash(s.integration) ^ ::qHash(s.id) ^ ::qHash(s.type) ^ ::qHash(s.date) ^
               ::qHash(s.startTime) ^ ::qHash(s.endTime) ^ ::qHash(s.duration) ^ ::qHash(s.hrAvg) ^
               ::qHash(s.hrMax) ^ sleepOptionalHash(s.hrMin) ^ ::qHash(s.hrvAvg) ^ ::qHash(s.hrvMax) ^
               sleepOptionalHash(s.hrvMin) ^ sleepOptionalHash(s.remDuration) ^
               sleepOptionalHash(s.deepSleepDuration) ^ sleepOptionalHash(s.lightSleepDuration) ^
               sleepOptionalHash(s.awakeDuration) ^ sleepOptionalHash(s.breathingMax) ^
               sleepOptionalHash(s.breathingMin) ^ sleepOptionalHash(s.breathingAvg) ^
               sleepOptionalHash(s.sleepScore) ^ sleepOptionalHash(s.readinessScore) ^
               sleepOptionalHash(s.deviceId) ^ sleepSeriesHash(s.hrSamples) ^ sleepSeriesHash(s.hrvSamples) ^
               sleepSeriesHash(s.breathingSamples) ^ sleepSeriesHash(s.hypnogram) ^
               sleepOptionalHash(s.latency) ^ ::qHash(s.weekday) ^ ::qHash(s.weekdayNumber) ^
               ::qHash(s.startTimeFromMidnightMinutes) ^ ::qHash(s.startTimeFromMidnightSeconds) ^
               ::qHash(s.endTimeFromMidnightMinutes) ^ ::qHash(s.endTimeFromMidnightSeconds) ^
               ::qHash(s.data.toJsonText());
    return h ^ seed;
}

} // namespace zavoriz
