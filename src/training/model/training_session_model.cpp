#include "training/model/training_session_model.h"

#include <QHash>

#include <cmath>
#include <functional>

namespace zavoriz {

namespace {

// ---- writing -------------------------------------------------------------------------------

Value timeValue(const QDateTime &t)
{
    return t.isValid() ? Value(qint64(t.toMSecsSinceEpoch())) : Value();
}

Value wholeSeconds(TrainingDuration d)
{
    return qint64(d.count() / 1000000);
}

Value zoneDurationsValue(const ZoneDurations &zones)
{
    ValueMap map;
    for (const auto &[name, d] : zones)
        map.insert(name, wholeSeconds(d));
    return map;
}

Value zoneSharesValue(const ZoneShares &zones)
{
    ValueMap map;
    for (const auto &[name, share] : zones)
        map.insert(name, share);
    return map;
}

Value positionValue(const GeoPosition &p)
{
    return Value::map({{"lat", p.lat}, {"lng", p.lng}});
}

QString sampleKey(qint64 msecs)
{
    return QString::number(msecs);
}

template <typename T> Value sampleValue(const T &v)
{
    if constexpr (std::is_same_v<T, GeoPosition>)
        return positionValue(v);
    else
        return Value(v);
}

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
    for (const auto &[time, v] : series)
        out.push_back(Value::map({{"time", sampleKey(time)}, {"value", sampleValue(v)}}));
}

// Writes one entry in both forms: `plain` is the toMap key (empty: not in toMap), `prefixed`
// the field part of the domain-prefixed key (empty: not in that form).
class FormWriter {
public:
    FormWriter(bool prefixed, const QString &integration)
        : m_prefixed(prefixed), m_prefix(integration + QStringLiteral(".training."))
    {
    }

    void put(const char *plain, const char *prefixed, Value value)
    {
        if (m_prefixed) {
            if (*prefixed)
                m_map.insert(m_prefix + QLatin1String(prefixed), std::move(value));
        } else if (*plain) {
            m_map.insert(QLatin1String(plain), std::move(value));
        }
    }
    void put(const char *key, Value value) { put(key, key, std::move(value)); }
    void putRaw(const QString &key, Value value) { m_map.insert(key, std::move(value)); }

    bool prefixed() const { return m_prefixed; }
    Value take() { return Value(std::move(m_map)); }

private:
    bool m_prefixed;
    QString m_prefix;
    ValueMap m_map;
};

// ---- reading -------------------------------------------------------------------------------

struct ReadError {
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw ReadError{message};
}

constexpr double maxMillis = 8.64e15;

QDateTime readTimeValue(const Value &v, const QString &key)
{
    if (!v.isInt())
        fail(QStringLiteral("%1 is not an integer time").arg(key));
    const qint64 ms = v.toInt();
    if (double(ms) > maxMillis || double(ms) < -maxMillis)
        fail(QStringLiteral("%1 is out of the date range").arg(key));
    return QDateTime::fromMSecsSinceEpoch(ms);
}

class MapReader {
public:
    MapReader(const Value &map, const char *what) : m_map(map)
    {
        if (!map.isMap())
            fail(QStringLiteral("%1 is not a map").arg(QLatin1String(what)));
    }

    const Value &at(const char *key) const { return m_map[key]; }
    bool present(const char *key) const { return !m_map[key].isNull(); }

    QString text(const char *key, std::optional<QString> fallback) const
    {
        const Value &v = at(key);
        if (v.isNull()) {
            if (!fallback)
                fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
            return *fallback;
        }
        if (!v.isString())
            fail(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
        return v.toQString();
    }
    QString requiredText(const char *key) const { return text(key, std::nullopt); }
    QString optionalText(const char *key) const { return text(key, QString()); }

    // Reals accept integers too; a missing key gives the fallback or fails when required.
    double real(const char *key, bool required) const
    {
        const Value &v = at(key);
        if (v.isNull()) {
            if (required)
                fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
            return 0;
        }
        if (!v.isNumber())
            fail(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
        return v.toDouble();
    }
    // Integers: required ones must be integers; optional ones accept reals, truncated.
    qint64 integer(const char *key, bool required) const
    {
        const Value &v = at(key);
        if (v.isNull()) {
            if (required)
                fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
            return 0;
        }
        if (v.isInt())
            return v.toInt();
        if (!required && v.isDouble() && std::isfinite(v.toDouble()))
            return qint64(std::trunc(v.toDouble()));
        fail(QStringLiteral("%1 is not an integer").arg(QLatin1String(key)));
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        return integer(key, false);
    }
    QDateTime time(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        return readTimeValue(v, QLatin1String(key));
    }
    TrainingDuration duration(const char *key) const
    {
        const Value &v = at(key);
        if (!v.isInt())
            fail(QStringLiteral("%1 is not an integer duration").arg(QLatin1String(key)));
        return std::chrono::seconds(v.toInt());
    }
    ZoneDurations zoneDurations(const char *key) const
    {
        ZoneDurations zones;
        const Value &v = at(key);
        if (v.isNull())
            return zones;
        if (!v.isMap())
            fail(QStringLiteral("%1 is not a map").arg(QLatin1String(key)));
        for (const auto &[name, seconds] : v.asMap()) {
            if (!seconds.isInt())
                fail(QStringLiteral("%1 of %2 is not an integer").arg(name, QLatin1String(key)));
            zones.set(name, std::chrono::seconds(seconds.toInt()));
        }
        return zones;
    }
    ZoneShares zoneShares(const char *key) const
    {
        ZoneShares zones;
        const Value &v = at(key);
        if (v.isNull())
            return zones;
        if (!v.isMap())
            fail(QStringLiteral("%1 is not a map").arg(QLatin1String(key)));
        for (const auto &[name, share] : v.asMap()) {
            if (!share.isNumber())
                fail(QStringLiteral("%1 of %2 is not a number").arg(name, QLatin1String(key)));
            zones.set(name, share.toDouble());
        }
        return zones;
    }
    const ValueList &list(const char *key) const
    {
        const Value &v = at(key);
        if (!v.isList())
            fail(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
        return v.asList();
    }

    template <typename T> SampleSeries<T> samples(const char *key) const
    {
        SampleSeries<T> series;
        const Value &v = at(key);
        if (v.isNull())
            return series;
        if (!v.isMap())
            fail(QStringLiteral("%1 is not a map").arg(QLatin1String(key)));
        series.reserve(v.size());
        for (const auto &[text, sample] : v.asMap()) {
            bool ok = false;
            const qint64 ms = text.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("sample key %1 of %2 is not a decimal integer")
                         .arg(text, QLatin1String(key)));
            if (double(ms) > maxMillis || double(ms) < -maxMillis)
                fail(QStringLiteral("%1 is out of the date range").arg(QLatin1String(key)));
            const qint64 t = ms;
            if constexpr (std::is_same_v<T, GeoPosition>) {
                const Value &lat = sample["lat"];
                const Value &lng = sample["lng"];
                if (!lat.isNumber() || !lng.isNumber())
                    fail(QStringLiteral("position sample %1 lacks a real lat or lng").arg(text));
                series.set(t, GeoPosition{lat.toDouble(), lng.toDouble()});
            } else if constexpr (std::is_same_v<T, qint64>) {
                if (sample.isInt())
                    series.set(t, sample.toInt());
                else if (sample.isDouble() && std::isfinite(sample.toDouble()))
                    series.set(t, qint64(std::trunc(sample.toDouble())));
                else
                    fail(QStringLiteral("sample %1 of %2 is not an integer").arg(text, QLatin1String(key)));
            } else {
                if (!sample.isNumber())
                    fail(QStringLiteral("sample %1 of %2 is not a number").arg(text, QLatin1String(key)));
                series.set(t, sample.toDouble());
            }
        }
        return series;
    }

private:
    const Value &m_map;
};

Lap readLap(const Value &map)
{
    MapReader r(map, "lap");
    Lap lap;
    lap.id = r.optionalText("id");
    lap.subSessionId = r.optionalText("sub_session_id");
    lap.sessionId = r.optionalText("session_id");
    lap.hrSamples = r.samples<qint64>("hr_samples");
    lap.altitudeSamples = r.samples<double>("altitude_samples");
    lap.positionSamples = r.samples<GeoPosition>("position_samples");
    lap.distanceSamples = r.samples<double>("distance_samples");
    lap.speedSamples = r.samples<double>("speed_samples");
    lap.timeSamples = r.samples<qint64>("time_samples");
    lap.cadenceSamples = r.samples<double>("cadence_samples");
    lap.powerSamples = r.samples<double>("power_samples");
    lap.paceSamples = r.samples<double>("pace_samples");
    lap.startTime = r.time("start_time");
    lap.endTime = r.time("end_time");
    lap.type = r.optionalText("type");
    lap.cadenceAverage = r.real("cadence_average", false);
    lap.totalDistance = r.real("distance", false);
    lap.distanceUnits = r.optionalText("distance_units");
    lap.duration = r.duration("duration");
    lap.durationUnits = r.optionalText("duration_units");
    lap.caloriesTotal = r.integer("calories", false);
    lap.paceAverage = r.real("pace_average", false);
    lap.altitudeAverage = r.real("altitude_average", false);
    lap.altitudeMax = r.real("altitude_max", false);
    lap.altitudeMin = r.real("altitude_min", false);
    lap.ascentTotal = r.real("ascent_total", false);
    lap.descentTotal = r.real("descent_total", false);
    lap.cadenceMax = r.real("cadence_max", false);
    lap.speedMax = r.real("speed_max", false);
    lap.speedAvg = r.real("speed_avg", false);
    lap.notes = r.optionalText("notes");
    lap.powerAverage = r.real("power_average", false);
    lap.triggerMethod = r.optionalText("trigger_method");
    lap.powerMax = r.real("power_max", false);
    lap.stepsTotal = r.integer("steps_total", false);
    lap.hrAverage = r.integer("hr_average", false);
    lap.hrMax = r.integer("hr_max", false);
    lap.hrPercentageInZones = r.zoneShares("hr_percentage_in_zones");
    lap.hrDurationInZones = r.zoneDurations("hr_duration_in_zones");
    lap.paceMax = r.real("pace_max", false);
    lap.paceMin = r.real("pace_min", false);
    lap.paceDurationInZones = r.zoneDurations("pace_duration_in_zones");
    return lap;
}

TrainingSubSession readSubSession(const Value &map)
{
    MapReader r(map, "sub-session");
    TrainingSubSession s;
    s.id = r.optionalText("id");
    s.sessionId = r.optionalText("session_id");
    s.type = r.optionalText("type");
    s.startTime = r.time("start_time");
    s.endTime = r.time("end_time");
    s.cadenceAverage = r.real("cadence_average", false);
    s.totalDistance = r.real("distance", false);
    s.distanceUnits = r.optionalText("distance_units");
    s.duration = r.duration("duration");
    s.durationUnits = r.optionalText("duration_units");
    s.caloriesTotal = r.integer("calories", false);
    s.paceAverage = r.real("pace_average", false);
    s.altitudeAverage = r.real("altitude_average", false);
    s.altitudeMax = r.real("altitude_max", false);
    s.altitudeMin = r.real("altitude_min", false);
    s.ascentTotal = r.real("ascent_total", false);
    s.descentTotal = r.real("descent_total", false);
    s.cadenceMax = r.real("cadence_max", false);
    s.paceMax = r.real("pace_max", false);
    s.speedMax = r.real("speed_max", false);
    s.speedAvg = r.real("speed_avg", false);
    s.notes = r.optionalText("notes");
    s.powerAverage = r.real("power_average", false);
    s.triggerMethod = r.optionalText("trigger_method");
    s.powerMax = r.real("power_max", false);
    s.stepsTotal = r.integer("steps_total", false);
    s.hrAverage = r.integer("hr_average", false);
    s.hrMax = r.integer("hr_max", false);
    for (const Value &lap : r.list("laps"))
        s.laps.push_back(readLap(lap));
    s.exerciseLoad = r.real("training_effect", false);
    s.aerobicTrainingEffect = r.real("aerobic_training_effect", false);
    s.anaerobicTrainingEffect = r.real("anaerobic_training_effect", false);
    s.primaryBenefit = r.optionalText("primary_benefit");
    s.hrDurationInZones = r.zoneDurations("hr_duration_in_zones");
    s.pacePercentageInZones = r.zoneShares("pace_percentage_in_zones");
    s.paceDurationInZones = r.zoneDurations("pace_duration_in_zones");
    return s;
}

const char *const hrZoneKeys[8] = {"hr_zone_1", "hr_zone_2", "hr_zone_3", "hr_zone_4",
                                   "hr_zone_5", "hr_zone_6", "hr_zone_7", "hr_zone_8"};
const char *const paceZoneKeys[5] = {"pace_zone_1", "pace_zone_2", "pace_zone_3", "pace_zone_4",
                                     "pace_zone_5"};

TrainingSession readSession(const Value &map)
{
    MapReader r(map, "session");
    TrainingSession s;
    s.id = r.requiredText("id");
    s.type = r.requiredText("type");
    s.integration = r.requiredText("integration");
    for (const Value &sub : r.list("sessions"))
        s.sessions.push_back(readSubSession(sub));
    s.date = r.time("date");
    s.startTime = r.time("startTime");
    s.endTime = r.time("endTime");
    s.cadenceAverage = r.real("cadence_average", true);
    s.totalDistance = r.real("distance", true);
    s.distanceUnits = r.requiredText("distanceUnits");
    s.duration = r.duration("duration");
    s.durationUnits = r.requiredText("durationUnits");
    s.caloriesTotal = r.integer("calories", true);
    s.paceAverage = r.real("pace_average", true);
    s.altitudeAverage = r.real("altitude_average", true);
    s.altitudeMax = r.real("altitude_max", true);
    s.altitudeMin = r.real("altitude_min", true);
    s.ascentTotal = r.real("ascen_total", true);
    s.descentTotal = r.real("descent_total", true);
    s.cadenceMax = r.real("cadence_max", true);
    s.speedMax = r.real("speed_max", true);
    s.speedAvg = r.real("speed_avg", true);
    s.notes = r.requiredText("notes");
    s.powerAverage = r.real("power_average", true);
    s.triggerMethod = r.requiredText("trigger_method");
    s.powerMax = r.real("power_max", true);
    s.stepsTotal = r.integer("steps_total", true);
    s.hrAverage = r.integer("hr_average", true);
    s.hrMax = r.integer("hr_max", true);
    if (r.present("device")) {
        const Value &device = r.at("device");
        if (!device.isMap())
            fail(QStringLiteral("device is not a map"));
        if (!device["id"].isNull() && !device["id"].isInt())
            fail(QStringLiteral("device id is not an integer"));
        for (const char *key : {"serial_number", "manufacturer", "product", "device_type"})
            if (!device[key].isString())
                fail(QStringLiteral("device %1 is not a text").arg(QLatin1String(key)));
        s.device = Device::fromMap(device);
    }
    if (r.present("device_id"))
        s.deviceId = r.requiredText("device_id");
    for (int n = 1; n <= 8; ++n)
        s.setHrZone(n, r.optionalInteger(hrZoneKeys[n - 1]));
    s.exerciseLoad = r.real("training_effect", false);
    s.aerobicTrainingEffect = r.real("aerobic_training_effect", false);
    s.anaerobicTrainingEffect = r.real("anaerobic_training_effect", false);
    s.primaryBenefit = r.optionalText("primary_benefit");
    s.paceMax = r.real("pace_max", false);
    s.hrDurationInZones = r.zoneDurations("hr_duration_in_zones");
    s.pacePercentageInZones = r.zoneShares("pace_percentage_in_zones");
    s.paceDurationInZones = r.zoneDurations("pace_duration_in_zones");
    for (int n = 1; n <= 5; ++n)
        s.setPaceZone(n, r.optionalInteger(paceZoneKeys[n - 1]));
    return s;
}

template <typename T, typename Read> std::optional<T> guardedRead(Read read, const Value &map, QString *error)
{
    try {
        return read(map);
    } catch (const ReadError &e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

// ---- equality, hash and text ---------------------------------------------------------------

template <typename T> size_t hashOf(const T &v)
{
    if constexpr (std::is_same_v<T, QDateTime>)
        return ::qHash(v.toMSecsSinceEpoch());
    else if constexpr (std::is_same_v<T, TrainingDuration>)
        return ::qHash(qint64(v.count()));
    else
        return ::qHash(v);
}

constexpr size_t absentHash = 0x2545F491u;

template <typename T> size_t hashOf(const std::optional<T> &v)
{
    return v ? hashOf(*v) : absentHash;
}

size_t hashOf(const std::optional<Device> &d)
{
    return d ? qHash(*d) : absentHash;
}

template <typename... Ts> size_t xorHash(const Ts &...values)
{
    return (hashOf(values) ^ ...);
}

template <typename T> QString seriesText(const SampleSeries<T> &series)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[time, v] : series) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += Value(QDateTime::fromMSecsSinceEpoch(time)).toString() + QStringLiteral(": ");
        if constexpr (std::is_same_v<T, GeoPosition>)
            out += QStringLiteral("(%1, %2)").arg(formatDouble(v.lat), formatDouble(v.lng));
        else
            out += Value(v).toString();
    }
    return out + QLatin1Char('}');
}

template <typename V> QString zoneText(const ZoneMap<V> &zones)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[name, v] : zones) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += name + QStringLiteral(": ") + Value(v).toString();
    }
    return out + QLatin1Char('}');
}

template <typename T> QString listText(const std::vector<T> &items)
{
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += items[i].toString();
    }
    return out + QLatin1Char(']');
}

class TextWriter {
public:
    explicit TextWriter(const char *className) : m_out(QLatin1String(className) + QLatin1Char('(')) {}
    TextWriter &add(const char *label, const QString &value)
    {
        if (!m_first)
            m_out += QStringLiteral(", ");
        m_first = false;
        m_out += QLatin1String(label) + QStringLiteral(": ") + value;
        return *this;
    }
    TextWriter &add(const char *label, const Value &value) { return add(label, value.toString()); }
    QString done() { return m_out + QLatin1Char(')'); }

private:
    QString m_out;
    bool m_first = true;
};

} // namespace

// ---- Lap -----------------------------------------------------------------------------------

namespace {

Value lapForm(const Lap &l, bool prefixed, const QString &integration)
{
    FormWriter w(prefixed, integration);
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

} // namespace

Value Lap::toMap() const
{
    return lapForm(*this, false, {});
}

QByteArray Lap::toJson() const
{
    return toMap().toJsonText();
}

Value Lap::toMapDomainPrefixed(const QString &integration) const
{
    return lapForm(*this, true, integration);
}

std::optional<Lap> Lap::fromMap(const Value &map, QString *error)
{
    return guardedRead<Lap>(readLap, map, error);
}

bool Lap::operator==(const Lap &o) const
{
    if (this == &o)
        return true;
    return id == o.id && subSessionId == o.subSessionId && sessionId == o.sessionId &&
           hrSamples == o.hrSamples && altitudeSamples == o.altitudeSamples &&
           positionSamples == o.positionSamples && distanceSamples == o.distanceSamples &&
           speedSamples == o.speedSamples && timeSamples == o.timeSamples &&
           cadenceSamples == o.cadenceSamples && powerSamples == o.powerSamples && startTime == o.startTime &&
           endTime == o.endTime && type == o.type && cadenceAverage == o.cadenceAverage &&
           totalDistance == o.totalDistance && distanceUnits == o.distanceUnits && duration == o.duration &&
           durationUnits == o.durationUnits && caloriesTotal == o.caloriesTotal &&
           paceAverage == o.paceAverage && paceMax == o.paceMax && altitudeAverage == o.altitudeAverage &&
           altitudeMax == o.altitudeMax && altitudeMin == o.altitudeMin && ascentTotal == o.ascentTotal &&
           descentTotal == o.descentTotal && cadenceMax == o.cadenceMax && speedMax == o.speedMax &&
           speedAvg == o.speedAvg && notes == o.notes && powerAverage == o.powerAverage &&
           triggerMethod == o.triggerMethod && powerMax == o.powerMax && stepsTotal == o.stepsTotal &&
           hrAverage == o.hrAverage && hrMax == o.hrMax && hrPercentageInZones == o.hrPercentageInZones &&
           hrDurationInZones == o.hrDurationInZones && paceSamples == o.paceSamples && paceMin == o.paceMin &&
           paceDurationInZones == o.paceDurationInZones;
}

size_t Lap::hash() const
{
    return xorHash(id, subSessionId, sessionId, startTime, endTime, type, cadenceAverage, totalDistance,
                   distanceUnits, duration, durationUnits, caloriesTotal, paceAverage, paceMax, paceMin,
                   altitudeAverage, altitudeMax, altitudeMin, ascentTotal, descentTotal, cadenceMax, speedMax,
                   speedAvg, notes, powerAverage, triggerMethod, powerMax, stepsTotal, hrAverage, hrMax);
}

QString Lap::toString() const
{
    return TextWriter("Lap")
        .add("id", id)
        .add("subSessionId", subSessionId)
        .add("sessionId", sessionId)
        .add("hrSamples", seriesText(hrSamples))
        .add("altitudeSamples", seriesText(altitudeSamples))
        .add("positionSamples", seriesText(positionSamples))
        .add("distanceSamples", seriesText(distanceSamples))
        .add("speedSamples", seriesText(speedSamples))
        .add("timeSamples", seriesText(timeSamples))
        .add("cadenceSamples", seriesText(cadenceSamples))
        .add("powerSamples", seriesText(powerSamples))
        .add("startTime", Value(startTime))
        .add("endTime", Value(endTime))
        .add("type", type)
        .add("cadenceAverage", Value(cadenceAverage))
        .add("totalDistance", Value(totalDistance))
        .add("distanceUnits", distanceUnits)
        .add("duration", Value(duration))
        .add("durationUnits", durationUnits)
        .add("calories", Value(caloriesTotal))
        .add("paceAverage", Value(paceAverage))
        .add("altitudeAverage", Value(altitudeAverage))
        .add("altitudeMax", Value(altitudeMax))
        .add("altitudeMin", Value(altitudeMin))
        .add("ascentTotal", Value(ascentTotal))
        .add("descentTotal", Value(descentTotal))
        .add("cadenceMax", Value(cadenceMax))
        .add("speedMax", Value(speedMax))
        .add("speedAvg", Value(speedAvg))
        .add("notes", notes)
        .add("powerAverage", Value(powerAverage))
        .add("triggerMethod", triggerMethod)
        .add("powerMax", Value(powerMax))
        .add("stepsTotal", Value(stepsTotal))
        .add("hrAverage", Value(hrAverage))
        .add("hrMax", Value(hrMax))
        .add("hrPercentageInZones", zoneText(hrPercentageInZones))
        .add("hrDurationInZones", zoneText(hrDurationInZones))
        .add("paceDurationInZones", zoneText(paceDurationInZones))
        .done();
}

// ---- TrainingSubSession --------------------------------------------------------------------

namespace {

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

} // namespace

Value TrainingSubSession::toMap() const
{
    return subSessionForm(*this, false, {});
}

QByteArray TrainingSubSession::toJson() const
{
    return toMap().toJsonText();
}

Value TrainingSubSession::toMapDomainPrefixed(const QString &integration) const
{
    return subSessionForm(*this, true, integration);
}

std::optional<TrainingSubSession> TrainingSubSession::fromMap(const Value &map, QString *error)
{
    return guardedRead<TrainingSubSession>(readSubSession, map, error);
}

bool TrainingSubSession::operator==(const TrainingSubSession &o) const
{
    if (this == &o)
        return true;
    return id == o.id && sessionId == o.sessionId && type == o.type && startTime == o.startTime &&
           endTime == o.endTime && cadenceAverage == o.cadenceAverage && totalDistance == o.totalDistance &&
           distanceUnits == o.distanceUnits && duration == o.duration && durationUnits == o.durationUnits &&
           caloriesTotal == o.caloriesTotal && paceAverage == o.paceAverage &&
           altitudeAverage == o.altitudeAverage && altitudeMax == o.altitudeMax &&
           altitudeMin == o.altitudeMin && ascentTotal == o.ascentTotal && descentTotal == o.descentTotal &&
           cadenceMax == o.cadenceMax && speedMax == o.speedMax && speedAvg == o.speedAvg &&
           notes == o.notes && powerAverage == o.powerAverage && triggerMethod == o.triggerMethod &&
           powerMax == o.powerMax && stepsTotal == o.stepsTotal && hrAverage == o.hrAverage &&
           hrMax == o.hrMax && laps == o.laps && hrDurationInZones == o.hrDurationInZones &&
           pacePercentageInZones == o.pacePercentageInZones && paceDurationInZones == o.paceDurationInZones;
}

size_t TrainingSubSession::hash() const
{
    return xorHash(id, sessionId, type, startTime, endTime, cadenceAverage, totalDistance, distanceUnits,
                   duration, durationUnits, caloriesTotal, paceAverage, altitudeAverage, altitudeMax,
                   altitudeMin, ascentTotal, descentTotal, cadenceMax, speedMax, speedAvg, notes,
                   powerAverage, triggerMethod, powerMax, stepsTotal, hrAverage, hrMax);
}

QString TrainingSubSession::toString() const
{
    return TextWriter("TrainingSubSession")
        .add("id", id)
        .add("sessionId", sessionId)
        .add("type", type)
        .add("startTime", Value(startTime))
        .add("endTime", Value(endTime))
        .add("cadenceAverage", Value(cadenceAverage))
        .add("totalDistance", Value(totalDistance))
        .add("distanceUnits", distanceUnits)
        .add("duration", Value(duration))
        .add("durationUnits", durationUnits)
        .add("caloriesTotal", Value(caloriesTotal))
        .add("paceAverage", Value(paceAverage))
        .add("altitudeAverage", Value(altitudeAverage))
        .add("altitudeMax", Value(altitudeMax))
        .add("altitudeMin", Value(altitudeMin))
        .add("ascentTotal", Value(ascentTotal))
        .add("descentTotal", Value(descentTotal))
        .add("cadenceMax", Value(cadenceMax))
        .add("speedMax", Value(speedMax))
        .add("speedAvg", Value(speedAvg))
        .add("notes", notes)
        .add("powerAverage", Value(powerAverage))
        .add("triggerMethod", triggerMethod)
        .add("powerMax", Value(powerMax))
        .add("stepsTotal", Value(stepsTotal))
        .add("hrAverage", Value(hrAverage))
        .add("hrMax", Value(hrMax))
        .add("laps", listText(laps))
        .done();
}

// ---- TrainingSession -----------------------------------------------------------------------

namespace {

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
    for (int n = 1; n <= 8; ++n)
        w.put(hrZoneKeys[n - 1], Value(s.hrZone(n)));
    w.put("training_effect", s.exerciseLoad);
    w.put("aerobic_training_effect", s.aerobicTrainingEffect);
    w.put("anaerobic_training_effect", s.anaerobicTrainingEffect);
    w.put("primary_benefit", s.primaryBenefit);
    w.put("pace_max", s.paceMax);
    w.put("hr_duration_in_zones", zoneDurationsValue(s.hrDurationInZones));
    w.put("pace_percentage_in_zones", zoneSharesValue(s.pacePercentageInZones));
    w.put("pace_duration_in_zones", zoneDurationsValue(s.paceDurationInZones));
    for (int n = 1; n <= 5; ++n)
        w.put(paceZoneKeys[n - 1], Value(s.paceZone(n)));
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

template <typename Member> bool anyLap(const TrainingSession &s, Member member)
{
    for (const TrainingSubSession &sub : s.sessions)
        for (const Lap &lap : sub.laps)
            if (!(lap.*member).isEmpty())
                return true;
    return false;
}

} // namespace

Value TrainingSession::toMap() const
{
    return sessionForm(*this, false);
}

QByteArray TrainingSession::toJson() const
{
    return toMap().toJsonText();
}

Value TrainingSession::toMapDomainPrefixed() const
{
    return sessionForm(*this, true);
}

std::optional<TrainingSession> TrainingSession::fromMap(const Value &map, QString *error)
{
    return guardedRead<TrainingSession>(readSession, map, error);
}

bool TrainingSession::hasHrSamples() const
{
    return anyLap(*this, &Lap::hrSamples);
}
bool TrainingSession::hasSpeedSamples() const
{
    return anyLap(*this, &Lap::speedSamples);
}
bool TrainingSession::hasPowerSamples() const
{
    return anyLap(*this, &Lap::powerSamples);
}
bool TrainingSession::hasCadenceSamples() const
{
    return anyLap(*this, &Lap::cadenceSamples);
}
bool TrainingSession::hasAltitudeSamples() const
{
    return anyLap(*this, &Lap::altitudeSamples);
}
bool TrainingSession::hasPositionSamples() const
{
    return anyLap(*this, &Lap::positionSamples);
}
bool TrainingSession::hasDistanceSamples() const
{
    return anyLap(*this, &Lap::distanceSamples);
}
bool TrainingSession::hasTimeSamples() const
{
    return anyLap(*this, &Lap::timeSamples);
}
bool TrainingSession::hasPaceSamples() const
{
    return anyLap(*this, &Lap::paceSamples);
}

bool TrainingSession::hasAnySamples() const
{
    return hasHrSamples() || hasSpeedSamples() || hasPowerSamples() || hasCadenceSamples() ||
           hasAltitudeSamples() || hasPositionSamples() || hasDistanceSamples() || hasTimeSamples();
}

std::optional<qint64> TrainingSession::hrZone(int n) const
{
    const std::optional<qint64> *zones[] = {&hrZone1, &hrZone2, &hrZone3, &hrZone4,
                                            &hrZone5, &hrZone6, &hrZone7, &hrZone8};
    return n >= 1 && n <= 8 ? *zones[n - 1] : std::nullopt;
}

std::optional<qint64> TrainingSession::paceZone(int n) const
{
    const std::optional<qint64> *zones[] = {&paceZone1, &paceZone2, &paceZone3, &paceZone4, &paceZone5};
    return n >= 1 && n <= 5 ? *zones[n - 1] : std::nullopt;
}

void TrainingSession::setHrZone(int n, std::optional<qint64> seconds)
{
    std::optional<qint64> *zones[] = {&hrZone1, &hrZone2, &hrZone3, &hrZone4,
                                      &hrZone5, &hrZone6, &hrZone7, &hrZone8};
    if (n >= 1 && n <= 8)
        *zones[n - 1] = seconds;
}

void TrainingSession::setPaceZone(int n, std::optional<qint64> seconds)
{
    std::optional<qint64> *zones[] = {&paceZone1, &paceZone2, &paceZone3, &paceZone4, &paceZone5};
    if (n >= 1 && n <= 5)
        *zones[n - 1] = seconds;
}

bool TrainingSession::operator==(const TrainingSession &o) const
{
    if (this == &o)
        return true;
    return id == o.id && type == o.type && integration == o.integration && sessions == o.sessions &&
           startTime == o.startTime && endTime == o.endTime && cadenceAverage == o.cadenceAverage &&
           totalDistance == o.totalDistance && distanceUnits == o.distanceUnits && duration == o.duration &&
           durationUnits == o.durationUnits && caloriesTotal == o.caloriesTotal &&
           paceAverage == o.paceAverage && altitudeAverage == o.altitudeAverage &&
           altitudeMax == o.altitudeMax && altitudeMin == o.altitudeMin && ascentTotal == o.ascentTotal &&
           descentTotal == o.descentTotal && cadenceMax == o.cadenceMax && speedMax == o.speedMax &&
           speedAvg == o.speedAvg && notes == o.notes && powerAverage == o.powerAverage &&
           triggerMethod == o.triggerMethod && powerMax == o.powerMax && stepsTotal == o.stepsTotal &&
           hrAverage == o.hrAverage && hrMax == o.hrMax && device == o.device && deviceId == o.deviceId &&
           hrDurationInZones == o.hrDurationInZones && pacePercentageInZones == o.pacePercentageInZones &&
           paceDurationInZones == o.paceDurationInZones && exerciseLoad == o.exerciseLoad &&
           aerobicTrainingEffect == o.aerobicTrainingEffect &&
           anaerobicTrainingEffect == o.anaerobicTrainingEffect && primaryBenefit == o.primaryBenefit &&
           polarCardioLoad == o.polarCardioLoad && polarMuscleLoad == o.polarMuscleLoad &&
           polarPerceivedLoad == o.polarPerceivedLoad &&
           polarCardioLoadInterpretation == o.polarCardioLoadInterpretation &&
           polarMuscleLoadInterpretation == o.polarMuscleLoadInterpretation &&
           polarPerceivedLoadInterpretation == o.polarPerceivedLoadInterpretation && userRpe == o.userRpe;
}

size_t TrainingSession::hash() const
{
    return xorHash(id, type, integration, startTime, endTime, totalDistance, distanceUnits, duration,
                   durationUnits, caloriesTotal, paceAverage, altitudeAverage, altitudeMax, altitudeMin,
                   ascentTotal, descentTotal, cadenceAverage, cadenceMax, speedMax, speedAvg, notes,
                   powerAverage, powerMax, triggerMethod, stepsTotal, hrAverage, hrMax, deviceId,
                   polarCardioLoad, polarMuscleLoad, polarPerceivedLoad, polarCardioLoadInterpretation,
                   polarMuscleLoadInterpretation, polarPerceivedLoadInterpretation, userRpe, exerciseLoad,
                   aerobicTrainingEffect, anaerobicTrainingEffect, primaryBenefit) ^
           hashOf(device);
}

QString TrainingSession::toString() const
{
    return TextWriter("TrainingSession")
        .add("id", id)
        .add("type", type)
        .add("integration", integration)
        .add("sessions", listText(sessions))
        .add("startTime", Value(startTime))
        .add("endTime", Value(endTime))
        .add("totalDistance", Value(totalDistance))
        .add("distanceUnits", distanceUnits)
        .add("duration", Value(duration))
        .add("durationUnits", durationUnits)
        .add("caloriesTotal", Value(caloriesTotal))
        .add("paceAverage", Value(paceAverage))
        .add("altitudeAverage", Value(altitudeAverage))
        .add("altitudeMax", Value(altitudeMax))
        .add("altitudeMin", Value(altitudeMin))
        .add("ascentTotal", Value(ascentTotal))
        .add("descentTotal", Value(descentTotal))
        .add("cadenceAverage", Value(cadenceAverage))
        .add("cadenceMax", Value(cadenceMax))
        .add("speedMax", Value(speedMax))
        .add("speedAvg", Value(speedAvg))
        .add("notes", notes)
        .add("powerAverage", Value(powerAverage))
        .add("powerMax", Value(powerMax))
        .add("triggerMethod", triggerMethod)
        .add("stepsTotal", Value(stepsTotal))
        .add("hrAverage", Value(hrAverage))
        .add("hrMax", Value(hrMax))
        .add("device", device ? device->toString() : QStringLiteral("null"))
        .done();
}

} // namespace zavoriz
