/*
 * Turns laps, sub-sessions and sessions into key/value maps in two forms from one field list per
 * record. The plain form uses bare keys; the prefixed form puts the integration and ".training."
 * before each field name and adds unprefixed "domainType" and "id" entries. FormWriter picks the
 * key for the chosen form, so the record functions name each field once. A session renders its
 * sub-sessions and they render their laps through the public methods, passing the form and the
 * integration down. JSON text is made from the plain form.
 */
#include "training/model/training_session_model.h"

#include "training/model/training_session_model_keys.h"

#include <type_traits>

// The map forms of the training-session model: toMap, toJson and toMapDomainPrefixed.

namespace zavoriz {

namespace {

// Gives epoch milliseconds, which don't depend on the time zone the QDateTime is held in. An
// invalid time becomes an empty Value, so the key stays in the map without a made-up time.
Value timeValue(const QDateTime &t)
{
    return t.isValid() ? Value(qint64(t.toMSecsSinceEpoch())) : Value();
}

// Durations count microseconds, and the integer division drops the fraction toward zero: 1,999,999
// gives 1, not 2.
Value wholeSeconds(TrainingDuration d)
{
    return qint64(d.count() / 1000000);
}

// Each zone is cut to whole seconds by itself, so the written zones can add up to less than the
// written duration: two zones of 1.6 s give 1 + 1 = 2, while their 3.2 s total gives 3.
Value zoneDurationsValue(const ZoneDurations &zones)
{
    ValueMap map;
    for (const auto &[name, d] : zones)
        map.insert(name, wholeSeconds(d));
    return map;
}

// Shares go out exactly as stored, with no scaling or rounding, unlike the zone durations.
Value zoneSharesValue(const ZoneShares &zones)
{
    ValueMap map;
    for (const auto &[name, share] : zones)
        map.insert(name, share);
    return map;
}

// Nested map for one point; it becomes the value under a sample's time key or in a list item's
// "value".
Value positionValue(const GeoPosition &p)
{
    return Value::map({{"lat", p.lat}, {"lng", p.lng}});
}

// Map keys must be text, so the sample time is written as decimal digits. The session's sample
// lists use the same text for "time", which makes it a string there, whereas start and end times
// are numbers.
QString sampleKey(qint64 msecs)
{
    return QString::number(msecs);
}

// The branch is chosen at compile time, so the Value(v) line is not instantiated for GeoPosition
// and needs no conversion from it. A new sample type that Value can't take directly needs its own
// branch here.
template <typename T> Value sampleValue(const T &v)
{
    if constexpr (std::is_same_v<T, GeoPosition>)
        return positionValue(v);
    else
        return Value(v);
}

// Builds a map from time text to sample value. An empty series gives an empty map rather than an
// empty Value, so the key is present for laps without samples.
template <typename T> Value samplesValue(const SampleSeries<T> &series)
{
    ValueMap map;
    for (const auto &[time, v] : series)
        map.insert(sampleKey(time), sampleValue(v));
    return map;
}

// Appends the samples of a series as {"time", "value"} items of a session's sample list.
template <typename T> void appendSampleItems(ValueList &out, const SampleSeries<T> &series)
{
    // Adds to the end of `out` without clearing it, so calls for successive laps build one list.
    // Being a list, it keeps samples with equal times as separate items.
    for (const auto &[time, v] : series)
        out.push_back(Value::map({{"time", sampleKey(time)}, {"value", sampleValue(v)}}));
}

// Writes one entry in both forms: `plain` is the toMap key (empty: not in toMap), `prefixed`
// the field part of the domain-prefixed key (empty: not in that form).
class FormWriter {
public:
    // With integration "polar" the field "distance" gets the key "polar.training.distance". Plain
    // callers pass an empty integration, which is harmless because the prefix is read only in
    // prefixed mode.
    FormWriter(bool prefixed, const QString &integration)
        : m_prefixed(prefixed), m_prefix(integration + QStringLiteral(".training."))
    {
    }

    // Names are tested by their first character, so "" means "leave out of this form" and a null
    // pointer must not be passed.
    void put(const char *plain, const char *prefixed, Value value)
    {
        // The form is decided first: an empty prefixed name drops the value and does not fall back
        // to the plain key.
        if (m_prefixed) {
            if (*prefixed)
                m_map.insert(m_prefix + QLatin1String(prefixed), std::move(value));
        } else if (*plain) {
            m_map.insert(QLatin1String(plain), std::move(value));
        }
    }
    void put(const char *key, Value value) { put(key, key, std::move(value)); }
    // Bypasses both the form choice and the prefix; used for the bare "domainType" and "id"
    // entries.
    void putRaw(const QString &key, Value value) { m_map.insert(key, std::move(value)); }

    bool prefixed() const { return m_prefixed; }
    // Moves the map out, so it must be the last call on a writer.
    Value take() { return Value(std::move(m_map)); }

private:
    bool m_prefixed;
    QString m_prefix;
    ValueMap m_map;
};

// ---- the three records ----------------------------------------------------------------------

Value lapForm(const Lap &l, bool prefixed, const QString &integration)
{
    FormWriter w(prefixed, integration);
    // The bare "id" comes in addition to the one put below, so a prefixed record holds its id
    // twice: under "id" and, for "polar", under "polar.training.id".
    if (prefixed) {
        w.putRaw(QStringLiteral("domainType"), QStringLiteral("training"));
        w.putRaw(QStringLiteral("id"), l.id);
    }
    w.put("id", l.id);
    w.put("sub_session_id", l.subSessionId);
    w.put("session_id", l.sessionId);
    w.put("hr_samples", samplesValue(l.hrSamples));
    w.put("altitude_samples", samplesValue(l.altitudeSamples));
    w.put("position_samples", samplesValue(l.positionSamples));
    w.put("distance_samples", samplesValue(l.distanceSamples));
    w.put("speed_samples", samplesValue(l.speedSamples));
    w.put("time_samples", samplesValue(l.timeSamples));
    w.put("cadence_samples", samplesValue(l.cadenceSamples));
    w.put("power_samples", samplesValue(l.powerSamples));
    w.put("pace_samples", samplesValue(l.paceSamples));
    w.put("start_time", timeValue(l.startTime));
    w.put("end_time", timeValue(l.endTime));
    w.put("type", l.type);
    w.put("cadence_average", l.cadenceAverage);
    w.put("distance", l.totalDistance);
    w.put("distance_units", l.distanceUnits);
    w.put("duration", wholeSeconds(l.duration));
    w.put("duration_units", l.durationUnits);
    w.put("calories", l.caloriesTotal);
    w.put("pace_average", l.paceAverage);
    w.put("altitude_average", l.altitudeAverage);
    w.put("altitude_max", l.altitudeMax);
    w.put("altitude_min", l.altitudeMin);
    w.put("ascent_total", l.ascentTotal);
    w.put("descent_total", l.descentTotal);
    w.put("cadence_max", l.cadenceMax);
    w.put("speed_max", l.speedMax);
    w.put("speed_avg", l.speedAvg);
    w.put("notes", l.notes);
    w.put("power_average", l.powerAverage);
    w.put("trigger_method", l.triggerMethod);
    w.put("power_max", l.powerMax);
    w.put("steps_total", l.stepsTotal);
    w.put("hr_average", l.hrAverage);
    w.put("hr_max", l.hrMax);
    w.put("hr_percentage_in_zones", zoneSharesValue(l.hrPercentageInZones));
    w.put("hr_duration_in_zones", zoneDurationsValue(l.hrDurationInZones));
    w.put("pace_max", l.paceMax);
    w.put("pace_min", l.paceMin);
    w.put("pace_duration_in_zones", zoneDurationsValue(l.paceDurationInZones));
    return w.take();
}

// The integration comes from the caller, and is handed on unchanged to the laps so that nested
// keys carry the same prefix.
Value subSessionForm(const TrainingSubSession &s, bool prefixed, const QString &integration)
{
    FormWriter w(prefixed, integration);
    if (prefixed) {
        w.putRaw(QStringLiteral("domainType"), QStringLiteral("training"));
        w.putRaw(QStringLiteral("id"), s.id);
    }
    w.put("id", s.id);
    w.put("session_id", s.sessionId);
    w.put("type", s.type);
    // "date" repeats the start time in the plain form only; the empty prefixed name keeps it out
    // of the other form.
    w.put("date", "", timeValue(s.startTime));
    w.put("start_time", timeValue(s.startTime));
    w.put("end_time", timeValue(s.endTime));
    w.put("cadence_average", s.cadenceAverage);
    w.put("distance", s.totalDistance);
    w.put("distance_units", s.distanceUnits);
    w.put("duration", wholeSeconds(s.duration));
    w.put("duration_units", s.durationUnits);
    w.put("calories", s.caloriesTotal);
    w.put("pace_average", s.paceAverage);
    w.put("altitude_average", s.altitudeAverage);
    w.put("altitude_max", s.altitudeMax);
    w.put("altitude_min", s.altitudeMin);
    w.put("ascent_total", s.ascentTotal);
    w.put("descent_total", s.descentTotal);
    w.put("cadence_max", s.cadenceMax);
    w.put("pace_max", s.paceMax);
    w.put("speed_max", s.speedMax);
    w.put("speed_avg", s.speedAvg);
    w.put("notes", s.notes);
    w.put("power_average", s.powerAverage);
    w.put("trigger_method", s.triggerMethod);
    w.put("power_max", s.powerMax);
    w.put("steps_total", s.stepsTotal);
    w.put("hr_average", s.hrAverage);
    w.put("hr_max", s.hrMax);
    ValueList laps;
    laps.reserve(s.laps.size());
    // Laps keep their order and take the same form as their parent, so the two key styles don't
    // mix within one result.
    for (const Lap &lap : s.laps)
        laps.push_back(prefixed ? lap.toMapDomainPrefixed(integration) : lap.toMap());
    w.put("laps", Value(std::move(laps)));
    w.put("training_effect", s.exerciseLoad);
    w.put("aerobic_training_effect", s.aerobicTrainingEffect);
    w.put("anaerobic_training_effect", s.anaerobicTrainingEffect);
    w.put("primary_benefit", s.primaryBenefit);
    w.put("hr_duration_in_zones", zoneDurationsValue(s.hrDurationInZones));
    w.put("pace_percentage_in_zones", zoneSharesValue(s.pacePercentageInZones));
    w.put("pace_duration_in_zones", zoneDurationsValue(s.paceDurationInZones));
    return w.take();
}

// Takes the prefix from the session's own integration field, and passes that same text to every
// sub-session.
Value sessionForm(const TrainingSession &s, bool prefixed)
{
    FormWriter w(prefixed, s.integration);
    if (prefixed) {
        w.putRaw(QStringLiteral("domainType"), QStringLiteral("training"));
        w.putRaw(QStringLiteral("id"), s.id);
    }
    w.put("id", s.id);
    w.put("type", s.type);
    w.put("integration", s.integration);
    ValueList subs;
    subs.reserve(s.sessions.size());
    for (const TrainingSubSession &sub : s.sessions)
        subs.push_back(prefixed ? sub.toMapDomainPrefixed(s.integration) : sub.toMap());
    w.put("sessions", Value(std::move(subs)));
    w.put("date", timeValue(s.date));
    // Here the two forms use different field names: "startTime" in the plain map, but
    // "polar.training.start_time" for integration "polar". Renaming one leaves readers of the
    // other untouched.
    w.put("startTime", "start_time", timeValue(s.startTime));
    w.put("endTime", "end_time", timeValue(s.endTime));
    w.put("cadence_average", s.cadenceAverage);
    w.put("distance", s.totalDistance);
    w.put("distanceUnits", "distance_units", s.distanceUnits);
    w.put("duration", wholeSeconds(s.duration));
    w.put("durationUnits", "duration_units", s.durationUnits);
    w.put("calories", s.caloriesTotal);
    w.put("pace_average", s.paceAverage);
    w.put("altitude_average", s.altitudeAverage);
    w.put("altitude_max", s.altitudeMax);
    w.put("altitude_min", s.altitudeMin);
    w.put("ascen_total", "ascent_total", s.ascentTotal);
    w.put("descent_total", s.descentTotal);
    w.put("cadence_max", s.cadenceMax);
    w.put("speed_max", s.speedMax);
    w.put("speed_avg", s.speedAvg);
    w.put("notes", s.notes);
    w.put("power_average", s.powerAverage);
    w.put("trigger_method", s.triggerMethod);
    w.put("power_max", s.powerMax);
    w.put("steps_total", s.stepsTotal);
    w.put("hr_average", s.hrAverage);
    w.put("hr_max", s.hrMax);
    // The device map is the same in both forms, with no prefix on its inner keys. Without a device
    // the key holds an empty Value; "device_id" is written separately and doesn't depend on it.
    w.put("device", s.device ? s.device->toMap() : Value());
    w.put("device_id", Value(s.deviceId));
    w.put("cardio_load", Value(s.polarCardioLoad));
    w.put("muscle_load", Value(s.polarMuscleLoad));
    w.put("perceived_load", Value(s.polarPerceivedLoad));
    w.put("cardio_load_interpretation", Value(s.polarCardioLoadInterpretation));
    w.put("muscle_load_interpretation", Value(s.polarMuscleLoadInterpretation));
    w.put("perceived_load_interpretation", Value(s.polarPerceivedLoadInterpretation));
    w.put("user_rpe", Value(s.userRpe));
    w.put("protein_percentage", Value(s.proteinPercentage));
    w.put("fat_percentage", Value(s.fatPercentage));
    w.put("carbs_percentage", Value(s.carbsPercentage));
    w.put("running_index", Value(s.runningIndex));
    // Zones count from 1 and the key array from 0, so hrZone(1) goes under hrZoneKeys[0] and
    // hrZone(8) under hrZoneKeys[7]. The loop bound must not exceed the length of the array.
    for (int n = 1; n <= 8; ++n)
        w.put(training_session_keys::hrZoneKeys[n - 1], Value(s.hrZone(n)));
    w.put("training_effect", s.exerciseLoad);
    w.put("aerobic_training_effect", s.aerobicTrainingEffect);
    w.put("anaerobic_training_effect", s.anaerobicTrainingEffect);
    w.put("primary_benefit", s.primaryBenefit);
    w.put("pace_max", s.paceMax);
    w.put("hr_duration_in_zones", zoneDurationsValue(s.hrDurationInZones));
    w.put("pace_percentage_in_zones", zoneSharesValue(s.pacePercentageInZones));
    w.put("pace_duration_in_zones", zoneDurationsValue(s.paceDurationInZones));
    // Same shift by one as for the HR zones, with five zones: paceZone(5) uses paceZoneKeys[4].
    for (int n = 1; n <= 5; ++n)
        w.put(training_session_keys::paceZoneKeys[n - 1], Value(s.paceZone(n)));
    // Only the prefixed session gets these flat lists; in the plain form samples are found just
    // inside the nested laps. Two laps with 100 and 50 HR samples give 150 items in "hr_samples",
    // on top of the maps in the laps themselves.
    if (prefixed) {
        // The series of every lap of every sub-session, in order; shared samples stay repeated.
        ValueList power, hr, altitude, position, distance, speed, time, cadence, pace;
        for (const TrainingSubSession &sub : s.sessions)
            for (const Lap &lap : sub.laps) {
                appendSampleItems(power, lap.powerSamples);
                appendSampleItems(hr, lap.hrSamples);
                appendSampleItems(altitude, lap.altitudeSamples);
                appendSampleItems(position, lap.positionSamples);
                appendSampleItems(distance, lap.distanceSamples);
                appendSampleItems(speed, lap.speedSamples);
                appendSampleItems(time, lap.timeSamples);
                appendSampleItems(cadence, lap.cadenceSamples);
                appendSampleItems(pace, lap.paceSamples);
            }
        // The empty plain name marks the list as prefixed-only. A list without samples is still
        // written, as an empty list.
        w.put("", "power_samples", Value(std::move(power)));
        w.put("", "hr_samples", Value(std::move(hr)));
        w.put("", "altitude_samples", Value(std::move(altitude)));
        w.put("", "position_samples", Value(std::move(position)));
        w.put("", "distance_samples", Value(std::move(distance)));
        w.put("", "speed_samples", Value(std::move(speed)));
        w.put("", "time_samples", Value(std::move(time)));
        w.put("", "cadence_samples", Value(std::move(cadence)));
        w.put("", "pace_samples", Value(std::move(pace)));
    }
    return w.take();
}

} // namespace

// The empty integration is never seen in the result, as plain keys take no prefix.
Value Lap::toMap() const
{
    return lapForm(*this, false, {});
}

QByteArray Lap::toJson() const
{
    return toMap().toJsonText();
}

// The caller must supply the integration, normally that of the session the lap belongs to, or the
// lap's keys won't match its parent's.
Value Lap::toMapDomainPrefixed(const QString &integration) const
{
    return lapForm(*this, true, integration);
}

Value TrainingSubSession::toMap() const
{
    return subSessionForm(*this, false, {});
}

QByteArray TrainingSubSession::toJson() const
{
    return toMap().toJsonText();
}

// Passes the integration on to the laps as well, so one call prefixes the whole subtree.
Value TrainingSubSession::toMapDomainPrefixed(const QString &integration) const
{
    return subSessionForm(*this, true, integration);
}

Value TrainingSession::toMap() const
{
    return sessionForm(*this, false);
}

QByteArray TrainingSession::toJson() const
{
    return toMap().toJsonText();
}

// Takes no argument, unlike the lap and sub-session versions, since the session carries its
// integration. If that is empty, the keys begin with ".training.".
Value TrainingSession::toMapDomainPrefixed() const
{
    return sessionForm(*this, true);
}

} // namespace zavoriz
