/*
 * Converts one stored Oura row into a Sleep. The day text is parsed first and throws before
 * anything else is built; then the plain columns are copied. If samples are wanted, the
 * comma-joined series and the phase string become timed samples, and the heart-rate maximum and
 * both HRV extremes are taken from those decoded samples. Without samples these three are not set
 * here. The clock offsets from midnight are computed in both cases.
 */
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"

#include "core/record_reading.h"
#include "utils/time_utils.h"

#include <QStringView>

#include <cmath>

namespace zavoriz {

namespace {

SleepPhase ouraPhaseOf(QChar c)
{
    switch (c.unicode()) {
    case '1':
        return SleepPhase::deep;
    case '2':
        return SleepPhase::light;
    case '3':
        return SleepPhase::rem;
    // Whatever is not 1, 2 or 3 counts as awake, so an unknown character still fills its five
    // minutes.
    default:
        return SleepPhase::awake;
    }
}

// One comma-joined Oura series: sample i at start + i intervals. Pieces that are no finite
// number ("null") and, for heart rate, the sensor's 255 give no sample.
SampleSeries<qint64> ouraSeries(const QString &text, const QDateTime &start, qint64 intervalMinutes,
                                bool skip255)
{
    SampleSeries<qint64> series;
    if (text.isEmpty() || !start.isValid())
        return series;
    const qint64 startMs = start.toMSecsSinceEpoch();
    // With an interval of 5 minutes a step is 300000 ms, so piece 12 of a series starting at 23:00
    // falls on 00:00.
    const qint64 stepMs = intervalMinutes * 60 * 1000;
    qint64 i = 0;
    for (const QStringView piece : QStringView(text).split(QLatin1Char(','))) {
        bool ok = false;
        const double d = piece.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18) {
            // Truncated before the comparison, so a heart rate of 255.4 is dropped as well.
            const qint64 value = qint64(d);
            if (!(skip255 && value == 255))
                series.set(startMs + i * stepMs, value);
        }
        // Also counts skipped pieces, or later samples would move forward: in "60,null,58" at 5
        // minutes, 58 belongs 10 minutes after the start.
        ++i;
    }
    return series;
}

// Minimum and maximum of a decoded series; both are empty when it has no samples.
std::pair<std::optional<qint64>, std::optional<qint64>> ouraExtremes(const SampleSeries<qint64> &series)
{
    std::optional<qint64> lo, hi;
    for (const auto &[msecs, value] : series) {
        lo = lo ? std::min(*lo, value) : value;
        hi = hi ? std::max(*hi, value) : value;
    }
    return {lo, hi};
}

qint64 fromMidnightMinutes(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

qint64 fromMidnightSeconds(const QTime &t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace

Sleep sleepFromOura(const OuraSleep &row, bool processSamples)
{
    const QDate day = QDate::fromString(row.day, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw RecordReadError(QStringLiteral("Oura sleep %1: the day is not a date: %2").arg(row.id, row.day));
    Sleep s;
    s.data = ouraSleepsTable().toJson(row);
    s.integration = QStringLiteral("oura");
    s.id = row.id;
    s.type = row.type;
    s.date = QDateTime(day, QTime(0, 0));
    s.weekday = getWeekDayString(s.date);
    s.weekdayNumber = day.dayOfWeek();
    s.startTime = row.bedtimeStart;
    s.endTime = row.bedtimeEnd;
    s.duration = row.totalSleepDuration;
    // Truncated, so 61.9 becomes 61; the finite test keeps NaN and infinity out of the cast.
    s.hrAvg = std::isfinite(row.averageHeartRate) ? qint64(row.averageHeartRate) : 0;
    s.hrMin = row.lowestHeartRate;
    s.hrvAvg = row.averageHrv.value_or(0);
    s.remDuration = row.remSleepDuration;
    s.deepSleepDuration = row.deepSleepDuration;
    s.lightSleepDuration = row.lightSleepDuration;
    s.awakeDuration = row.awakeTime;
    s.unrecognizedSleepDuration = 0;
    s.breathingAvg = row.averageBreath;
    s.sleepScore = row.sleepScore;
    s.readinessScore = row.readinessScore;
    s.latency = row.latency;

    if (processSamples) {
        // Seconds to whole minutes, with 5 when the interval is missing, not finite or above 1e12
        // in magnitude. Heart rate rounds and HRV truncates: 300 s gives 5 either way, but 90 s
        // gives 2 for heart rate and 1 for HRV.
        const auto minutesOf = [](const std::optional<double> &seconds, bool round) -> qint64 {
            if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 1e12)
                return 5;
            return round ? qint64(std::llround(*seconds / 60.0)) : qint64(*seconds / 60.0);
        };
        if (row.heartRate) {
            // A series without its own timestamp is taken to begin at bedtime start.
            s.hrSamples = ouraSeries(*row.heartRate, row.heartRateStart.value_or(row.bedtimeStart),
                                     minutesOf(row.heartRateInterval, true), true);
        }
        if (row.hrv) {
            s.hrvSamples = ouraSeries(*row.hrv, row.hrvStart.value_or(row.bedtimeStart),
                                      minutesOf(row.hrvInterval, false), false);
        }
        // With no samples both maxima become 0, while hrvMin stays empty.
        s.hrMax = ouraExtremes(s.hrSamples).second.value_or(0);
        const auto [hrvLo, hrvHi] = ouraExtremes(s.hrvSamples);
        s.hrvMax = hrvHi.value_or(0);
        s.hrvMin = hrvLo;
        if (!row.sleepPhase5Min.isEmpty() && row.bedtimeStart.isValid()) {
            const qint64 startMs = row.bedtimeStart.toMSecsSinceEpoch();
            s.hypnogram.reserve(size_t(row.sleepPhase5Min.size()));
            // One character covers 300 seconds: "4221" from 23:00 gives awake at 23:00, light at
            // 23:05 and 23:10, and deep at 23:15.
            for (qsizetype j = 0; j < row.sleepPhase5Min.size(); ++j)
                s.hypnogram.set(startMs + j * 300 * 1000, ouraPhaseOf(row.sleepPhase5Min.at(j)));
        }
    }

    const QTime start = row.bedtimeStart.time();
    const QTime end = row.bedtimeEnd.time();
    // A start before noon counts as the night after the previous evening and gets a day added, so
    // bedtimes compare in order across midnight: 23:30 gives 1410 and 00:30 gives 1470. The end
    // minutes are not shifted and stay within 0 to 1439.
    s.startTimeFromMidnightMinutes = fromMidnightMinutes(start) + (start.hour() < 12 ? 1440 : 0);
    s.startTimeFromMidnightSeconds = fromMidnightSeconds(start);
    s.endTimeFromMidnightMinutes = fromMidnightMinutes(end);
    s.endTimeFromMidnightSeconds = fromMidnightSeconds(end);
    return s;
}

} // namespace zavoriz
