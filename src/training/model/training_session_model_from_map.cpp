/*
 * Turns plain maps back into laps, sub-sessions and whole sessions, and refuses a map that does
 * not fit. Each public fromMap goes through guardedRead to a reader function, which wraps its map
 * in a MapReader and pulls out one field after another by key. The session reader calls the
 * sub-session reader for its parts, and that one calls the lap reader, so one bad lap makes the
 * whole session fail. A misfit is thrown as ReadError from whatever depth and becomes an empty
 * result plus a message in guardedRead, so callers get no half-filled object.
 */
#include "training/model/training_session_model.h"

#include "training/model/training_session_model_keys.h"

#include <cmath>
#include <type_traits>

// Reading the training-session model back from its plain map form (fromMap).

namespace zavoriz {

namespace {

// Thrown by fail and caught in guardedRead. It does not derive from std::exception, so a catch for
// that type would let it pass.
struct ReadError {
    QString message;
};

// Ends the read at the first misfit. [[noreturn]] lets a value-returning reader such as integer()
// finish with a call to fail and no return after it.
[[noreturn]] void fail(const QString &message)
{
    throw ReadError{message};
}

// Milliseconds on either side of the epoch: 8.64e15 / 86,400,000 ms a day is 100,000,000 days.
// Both bounds themselves are accepted.
constexpr double maxMillis = 8.64e15;

// Takes milliseconds since the epoch and yields a QDateTime in local time. A value held as a real
// is refused even when it is whole.
QDateTime readTimeValue(const Value &v, const QString &key)
{
    if (!v.isInt())
        fail(QStringLiteral("%1 is not an integer time").arg(key));
    const qint64 ms = v.toInt();
    if (double(ms) > maxMillis || double(ms) < -maxMillis)
        fail(QStringLiteral("%1 is out of the date range").arg(key));
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Typed access to one map, with the key named in the error messages. It keeps a reference and not
// a copy, so the map must outlive the reader; the read functions below meet this by building it on
// the stack around their own argument.
class MapReader {
public:
    MapReader(const Value &map, const char *what) : m_map(map)
    {
        if (!map.isMap())
            fail(QStringLiteral("%1 is not a map").arg(QLatin1String(what)));
    }

    const Value &at(const char *key) const { return m_map[key]; }
    // An absent key and a key that holds null both count as not present; requireKey is the check
    // that tells them apart.
    bool present(const char *key) const { return !m_map[key].isNull(); }

    // A fallback of nullopt makes the text required, while one holding an empty QString makes it
    // optional; the two wrappers below choose between these. An empty string stored in the map
    // passes as a value in both cases.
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
            // Zero stands for a missing value here, so callers that must tell the two apart go
            // through optionalReal.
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
        // An optional 142.9 becomes 142 and -3.7 becomes -3. NaN and infinity have no integer form
        // and fall through to the failure below, as does a real under a required key.
        if (!required && v.isDouble() && std::isfinite(v.toDouble()))
            return qint64(std::trunc(v.toDouble()));
        fail(QStringLiteral("%1 is not an integer").arg(QLatin1String(key)));
    }
    // Checks presence first, because real() alone would give 0 for a missing key. A value of the
    // wrong type still fails.
    std::optional<double> optionalReal(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        return real(key, false);
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        return integer(key, false);
    }
    // A session's map form lists each of its figures; null is a figure the session does not hold.
    std::optional<double> listedReal(const char *key) const
    {
        // The key has to exist even though its value may be null: a null distance gives an empty
        // optional, while a map without that key fails.
        requireKey(key);
        return optionalReal(key);
    }
    std::optional<qint64> listedInteger(const char *key) const
    {
        requireKey(key);
        return optionalInteger(key);
    }
    void requireKey(const char *key) const
    {
        // Asks contains(), since isNull() on the value cannot tell a missing key from a null one.
        if (!m_map.contains(QString::fromUtf8(key)))
            fail(QStringLiteral("%1 is missing").arg(QLatin1String(key)));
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
        // A missing or null duration fails here too, because null is not an integer. The number is
        // in whole seconds.
        if (!v.isInt())
            fail(QStringLiteral("%1 is not an integer duration").arg(QLatin1String(key)));
        return std::chrono::seconds(v.toInt());
    }
    // Null or absent gives no zones, but one entry that is not an integer fails the entire read
    // instead of being skipped.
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
            // Shares accept integers as well as reals, unlike the zone durations above.
            if (!share.isNumber())
                fail(QStringLiteral("%1 of %2 is not a number").arg(name, QLatin1String(key)));
            zones.set(name, share.toDouble());
        }
        return zones;
    }
    // Null fails like any other value that is not a list, so a parent without children has to
    // carry an empty list.
    const ValueList &list(const char *key) const
    {
        const Value &v = at(key);
        if (!v.isList())
            fail(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
        return v.asList();
    }

    // Reads a map whose keys are times in milliseconds written as decimal text and whose values
    // are the samples. T picks the value rule at compile time: positions need both lat and lng,
    // qint64 samples accept finite reals and truncate them, and other types take any number. Null
    // or absent gives an empty series.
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
            // Map keys are text, so the time has to be parsed: 60000 is accepted, while 60.5 or an
            // empty key leaves ok false and fails.
            const qint64 ms = text.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("sample key %1 of %2 is not a decimal integer")
                         .arg(text, QLatin1String(key)));
            // The same limits as in readTimeValue, repeated because the time stays a plain number
            // and no QDateTime is made from it.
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
                // A heart-rate sample of 141.8 is kept as 141; NaN or infinity fails the series
                // and with it the read.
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

// Start time, end time and duration are the keys a lap cannot do without. Missing texts become
// empty, missing figures 0, and missing samples and zones empty containers, so a 0 in a lap read
// this way may be a stored zero or no value at all.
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

// Unlike a lap, a sub-session keeps missing figures as empty optionals. Start time, end time,
// duration and the list of laps are required, though the list may be empty.
TrainingSubSession readSubSession(const Value &map)
{
    MapReader r(map, "sub-session");
    TrainingSubSession s;
    s.id = r.optionalText("id");
    s.sessionId = r.optionalText("session_id");
    s.type = r.optionalText("type");
    s.startTime = r.time("start_time");
    s.endTime = r.time("end_time");
    s.cadenceAverage = r.optionalReal("cadence_average");
    s.totalDistance = r.optionalReal("distance");
    s.distanceUnits = r.optionalText("distance_units");
    s.duration = r.duration("duration");
    s.durationUnits = r.optionalText("duration_units");
    s.caloriesTotal = r.optionalInteger("calories");
    s.paceAverage = r.optionalReal("pace_average");
    s.altitudeAverage = r.optionalReal("altitude_average");
    s.altitudeMax = r.optionalReal("altitude_max");
    s.altitudeMin = r.optionalReal("altitude_min");
    s.ascentTotal = r.optionalReal("ascent_total");
    s.descentTotal = r.optionalReal("descent_total");
    s.cadenceMax = r.optionalReal("cadence_max");
    s.paceMax = r.optionalReal("pace_max");
    s.speedMax = r.optionalReal("speed_max");
    s.speedAvg = r.optionalReal("speed_avg");
    s.notes = r.optionalText("notes");
    s.powerAverage = r.optionalReal("power_average");
    s.triggerMethod = r.optionalText("trigger_method");
    s.powerMax = r.optionalReal("power_max");
    s.stepsTotal = r.optionalInteger("steps_total");
    s.hrAverage = r.optionalInteger("hr_average");
    s.hrMax = r.optionalInteger("hr_max");
    // Laps keep the order of the list. A failing lap throws out of this loop, so the sub-session
    // is never returned with that lap left out.
    for (const Value &lap : r.list("laps"))
        s.laps.push_back(readLap(lap));
    // The key training_effect fills exerciseLoad, while the aerobic and anaerobic effects have
    // keys of their own; readSession does the same.
    s.exerciseLoad = r.optionalReal("training_effect");
    s.aerobicTrainingEffect = r.optionalReal("aerobic_training_effect");
    s.anaerobicTrainingEffect = r.optionalReal("anaerobic_training_effect");
    s.primaryBenefit = r.optionalText("primary_benefit");
    s.hrDurationInZones = r.zoneDurations("hr_duration_in_zones");
    s.pacePercentageInZones = r.zoneShares("pace_percentage_in_zones");
    s.paceDurationInZones = r.zoneDurations("pace_duration_in_zones");
    return s;
}

// The strictest of the three readers: the texts read with requiredText must be there, if only as
// empty strings, and the figures read through listedReal and listedInteger must have their keys
// even when the value is null. Training effects, zones and the device may be absent.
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
    // The session level spells startTime, endTime, distanceUnits and durationUnits in camel case,
    // where laps and sub-sessions use start_time, end_time and so on. Changing the spelling here
    // would make maps with the present keys fail as incomplete.
    s.startTime = r.time("startTime");
    s.endTime = r.time("endTime");
    s.cadenceAverage = r.listedReal("cadence_average");
    s.totalDistance = r.listedReal("distance");
    s.distanceUnits = r.requiredText("distanceUnits");
    s.duration = r.duration("duration");
    s.durationUnits = r.requiredText("durationUnits");
    s.caloriesTotal = r.listedInteger("calories");
    s.paceAverage = r.listedReal("pace_average");
    s.altitudeAverage = r.listedReal("altitude_average");
    s.altitudeMax = r.listedReal("altitude_max");
    s.altitudeMin = r.listedReal("altitude_min");
    s.ascentTotal = r.listedReal("ascen_total");
    s.descentTotal = r.listedReal("descent_total");
    s.cadenceMax = r.listedReal("cadence_max");
    s.speedMax = r.listedReal("speed_max");
    s.speedAvg = r.listedReal("speed_avg");
    s.notes = r.requiredText("notes");
    s.powerAverage = r.listedReal("power_average");
    s.triggerMethod = r.requiredText("trigger_method");
    s.powerMax = r.listedReal("power_max");
    s.stepsTotal = r.listedInteger("steps_total");
    s.hrAverage = r.listedInteger("hr_average");
    s.hrMax = r.listedInteger("hr_max");
    // These checks run before Device::fromMap, so a wrong type fails with a message that names the
    // field. The id may be null but the four texts may not, so a device of unknown make needs
    // empty strings there.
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
    // A null or absent device_id leaves deviceId as constructed. Since presence is already known,
    // requiredText can fail here only on a value that is not text.
    if (r.present("device_id"))
        s.deviceId = r.requiredText("device_id");
    // Zones count from 1 and the key array from 0, so zone 3 reads hrZoneKeys[2], which is
    // hr_zone_3. The loop bound has to match the length of the array.
    for (int n = 1; n <= 8; ++n)
        s.setHrZone(n, r.optionalInteger(training_session_keys::hrZoneKeys[n - 1]));
    s.exerciseLoad = r.optionalReal("training_effect");
    s.aerobicTrainingEffect = r.optionalReal("aerobic_training_effect");
    s.anaerobicTrainingEffect = r.optionalReal("anaerobic_training_effect");
    s.primaryBenefit = r.optionalText("primary_benefit");
    s.paceMax = r.optionalReal("pace_max");
    s.hrDurationInZones = r.zoneDurations("hr_duration_in_zones");
    s.pacePercentageInZones = r.zoneShares("pace_percentage_in_zones");
    s.paceDurationInZones = r.zoneDurations("pace_duration_in_zones");
    for (int n = 1; n <= 5; ++n)
        s.setPaceZone(n, r.optionalInteger(training_session_keys::paceZoneKeys[n - 1]));
    return s;
}

// T is named by the caller and Read is deduced. The catch takes ReadError alone, so other
// exceptions such as std::bad_alloc pass on to the caller.
template <typename T, typename Read> std::optional<T> guardedRead(Read read, const Value &map, QString *error)
{
    try {
        return read(map);
    } catch (const ReadError &e) {
        // The pointer may be null when the caller does not want the text. On success the string is
        // left untouched, so the returned optional, not the message, tells whether the read
        // worked.
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace

std::optional<Lap> Lap::fromMap(const Value &map, QString *error)
{
    return guardedRead<Lap>(readLap, map, error);
}

std::optional<TrainingSubSession> TrainingSubSession::fromMap(const Value &map, QString *error)
{
    return guardedRead<TrainingSubSession>(readSubSession, map, error);
}

std::optional<TrainingSession> TrainingSession::fromMap(const Value &map, QString *error)
{
    return guardedRead<TrainingSession>(readSession, map, error);
}

} // namespace zavoriz
