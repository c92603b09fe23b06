/*
 * Builds a training session with its sub-sessions from stored rows and fills gaps in their figures
 * from the laps' samples. The session mapper sorts the rows and hands each sub-session row to the
 * sub-session mapper, which converts the laps that belong to it; the session's own figures then
 * come from its row and the merged samples of the mapped laps. Averages are settled in kilometre
 * units first and converted to miles afterwards, so a new figure worked out after the conversion
 * would mix units. One lap that cannot be converted fails the whole mapping.
 */
#include "training/model/training_session_model_mapper.h"

#include "data/tables/session_lap.h"
#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"
#include "training/model/training_session_lap_model_mapper.h"
#include "utils/sport_kind.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// Kilometres in a mile. A pace of 5.0 minutes per kilometre times this is about 8.05 minutes per
// mile. perMile multiplies by it and lapPaceZones divides by it, so both directions must share one
// value.
constexpr double paceMilesFactor = 1.60934;

// Rows without a start time come first. The stable sort keeps the given order among those and
// among equal times, so sorting the same rows again changes nothing.
template <typename Row> void sortByStartTime(std::vector<Row> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        // When both times are missing this gives false, as a strict weak ordering demands. The
        // last line is reached only with both times set.
        if (!a.startTime)
            return bool(b.startTime);
        if (!b.startTime)
            return false;
        return *a.startTime < *b.startTime;
    });
}

// Gathers the samples of several laps into one series per figure, so an average weighs samples and
// not laps: with distinct times, a lap of 100 samples counts ten times as much as one of 10.
struct MergedSamples {
    SampleSeries<double> speed, cadence, power, pace;
    SampleSeries<qint64> hr;

    template <typename T> static void merge(SampleSeries<T> &into, const SampleSeries<T> &from)
    {
        into.setAll(from);
    }

    void add(const Lap &lap)
    {
        merge(speed, lap.speedSamples);
        merge(cadence, lap.cadenceSamples);
        merge(power, lap.powerSamples);
        merge(hr, lap.hrSamples);
        merge(pace, lap.paceSamples);
    }
};

// The number-list statistics: over finite values only, none when there is none.
template <typename T> std::optional<double> average(const SampleSeries<T> &s)
{
    double sum = 0;
    int n = 0;
    for (const auto &[t, v] : s)
        if (std::isfinite(double(v))) {
            sum += double(v);
            ++n;
        }
    // Without a finite value n stays 0 and the result is empty, which also avoids dividing by
    // zero. The values 120, NaN and 140 give 130, since NaN adds to neither the sum nor the count.
    return n ? std::optional<double>(sum / n) : std::nullopt;
}

template <typename T> std::optional<double> maximum(const SampleSeries<T> &s)
{
    std::optional<double> best;
    for (const auto &[t, v] : s)
        if (std::isfinite(double(v)) && (!best || double(v) > *best))
            best = double(v);
    return best;
}

// Finds the fastest pace: fewer minutes per kilometre is faster, and a 0 would otherwise win as
// the lowest. From 0, 4.5 and 6.0 it returns 4.5.
template <typename T> std::optional<double> minimumNonZero(const SampleSeries<T> &s)
{
    std::optional<double> best;
    for (const auto &[t, v] : s)
        if (std::isfinite(double(v)) && double(v) != 0 && (!best || double(v) < *best))
            best = double(v);
    return best;
}

// Cuts toward zero, so 142.7 becomes 142. The cast needs a finite number, which the heart-rate
// results passed in are.
std::optional<qint64> truncated(const std::optional<double> &v)
{
    return v ? std::optional<qint64>(qint64(std::trunc(*v))) : std::nullopt;
}

// A stored 0 counts as not measured, the same as no value.
bool missingOrZero(const std::optional<double> &v)
{
    return !v || *v == 0;
}

// The pairwise fallback: when the row's average is missing or 0 and samples exist, both the
// average and the maximum come from the samples. A figure neither gives stays absent.
void fallback(const std::optional<double> &rowAverage, const std::optional<double> &rowMax,
              const SampleSeries<double> &samples, std::optional<double> &average_,
              std::optional<double> &max)
{
    // The row's maximum has no say in the choice: with no average, a maximum of 300 and samples of
    // 180 and 220, the results are 200 and 220. With a stored average, a missing maximum stays
    // missing even if samples exist.
    if (missingOrZero(rowAverage) && !samples.isEmpty()) {
        average_ = average(samples);
        max = maximum(samples);
    } else {
        average_ = rowAverage;
        max = rowMax;
    }
}

// The same pairwise rule for whole-number heart rates. Samples of 141 and 142 average 141.5, which
// is kept as 141.
void hrFallback(const std::optional<qint64> &rowAverage, const std::optional<qint64> &rowMax,
                const SampleSeries<qint64> &samples, std::optional<qint64> &average_,
                std::optional<qint64> &max)
{
    if ((!rowAverage || *rowAverage == 0) && !samples.isEmpty()) {
        average_ = truncated(average(samples));
        max = truncated(maximum(samples));
    } else {
        average_ = rowAverage;
        max = rowMax;
    }
}

// Expects kilometres, or kilometres per hour for a speed; metres have to be divided by 1000 before
// the conversion.
std::optional<double> inMiles(const std::optional<double> &v)
{
    return v ? std::optional<double>(convertValueToMiles(*v)) : std::nullopt;
}

std::optional<double> perMile(const std::optional<double> &pace)
{
    return pace ? std::optional<double>(*pace * paceMilesFactor) : std::nullopt;
}

// Adds durations up by zone name, so laps must name a zone alike for its time to land in one
// total. The maps are passed as pointers, which must stay valid during the call.
ZoneDurations sumZones(const std::vector<const ZoneDurations *> &maps)
{
    ZoneDurations total;
    for (const ZoneDurations *m : maps)
        for (const auto &[name, d] : *m)
            total.add(name, d);
    return total;
}

// The average pace of a stored session or segment: its time over its distance, in minutes per
// kilometre (the mean of the per-sample paces would weigh the slow seconds too much); none
// without a distance or a duration.
std::optional<double> paceOverDistance(const std::optional<qint64> &seconds,
                                       const std::optional<double> &metres)
{
    if (!seconds || !metres || *seconds <= 0 || *metres <= 0)
        return std::nullopt;
    // 1800 s over 6000 m is 30 minutes over 6 km, so 5.0 minutes per kilometre.
    return (double(*seconds) / 60.0) / (*metres / 1000.0);
}

// The average speed over the same time as the pace, the session's duration (end minus start), in
// km/h: a file's own average is over its moving or timer time, which would not match the pace
// and the duration shown beside it.
std::optional<double> speedOverDistance(const std::optional<qint64> &seconds,
                                        const std::optional<double> &metres)
{
    if (!seconds || !metres || *seconds <= 0 || *metres <= 0)
        return std::nullopt;
    // 6000 m in 1800 s is 3.33 m/s, and times 3.6 that is 12 km/h, which agrees with the pace of
    // 5.0 for the same input.
    return *metres / double(*seconds) * 3.6;
}

// The laps' paces are minutes per kilometre; an athlete who counts in miles has zones in minutes
// per mile. The laps are measured against the same zones in minutes per kilometre, so each pace
// lands in the zone it has in the athlete's unit.
std::vector<PaceZoneBounds> lapPaceZones(const TrainingZones &zones)
{
    // Works on a copy, because the caller still needs the zones in the athlete's unit. A bound of
    // 8.05 minutes per mile becomes about 5.0 per kilometre.
    std::vector<PaceZoneBounds> perKilometre = zones.paceZones;
    if (zones.miles)
        for (PaceZoneBounds &zone : perKilometre) {
            zone.lowerBound /= paceMilesFactor;
            zone.upperBound /= paceMilesFactor;
        }
    return perKilometre;
}

} // namespace

// The id is not looked at: a device that holds nothing but an id still counts as a placeholder,
// and the session mapper then keeps neither the device nor its id.
bool isPlaceholderDevice(const Device &d)
{
    return d.serialNumber.isEmpty() && d.manufacturer.isEmpty() && d.product.isEmpty() &&
           d.deviceType.isEmpty();
}

// The caller's laps are sorted in place and may include those of other sub-sessions, which are
// skipped. If a lap fails, nothing is returned, and error has been handed to fromEntityLap for the
// reason. A sub-session without laps is valid and relies on the row's figures.
std::optional<TrainingSubSession> mapSubSessionFromEntity(const TrainingSessionSessionEntity &row,
                                                          std::vector<SessionLap> &laps,
                                                          const TrainingZones &zones, QString *error,
                                                          const QHash<QString, LapSampleTexts> *sampleTexts)
{
    sortByStartTime(laps);
    TrainingSubSession s;
    const std::vector<PaceZoneBounds> paceZones = lapPaceZones(zones);
    for (const SessionLap &lapRow : laps) {
        if (lapRow.subSessionId != row.id)
            continue;
        // Sample texts may be supplied apart from the rows, keyed by lap id. A lap without an
        // entry goes to the overload that takes the row alone. The pointer refers into the hash,
        // so the hash must not change while it is in use.
        const LapSampleTexts *texts = nullptr;
        if (sampleTexts) {
            const auto found = sampleTexts->constFind(lapRow.id);
            if (found != sampleTexts->constEnd())
                texts = &*found;
        }
        std::optional<Lap> lap = texts ? fromEntityLap(lapRow, *texts, zones.heartRateZones, paceZones, error)
                                       : fromEntityLap(lapRow, zones.heartRateZones, paceZones, error);
        if (!lap)
            return std::nullopt;
        s.laps.push_back(std::move(*lap));
    }
    MergedSamples merged;
    for (const Lap &lap : s.laps)
        merged.add(lap);

    fallback(row.speedAvg, row.speedMax, merged.speed, s.speedAvg, s.speedMax);
    fallback(row.cadenceAverage, row.cadenceMax, merged.cadence, s.cadenceAverage, s.cadenceMax);
    fallback(row.powerAverage, row.powerMax, merged.power, s.powerAverage, s.powerMax);
    hrFallback(row.hrAverage, row.hrMax, merged.hr, s.hrAverage, s.hrMax);
    if (missingOrZero(row.paceAverage) && !merged.pace.isEmpty()) {
        s.paceAverage = average(merged.pace);
        s.paceMax = maximum(merged.pace);
    } else {
        s.paceAverage = row.paceAverage;
        s.paceMax = std::nullopt;
    }
    // With a positive duration and distance, these two results replace whichever averages were
    // chosen above; the maxima stay as they are. Both are in kilometre units, so this has to come
    // before the conversion to miles.
    if (const std::optional<double> pace = paceOverDistance(row.durationSeconds, row.totalDistance))
        s.paceAverage = pace;
    if (const std::optional<double> speed = speedOverDistance(row.durationSeconds, row.totalDistance))
        s.speedAvg = speed;
    s.totalDistance = row.totalDistance;
    // Without miles the distance stays in metres, as stored. With miles, 10000 m becomes 10 km and
    // then about 6.2 miles, while speeds and paces are in kilometre units already and need no
    // division.
    if (zones.miles) {
        // Distances are stored in metres: to kilometres first, then to miles.
        if (s.totalDistance)
            s.totalDistance = convertValueToMiles(*s.totalDistance / 1000.0);
        s.speedMax = inMiles(s.speedMax);
        s.speedAvg = inMiles(s.speedAvg);
        s.paceAverage = perMile(s.paceAverage);
        s.paceMax = perMile(s.paceMax);
    }
    // The pointers refer into s.laps, so no lap may be added or removed until both sums are done.
    std::vector<const ZoneDurations *> hr, pace;
    for (const Lap &lap : s.laps) {
        hr.push_back(&lap.hrDurationInZones);
        pace.push_back(&lap.paceDurationInZones);
    }
    s.hrDurationInZones = sumZones(hr);
    s.paceDurationInZones = sumZones(pace);

    s.id = row.id;
    s.sessionId = row.sessionId;
    s.type = row.type.toLower();
    // Missing times become the current time and a missing duration becomes 0, whereas the session
    // mapper refuses a row that lacks one of the three.
    s.startTime = row.startTime.value_or(QDateTime::currentDateTime());
    s.endTime = row.endTime.value_or(QDateTime::currentDateTime());
    s.duration = std::chrono::seconds(row.durationSeconds.value_or(0));
    s.caloriesTotal = row.caloriesTotal;
    s.altitudeAverage = row.altitudeAverage;
    s.altitudeMax = row.altitudeMax;
    s.altitudeMin = row.altitudeMin;
    s.ascentTotal = row.ascentTotal;
    s.descentTotal = row.descentTotal;
    s.stepsTotal = row.stepsTotal;
    s.aerobicTrainingEffect = row.aerobicTrainingEffect;
    s.anaerobicTrainingEffect = row.anaerobicTrainingEffect;
    s.exerciseLoad = row.exerciseLoad;
    s.primaryBenefit = row.primaryBenefit.value_or(QString());
    s.notes = row.notes.value_or(QString());
    s.triggerMethod = row.triggerMethod.value_or(QString());
    return s;
}

// The caller's vectors are changed: both are reordered, and laps may be given a sub-session id.
std::optional<TrainingSession> mapTrainingSessionFromEntities(
    const TrainingSessionEntity &row, std::vector<TrainingSessionSessionEntity> &subRows,
    std::vector<SessionLap> &laps, const std::optional<Device> &device, const TrainingZones &zones,
    QString *error, const QHash<QString, LapSampleTexts> *sampleTexts)
{
    // The three values tested here are dereferenced without another check further down, so this
    // test has to stay ahead of that code.
    if (!row.startTime || !row.endTime || !row.durationSeconds) {
        if (error)
            *error =
                QStringLiteral("training session %1 has no start time, end time or duration").arg(row.id);
        return std::nullopt;
    }
    // Sorting puts the sub-sessions in time order in the result. The lap ids have to be filled in
    // before the loop over subRows, since mapSubSessionFromEntity matches laps by id and skips the
    // rest.
    sortByStartTime(laps);
    sortByStartTime(subRows);
    // A lap stored without a sub-session belongs to the session's only sub-session, whose id
    // need not be the session's.
    if (subRows.size() == 1)
        for (SessionLap &lap : laps)
            if (lap.subSessionId.isEmpty())
                lap.subSessionId = subRows.front().id;

    TrainingSession s;
    for (const TrainingSessionSessionEntity &subRow : subRows) {
        std::optional<TrainingSubSession> sub =
            mapSubSessionFromEntity(subRow, laps, zones, error, sampleTexts);
        if (!sub)
            return std::nullopt;
        s.sessions.push_back(std::move(*sub));
    }

    // Collects from the mapped laps, so a lap that matched no sub-session adds nothing to the
    // session's figures.
    MergedSamples merged;
    for (const TrainingSubSession &sub : s.sessions)
        for (const Lap &lap : sub.laps)
            merged.add(lap);

    // Average and maximum fall back one by one here, unlike in fallback(): a row with an average
    // of 0 and a maximum of 42 keeps the 42 and takes just the average from the samples.
    s.speedAvg = row.speedAvg;
    if (missingOrZero(s.speedAvg) && !merged.speed.isEmpty())
        s.speedAvg = average(merged.speed);
    if (missingOrZero(row.speedMax) && !merged.speed.isEmpty())
        s.speedMax = maximum(merged.speed);
    else
        s.speedMax = row.speedMax;
    // If the sub-sessions' cadences do not count one thing, a joint average would mix unlike
    // numbers, so both figures are left out even when the row has them.
    if (cadencesCountOneThing(s.sessions)) {
        fallback(row.cadenceAverage, row.cadenceMax, merged.cadence, s.cadenceAverage, s.cadenceMax);
    } else {
        s.cadenceAverage = std::nullopt;
        s.cadenceMax = std::nullopt;
    }
    fallback(row.powerAverage, row.powerMax, merged.power, s.powerAverage, s.powerMax);
    hrFallback(row.hrAverage, row.hrMax, merged.hr, s.hrAverage, s.hrMax);
    // At session level the samples come before the row's average, even when the row has one. The
    // best pace is the lowest non-zero sample; without samples it stays absent, as no row figure
    // is read for it.
    if (!merged.pace.isEmpty()) {
        s.paceAverage = average(merged.pace);
        s.paceMax = minimumNonZero(merged.pace);
    } else {
        s.paceAverage = row.paceAverage;
        s.paceMax = std::nullopt;
    }
    // Time over distance has the last word. The averages chosen above survive when the duration or
    // the distance is missing or not positive.
    if (const std::optional<double> pace = paceOverDistance(row.durationSeconds, row.totalDistance))
        s.paceAverage = pace;
    if (const std::optional<double> speed = speedOverDistance(row.durationSeconds, row.totalDistance))
        s.speedAvg = speed;
    // Running pace zones say nothing about a ride: a ride keeps none.
    if (sportKindOf(row.type) == SportKind::Ride)
        for (TrainingSubSession &sub : s.sessions) {
            // This has to happen before the sums below: with the pace zones emptied, a ride's pace
            // totals, shares and numbered pace zones all stay empty. Its heart-rate zones are
            // kept.
            sub.paceDurationInZones = {};
            for (Lap &lap : sub.laps)
                lap.paceDurationInZones = {};
        }

    std::vector<const ZoneDurations *> hr, pace;
    for (const TrainingSubSession &sub : s.sessions) {
        hr.push_back(&sub.hrDurationInZones);
        pace.push_back(&sub.paceDurationInZones);
    }
    s.hrDurationInZones = sumZones(hr);
    s.paceDurationInZones = sumZones(pace);
    // Durations are cut by integer division zone by zone, and the shares use the same cut numbers,
    // so they add up to 1 apart from rounding. They are fractions, not percentages: zones of 90 s
    // and 30 s give 0.75 and 0.25.
    qint64 paceTotal = 0;
    for (const auto &[name, d] : s.paceDurationInZones)
        paceTotal += d.count() / 1000000;
    // A total of 0 gives no shares, which keeps the division below from being by zero.
    if (paceTotal >= 1)
        for (const auto &[name, d] : s.paceDurationInZones)
            s.pacePercentageInZones.set(name, double(d.count() / 1000000) / double(paceTotal));
    for (int n = 1; n <= 8; ++n) {
        // Zones are looked up by name: the configured one, or a numbered name past the end of the
        // list. With five heart-rate zones configured, n = 6 looks for Zone 6. A name that is not
        // found leaves the field unset instead of 0.
        const QString name = size_t(n) <= zones.heartRateZones.size() ? zones.heartRateZones[n - 1].name
                                                                      : QStringLiteral("Zone %1").arg(n);
        if (const TrainingDuration *d = s.hrDurationInZones.find(name))
            s.setHrZone(n, d->count() / 1000000);
    }
    for (int n = 1; n <= 5; ++n) {
        const QString name = size_t(n) <= zones.paceZones.size() ? zones.paceZones[n - 1].name
                                                                 : QStringLiteral("Zone %1").arg(n);
        if (const TrainingDuration *d = s.paceDurationInZones.find(name))
            s.setPaceZone(n, d->count() / 1000000);
    }

    s.totalDistance = row.totalDistance;
    // Converts the session's own figures alone; the sub-sessions were converted in their own
    // mapper, and doing it again here would convert them twice.
    if (zones.miles) {
        // Distances are stored in metres: to kilometres first, then to miles.
        if (s.totalDistance)
            s.totalDistance = convertValueToMiles(*s.totalDistance / 1000.0);
        s.speedMax = inMiles(s.speedMax);
        s.speedAvg = inMiles(s.speedAvg);
        s.paceAverage = perMile(s.paceAverage);
        s.paceMax = perMile(s.paceMax);
    }

    s.id = row.id;
    s.integration = row.integration;
    s.type = row.type.toLower();
    // Midnight of the local day on which the session began, so one that runs from 23:30 to 00:40
    // is filed under the first day.
    s.date = QDateTime(row.startTime->toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    s.startTime = *row.startTime;
    s.endTime = *row.endTime;
    s.duration = std::chrono::seconds(*row.durationSeconds);
    // A missing offset becomes 0 and can no longer be told from a stored 0.
    s.startTimeUtcOffset = row.startTimeUtcOffset.value_or(0);
    s.caloriesTotal = row.caloriesTotal;
    s.stepsTotal = row.stepsTotal;
    s.altitudeAverage = row.altitudeAverage;
    s.altitudeMax = row.altitudeMax;
    s.altitudeMin = row.altitudeMin;
    s.ascentTotal = row.ascentTotal;
    s.descentTotal = row.descentTotal;
    s.aerobicTrainingEffect = row.aerobicTrainingEffect;
    s.anaerobicTrainingEffect = row.anaerobicTrainingEffect;
    s.exerciseLoad = row.exerciseLoad;
    s.primaryBenefit = row.primaryBenefit.value_or(QString());
    s.notes = row.notes.value_or(QString());
    s.triggerMethod = row.triggerMethod.value_or(QString());
    s.polarCardioLoad = row.polarCardioLoad;
    s.polarMuscleLoad = row.polarMuscleLoad;
    s.polarPerceivedLoad = row.polarPerceivedLoad;
    s.polarCardioLoadInterpretation = row.polarCardioLoadInterpretation;
    s.polarMuscleLoadInterpretation = row.polarMuscleLoadInterpretation;
    s.polarPerceivedLoadInterpretation = row.polarPerceivedLoadInterpretation;
    s.userRpe = row.userRpe;
    s.runningIndex = row.runningIndex;
    // Turns NaN and infinity into no value first, because casting them to an integer is undefined
    // behaviour. A percentage of 23.9 becomes 23.
    auto finiteTruncated = [](const std::optional<double> &v) -> std::optional<qint64> {
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        return qint64(std::trunc(*v));
    };
    s.proteinPercentage = finiteTruncated(row.proteinPercentage);
    s.fatPercentage = finiteTruncated(row.fatPercentage);
    s.carbsPercentage = finiteTruncated(row.carbsPercentage);
    // deviceId is the numeric id written as decimal text. It stays as constructed when there is no
    // device, the device is a placeholder or it has no id.
    if (device && !isPlaceholderDevice(*device)) {
        s.device = device;
        if (device->id)
            s.deviceId = QString::number(*device->id);
    }
    // The label names the unit the distance is in: the stored metres, or miles when converted.
    s.distanceUnits = zones.miles ? QStringLiteral("mi") : QStringLiteral("m");
    // The same label in both unit systems, since durations are not converted.
    s.durationUnits = QStringLiteral("seconds");
    return s;
}

} // namespace zavoriz
