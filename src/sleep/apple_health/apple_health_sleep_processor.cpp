/*
 * Turns Apple Health sleep samples into one database row per source and local calendar day.
 * processSleepData groups the samples by sessionKey, sorts each group by start time and first
 * finds out whether it holds more than in-bed and awake samples. With that known, it sums the
 * minutes per phase, fills the hypnogram and derives time in bed and efficiency. The row also
 * carries a JSON summary of the samples' range and sources. Nothing is stored here: the rows are
 * returned to the caller, and no state is kept between calls.
 */
#include "sleep/apple_health/apple_health_sleep_processor.h"

#include "providers/apple_health/apple_health_data_processor.h"
#include "sleep/sleep_model.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace zavoriz {

namespace {

Logger appleSleepProcessorLog()
{
    return getLogger(QStringLiteral("apple_health_sleep"));
}

void appleSleepDebug(const QString &message)
{
    appleSleepProcessorLog().debug(QStringLiteral("AppleHealthSleepProcessor: ") + message);
}

enum class AppleSleepRole { Light, Deep, Rem, Awake, InBed, Unhandled };

// Sleep without a named stage (SLEEP_ASLEEP) counts as light sleep, so it still enters the total.
// The comparison is exact and case-sensitive.
AppleSleepRole appleSleepRoleOf(const QString &type)
{
    if (type == QLatin1String("SLEEP_ASLEEP") || type == QLatin1String("SLEEP_LIGHT"))
        return AppleSleepRole::Light;
    if (type == QLatin1String("SLEEP_DEEP"))
        return AppleSleepRole::Deep;
    if (type == QLatin1String("SLEEP_REM"))
        return AppleSleepRole::Rem;
    if (type == QLatin1String("SLEEP_AWAKE"))
        return AppleSleepRole::Awake;
    if (type == QLatin1String("SLEEP_IN_BED"))
        return AppleSleepRole::InBed;
    return AppleSleepRole::Unhandled;
}

// Type name -> count, in the order types first occur.
ValueMap appleSleepTypeCounts(const std::vector<HealthDataPoint> &points)
{
    ValueMap counts;
    for (const HealthDataPoint &p : points)
        counts.insert(p.dataType, counts.value(p.dataType).toInt() + 1);
    return counts;
}

// Each sample is cut to whole minutes on its own, so a sum can be lower than the span: two
// adjoining samples of 90 seconds add up to 2 minutes, while their span is 3.
qint64 appleSleepMinutes(const QDateTime &from, const QDateTime &to)
{
    return from.secsTo(to) / 60;   // truncated toward zero
}

// A phase without a full minute is stored as missing, not as 0.
std::optional<qint64> appleSleepPresentMinutes(qint64 minutes)
{
    return minutes < 1 ? std::nullopt : std::optional<qint64>(minutes);
}

} // namespace

// The key doubles as the row's id, so the same source and day give the same id on each run. The
// local date matters: a sample starting at 22:30 UTC in a UTC+2 zone starts at 00:30 local time
// and gets the next day's date.
QString AppleHealthSleepProcessor::sessionKey(const HealthDataPoint &point)
{
    // The local calendar day: the export bridge hands its instants over in UTC.
    return AppleHealthDataProcessor::sanitizeSourceId(point.sourceId) + QLatin1Char('_') +
           point.dateFrom.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Expects the samples sorted by start, since the first one supplies the start of the range. An
// empty list gives no date_range and an empty list of sources.
ValueMap AppleHealthSleepProcessor::buildHealthDataJson(const std::vector<HealthDataPoint> &sorted)
{
    ValueMap out;
    out.insert(QStringLiteral("source"), QStringLiteral("apple_health"));
    out.insert(QStringLiteral("data_points_count"), qint64(sorted.size()));
    if (!sorted.empty()) {
        QDateTime end = sorted.front().dateTo;
        for (const HealthDataPoint &p : sorted) {
            // Samples are ordered by start only, so the latest end has to be searched for.
            if (p.dateTo.toMSecsSinceEpoch() > end.toMSecsSinceEpoch())
                end = p.dateTo;
        }
        // Local times, as the hypnogram's keys: the export bridge hands its instants over in UTC.
        out.insert(
            QStringLiteral("date_range"),
            Value::map({{QStringLiteral("start"), formatIsoDateTime(sorted.front().dateFrom.toLocalTime())},
                        {QStringLiteral("end"), formatIsoDateTime(end.toLocalTime())}}));
    }
    ValueList sources;
    QSet<QString> seen;
    for (const HealthDataPoint &p : sorted) {
        // The separator character keeps the parts apart: without it "ab" + "c" and "a" + "bc"
        // would count as the same source.
        const QString key = p.sourceDeviceId + QChar(0x1f) + p.sourceName + QChar(0x1f) + p.recordingMethod;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        sources.push_back(Value::map({{QStringLiteral("device_id"), p.sourceDeviceId},
                                      {QStringLiteral("source_name"), p.sourceName},
                                      {QStringLiteral("recording_method"), p.recordingMethod}}));
    }
    out.insert(QStringLiteral("unique_sources"), Value(std::move(sources)));
    return out;
}

// Writes the phase every five minutes from the start, and once more at the exact end. A sample
// from 23:00 to 23:12 gives 23:00, 23:05, 23:10 and 23:12. A sample without a positive length adds
// nothing.
void AppleHealthSleepProcessor::addToHypnogram(ValueMap &hypnogram, const HealthDataPoint &point,
                                               const QString &phase)
{
    const qint64 startMs = point.dateFrom.toMSecsSinceEpoch();
    const qint64 endMs = point.dateTo.toMSecsSinceEpoch();
    for (qint64 t = startMs; t < endMs; t += 300 * 1000)
        hypnogram.insert(formatIsoDateTime(QDateTime::fromMSecsSinceEpoch(t)), phase);
    // The end is written in local time like the steps above, so a sample that begins at this
    // instant produces the same key and replaces the phase. With light sleep until 23:12 and deep
    // sleep from 23:12, the entry at 23:12 ends up as deep.
    if (endMs > startMs)
        hypnogram.insert(formatIsoDateTime(point.dateTo.toLocalTime()), phase);
}

// The points may come in any order, as each session is sorted here. Rows come out in the order in
// which their keys first occur; no points give no rows.
std::vector<AppleHealthSleepsCompanion>
AppleHealthSleepProcessor::processSleepData(const std::vector<HealthDataPoint> &points)
{
    appleSleepDebug(QStringLiteral("Processing %1 sleep data points").arg(points.size()));
    appleSleepDebug(QStringLiteral("Received data types breakdown: ") +
                    QString::fromUtf8(Value(appleSleepTypeCounts(points)).toJsonText()));

    // Sessions by key, in the order keys first occur.
    std::vector<std::pair<QString, std::vector<HealthDataPoint>>> sessions;
    // Holds positions in the vector instead of pointers, which would dangle when the vector grows.
    QHash<QString, size_t> indexOfKey;
    for (const HealthDataPoint &p : points) {
        const QString key = sessionKey(p);
        const auto it = indexOfKey.constFind(key);
        if (it == indexOfKey.constEnd()) {
            indexOfKey.insert(key, sessions.size());
            sessions.push_back({key, {p}});
        } else {
            sessions[*it].second.push_back(p);
        }
    }

    std::vector<AppleHealthSleepsCompanion> result;
    result.reserve(sessions.size());
    for (auto &[key, samples] : sessions) {
        // Stable, so samples with equal starts keep their order of arrival. That order decides
        // which one supplies the source fields of the row and which phase stays in the hypnogram
        // where keys coincide.
        std::stable_sort(samples.begin(), samples.end(), [](const HealthDataPoint &a, const HealthDataPoint &b) {
            return a.dateFrom.toMSecsSinceEpoch() < b.dateFrom.toMSecsSinceEpoch();
        });
        appleSleepDebug(QStringLiteral("Data types in session %1: ").arg(key) +
                        QString::fromUtf8(Value(appleSleepTypeCounts(samples)).toJsonText()));

        // Needs a pass of its own before the summing: how an in-bed sample counts depends on the
        // whole session, including samples that start after it.
        bool hasStageData = false;
        ValueList inBedEntries;
        for (const HealthDataPoint &p : samples) {
            const AppleSleepRole role = appleSleepRoleOf(p.dataType);
            if (role != AppleSleepRole::InBed && role != AppleSleepRole::Awake)
                hasStageData = true;
            if (role == AppleSleepRole::InBed) {
                inBedEntries.push_back(
                    Value::map({{QStringLiteral("start"), formatIsoDateTime(p.dateFrom.toLocalTime())},
                                {QStringLiteral("end"), formatIsoDateTime(p.dateTo.toLocalTime())},
                                {QStringLiteral("duration_min"), appleSleepMinutes(p.dateFrom, p.dateTo)}}));
            }
        }
        if (!inBedEntries.empty()) {
            appleSleepDebug(QStringLiteral("SLEEP_IN_BED entries for %1: ").arg(key) +
                            QString::fromUtf8(Value(inBedEntries).toJsonText()));
        }

        // Awake and in-bed minutes are kept apart from the three sleep phases, because only those
        // three make up the total below.
        qint64 light = 0, deep = 0, rem = 0, awake = 0, inBedSum = 0;
        ValueMap hypnogram;
        for (const HealthDataPoint &p : samples) {
            const qint64 minutes = appleSleepMinutes(p.dateFrom, p.dateTo);
            switch (appleSleepRoleOf(p.dataType)) {
            case AppleSleepRole::Light:
                light += minutes;
                addToHypnogram(hypnogram, p, sleepPhaseName(SleepPhase::light));
                break;
            case AppleSleepRole::Deep:
                deep += minutes;
                addToHypnogram(hypnogram, p, sleepPhaseName(SleepPhase::deep));
                break;
            case AppleSleepRole::Rem:
                rem += minutes;
                addToHypnogram(hypnogram, p, sleepPhaseName(SleepPhase::rem));
                break;
            case AppleSleepRole::Awake:
                awake += minutes;
                addToHypnogram(hypnogram, p, sleepPhaseName(SleepPhase::awake));
                break;
            case AppleSleepRole::InBed:
                inBedSum += minutes;
                // With nothing but in-bed and awake samples, time in bed is the only sign of sleep
                // and is taken as light sleep. A single in-bed sample of 480 minutes gives 480
                // minutes of light sleep. Otherwise it is not added, as it would count the same
                // night on top of its phases.
                if (!hasStageData) {
                    light += minutes;
                    addToHypnogram(hypnogram, p, sleepPhaseName(SleepPhase::light));
                }
                break;
            // Adds to no sum and no hypnogram entry; the warning names the type so that it can be
            // noticed in the log.
            case AppleSleepRole::Unhandled:
                appleSleepProcessorLog().warning(
                    QStringLiteral("AppleHealthSleepProcessor: Unhandled sleep data type: %1 for source: %2")
                        .arg(p.dataType, p.sourceId));
                break;
            }
        }

        // A session is created together with its first point, so front() exists.
        const HealthDataPoint &first = samples.front();
        const QDateTime bedtimeStart = first.dateFrom;
        // The latest end of any sample: an early sample may end after the one that starts last.
        QDateTime bedtimeEnd = samples.front().dateTo;
        for (const HealthDataPoint &p : samples) {
            if (p.dateTo.toMSecsSinceEpoch() > bedtimeEnd.toMSecsSinceEpoch())
                bedtimeEnd = p.dateTo;
        }
        // The whole range from first start to latest end, with gaps between samples included.
        const qint64 span = appleSleepMinutes(bedtimeStart, bedtimeEnd);
        qint64 timeInBed = span;
        // Here the in-bed samples themselves tell the time in bed, so gaps between them are left
        // out. Samples from 00:00 to 03:00 and from 04:00 to 07:00 span 420 minutes but add up to
        // 360. As the total is also 360, the efficiency is 100 percent; the span would give about
        // 86.
        if (!hasStageData && !inBedEntries.empty()) {
            timeInBed = inBedSum;
            appleSleepDebug(QStringLiteral("Adjusted timeInBed for %1: dateRange=%2 min, sumOfEntries=%3 min")
                                .arg(key)
                                .arg(span)
                                .arg(inBedSum));
        }
        const qint64 total = deep + rem + light;
        // A percentage: 420 minutes asleep in 480 minutes of bed time give 87.5. Less than one
        // minute in bed gives 0 and avoids a division by zero.
        const double efficiency = timeInBed < 1 ? 0.0 : double(total) / double(timeInBed) * 100.0;
        // All samples of a session share this date, because it is part of their key.
        const QString day = first.dateFrom.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));

        AppleHealthSleep row;
        row.id = key;
        row.bedtimeStart = bedtimeStart;
        row.bedtimeEnd = bedtimeEnd;
        row.day = day;
        row.totalSleepDuration = total;
        row.remSleepDuration = appleSleepPresentMinutes(rem);
        row.deepSleepDuration = appleSleepPresentMinutes(deep);
        row.lightSleepDuration = appleSleepPresentMinutes(light);
        row.awakeDuration = appleSleepPresentMinutes(awake);
        row.timeInBed = timeInBed;
        row.sleepEfficiency = efficiency;
        // The three source columns describe the earliest sample only; the full set of sources of
        // the session is in healthDataJson.
        row.sourceDeviceId = first.sourceDeviceId;
        row.sourceName = first.sourceName;
        row.recordingMethod = first.recordingMethod;
        // Without any hypnogram point the column stays unset instead of holding an empty object.
        if (!hypnogram.isEmpty())
            row.hypnogramJson = AppleHealthDataProcessor::encodeJsonSafely(Value(hypnogram));
        // Relies on the sort above, as the samples must be in order of their start.
        row.healthDataJson = AppleHealthDataProcessor::encodeJsonSafely(Value(buildHealthDataJson(samples)));
        result.push_back(AppleHealthSleepsCompanion::insert(row));

        appleSleepDebug(QStringLiteral("Created sleep session for %1 (source: %2) with %3min total sleep")
                            .arg(day, first.sourceId)
                            .arg(total));
        // The figures of the session; the hypnogram as its count of points only.
        const Value summary = Value::map({{QStringLiteral("id"), key},
                                          {QStringLiteral("bedtimeStart"), formatIsoDateTime(bedtimeStart)},
                                          {QStringLiteral("bedtimeEnd"), formatIsoDateTime(bedtimeEnd)},
                                          {QStringLiteral("day"), day},
                                          {QStringLiteral("totalSleepDuration"), total},
                                          {QStringLiteral("timeInBed"), timeInBed},
                                          {QStringLiteral("timeInBed_dateRange"), span},
                                          {QStringLiteral("remSleepDuration"), rem},
                                          {QStringLiteral("deepSleepDuration"), deep},
                                          {QStringLiteral("lightSleepDuration"), light},
                                          {QStringLiteral("awakeDuration"), awake},
                                          {QStringLiteral("sleepEfficiency"), efficiency},
                                          {QStringLiteral("sourceDeviceId"), first.sourceDeviceId},
                                          {QStringLiteral("sourceName"), first.sourceName},
                                          {QStringLiteral("recordingMethod"), first.recordingMethod},
                                          {QStringLiteral("hypnogramPointsCount"), qint64(hypnogram.size())}});
        // The log shows the plain sums, so a phase that is missing in the row appears here with
        // its number, such as 0. It also shows the span beside the time in bed that was chosen.
        appleSleepDebug(QStringLiteral("Sleep session data: ") + AppleHealthDataProcessor::encodeJsonSafely(summary));
    }
    return result;
}

} // namespace zavoriz
