/*
 * Compares, hashes and prints laps, sub-sessions and sessions, and answers questions about their
 * samples, zones and cadence units. Equality and text work downwards: a session goes through its
 * sub-sessions, and those through their laps. Hashing stops at a type's own fields, so its cost
 * doesn't grow with the number of laps or samples. The helpers at the top serve all three types,
 * which keeps absent values, times and durations treated alike. Nothing is cached: each answer is
 * worked out from the current fields, so a changed object needs no refresh.
 */
#include "training/model/training_session_model.h"

#include "utils/sport_kind.h"

#include <QHash>

#include <algorithm>
#include <type_traits>

namespace zavoriz {

namespace {

// ---- equality, hash and text ---------------------------------------------------------------

template <typename T> size_t hashOf(const T &v)
{
    // The branch is chosen at compile time from the field's type. A date is hashed by its instant,
    // because QDateTime equality also compares instants: 12:00 UTC and 14:00 at UTC+2 are equal
    // and must hash alike. A duration is hashed by its count of microseconds, and other types go
    // to Qt's global qHash.
    if constexpr (std::is_same_v<T, QDateTime>)
        return ::qHash(v.toMSecsSinceEpoch());
    else if constexpr (std::is_same_v<T, TrainingDuration>)
        return ::qHash(qint64(v.count()));
    else
        return ::qHash(v);
}

// Hash of an empty optional. It has to be one fixed value, since two absent fields compare equal
// and so must contribute the same hash.
constexpr size_t absentHash = 0x2545F491u;

// Chosen over the general template for optionals because it is more specialised. A present value
// hashes exactly like the plain value inside it, so making a field optional leaves the hash of its
// present values unchanged.
template <typename T> size_t hashOf(const std::optional<T> &v)
{
    return v ? hashOf(*v) : absentHash;
}

// As a non-template with an exact match, this wins over the optional template for devices. The
// call to qHash is unqualified so that argument-dependent lookup can find an overload declared
// beside Device; the ::qHash in the general template looks in the global namespace instead.
size_t hashOf(const std::optional<Device> &d)
{
    return d ? qHash(*d) : absentHash;
}

// Folds the field hashes together with XOR, so the order of the arguments has no effect. Two
// fields with the same hash cancel out: an average and a maximum heart rate of 150 contribute
// nothing together. Equal hashes therefore never prove equal objects, and operator== has the last
// word.
template <typename... Ts> size_t xorHash(const Ts &...values)
{
    return (hashOf(values) ^ ...);
}

// Writes a series as {time: value, ...}, or {} when it is empty.
template <typename T> QString seriesText(const SampleSeries<T> &series)
{
    QString out = QStringLiteral("{");
    bool first = true;
    // The series keys are milliseconds since the epoch; they are turned into a QDateTime below so
    // that the text shows a date instead of a bare number.
    for (const auto &[time, v] : series) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += Value(QDateTime::fromMSecsSinceEpoch(time)).toString() + QStringLiteral(": ");
        // The branch not taken is discarded at compile time, so Value needs no conversion from
        // GeoPosition.
        if constexpr (std::is_same_v<T, GeoPosition>)
            out += QStringLiteral("(%1, %2)").arg(formatDouble(v.lat), formatDouble(v.lng));
        else
            out += Value(v).toString();
    }
    return out + QLatin1Char('}');
}

// Serves shares and durations alike, since both are a ZoneMap and differ just in the value type
// handed to Value. Entries appear in the map's own iteration order.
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

// Calls toString on each item, which is how the text nests: a session lists its sub-sessions, and
// each of those lists its laps.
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

// Collects "label: value" pairs into Name(a: 1, b: 2). Each add returns the writer so that calls
// can be chained, and the pairs keep the order of the calls. The chain must end in done, which
// supplies the closing bracket.
class TextWriter {
public:
    explicit TextWriter(const char *className) : m_out(QLatin1String(className) + QLatin1Char('(')) {}
    TextWriter &add(const char *label, const QString &value)
    {
        // The separator goes before each pair except the first, so no trailing comma has to be
        // removed and a writer without pairs gives Name().
        if (!m_first)
            m_out += QStringLiteral(", ");
        m_first = false;
        m_out += QLatin1String(label) + QStringLiteral(": ") + value;
        return *this;
    }
    // Numbers, dates, durations and optionals come through here wrapped in Value, while a QString
    // takes the overload above and is written as it is, without quotes or escaping.
    TextWriter &add(const char *label, const Value &value) { return add(label, value.toString()); }
    // Returns a new string and leaves m_out without the bracket, so the writer itself is not
    // closed by this call.
    QString done() { return m_out + QLatin1Char(')'); }

private:
    QString m_out;
    bool m_first = true;
};

// Takes a pointer to one of Lap's series, so a single loop serves all the has...Samples methods.
// It stops at the first lap where that series is not empty, and gives false for a session without
// sub-sessions or laps.
template <typename Member> bool anyLap(const TrainingSession &s, Member member)
{
    for (const TrainingSubSession &sub : s.sessions)
        for (const Lap &lap : sub.laps)
            if (!(lap.*member).isEmpty())
                return true;
    return false;
}

} // namespace

// ---- Lap -----------------------------------------------------------------------------------

bool Lap::operator==(const Lap &o) const
{
    // Besides saving the walk through the series, this makes a lap equal to itself even when a
    // figure is NaN, which would fail the comparison below.
    if (this == &o)
        return true;
    // Evaluation stops at the first difference. With the ids in front, laps with different ids are
    // told apart before any sample series is compared.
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

// Leaves out the sample series and zone maps to stay cheap; laps that differ just there share a
// hash and are separated by operator==. Each field hashed here is also compared there. Keep it so:
// hashing a field that equality ignores would give equal laps different hashes and break lookups
// in hashed containers.
size_t Lap::hash() const
{
    return xorHash(id, subSessionId, sessionId, startTime, endTime, type, cadenceAverage, totalDistance,
                   distanceUnits, duration, durationUnits, caloriesTotal, paceAverage, paceMax, paceMin,
                   altitudeAverage, altitudeMax, altitudeMin, ascentTotal, descentTotal, cadenceMax, speedMax,
                   speedAvg, notes, powerAverage, triggerMethod, powerMax, stepsTotal, hrAverage, hrMax);
}

// Writes sample series out point by point, so the text of a long lap can be very large. It is
// meant for reading: fromMap takes the result of toMap, not this text.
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

bool TrainingSubSession::operator==(const TrainingSubSession &o) const
{
    // Worth more here than for a single lap, since the full comparison goes into the samples of
    // each lap.
    if (this == &o)
        return true;
    // Optional figures compare as optionals, so an absent value differs from a stored 0. Laps are
    // compared in order: the same laps in another sequence make the sub-sessions unequal.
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

// The laps are not hashed, so changing a lap leaves this value as it was, although operator== then
// sees a difference. As with Lap, hash no field that equality doesn't compare.
size_t TrainingSubSession::hash() const
{
    return xorHash(id, sessionId, type, startTime, endTime, cadenceAverage, totalDistance, distanceUnits,
                   duration, durationUnits, caloriesTotal, paceAverage, altitudeAverage, altitudeMax,
                   altitudeMin, ascentTotal, descentTotal, cadenceMax, speedMax, speedAvg, notes,
                   powerAverage, triggerMethod, powerMax, stepsTotal, hrAverage, hrMax);
}

// The laps come last, each in its full form with samples, so the short summary figures stay
// together at the front.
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

bool TrainingSession::hasHrSamples() const
{
    // Looks at the series alone. A session with an average heart rate but no samples in its laps
    // gives false; the same holds for the other kinds below.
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

// Remembers the unit of the first sub-session that has a cadence and compares the later ones with
// it. With no cadence at all, or just one sub-session that has it, there is nothing to conflict
// and the result is true.
bool cadencesCountOneThing(const std::vector<TrainingSubSession> &subs)
{
    std::optional<QString> unit;
    for (const TrainingSubSession &sub : subs) {
        // A figure counts as soon as it is present, even when it is 0. Samples are searched just
        // when the figure is absent; a lap's own cadenceAverage is not consulted, because it is 0
        // rather than absent when unknown.
        const bool hasCadence =
            sub.cadenceAverage || std::any_of(sub.laps.begin(), sub.laps.end(),
                                              [](const Lap &lap) { return !lap.cadenceSamples.isEmpty(); });
        // Skipping before the unit is looked up keeps a leg without cadence from causing a
        // conflict: a ride with cadence plus a run without any still gives true.
        if (!hasCadence)
            continue;
        // The comparison is between units, not sport types, so two different sports whose cadence
        // has the same unit are compatible.
        const QString kind = cadenceUnitOf(sportKindOf(sub.type));
        if (unit && *unit != kind)
            return false;
        unit = kind;
    }
    return true;
}

bool TrainingSession::hasAnySamples() const
{
    // Stops at the first kind found, but a session without samples is walked once for each of the
    // eight kinds. Pace derived from speed is already covered by the speed test.
    return hasHrSamples() || hasSpeedSamples() || hasPowerSamples() || hasCadenceSamples() ||
           hasAltitudeSamples() || hasPositionSamples() || hasDistanceSamples() || hasTimeSamples();
}

// Nullopt has two meanings here: n is outside 1 to 8, or the zone has no value. A stored 0 is
// returned as 0.
std::optional<qint64> TrainingSession::hrZone(int n) const
{
    // The table maps a zone number to its field: n = 3 reads zones[2], which is hrZone3. Its
    // length and the bound in the check below must change together, as the check is what keeps the
    // index inside the array.
    const std::optional<qint64> *zones[] = {&hrZone1, &hrZone2, &hrZone3, &hrZone4,
                                            &hrZone5, &hrZone6, &hrZone7, &hrZone8};
    return n >= 1 && n <= 8 ? *zones[n - 1] : std::nullopt;
}

std::optional<qint64> TrainingSession::paceZone(int n) const
{
    // Same scheme with five entries, so n = 6 gives nullopt here although it is a valid heart-rate
    // zone.
    const std::optional<qint64> *zones[] = {&paceZone1, &paceZone2, &paceZone3, &paceZone4, &paceZone5};
    return n >= 1 && n <= 5 ? *zones[n - 1] : std::nullopt;
}

// Passing nullopt clears the zone. A number outside 1 to 8 is ignored without any signal to the
// caller. Just the numbered field changes; hrDurationInZones is separate and is not brought into
// line.
void TrainingSession::setHrZone(int n, std::optional<qint64> seconds)
{
    std::optional<qint64> *zones[] = {&hrZone1, &hrZone2, &hrZone3, &hrZone4,
                                      &hrZone5, &hrZone6, &hrZone7, &hrZone8};
    if (n >= 1 && n <= 8)
        *zones[n - 1] = seconds;
}

void TrainingSession::setPaceZone(int n, std::optional<qint64> seconds)
{
    // Keep this table in the same order and length as the one in paceZone, or a value would be
    // written to one field and read from another.
    std::optional<qint64> *zones[] = {&paceZone1, &paceZone2, &paceZone3, &paceZone4, &paceZone5};
    if (n >= 1 && n <= 5)
        *zones[n - 1] = seconds;
}

bool TrainingSession::operator==(const TrainingSession &o) const
{
    // Spares a session compared with itself the walk through all its sub-sessions, laps and
    // samples.
    if (this == &o)
        return true;
    // The sub-sessions are compared deeply, down to the samples, but after id, type and
    // integration, so sessions that differ in one of those three never reach that work.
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

// Sub-sessions and zone maps are left out, so sessions that differ just in their laps collide and
// are separated by operator==. The device is mixed in through its own overload, which relies on
// Device hashing equal devices alike.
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

// Includes the sub-sessions and, through them, the laps with their samples, so the size of the
// text follows the amount of recorded data. A missing device is written as the word null.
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
