/*
 * Turns a stored Polar night into the Sleep model. The date is checked first, because the sample
 * columns hold clock times without a day and need the night to become instants. Each sample column
 * is JSON text, parsed by one shared template with a reader that may refuse a value; a refusal
 * throws, so a row converts whole or not at all. Extremes, and the heart-rate average where the
 * row has none, are then worked out from the parsed series.
 */
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"

#include "core/record_reading.h"
#include "utils/time_utils.h"

#include <cmath>

namespace zavoriz {

namespace {

// The instant of a clock-time key on the night: hours below 12 on the night's date, others on
// the day before.
qint64 polarKeyMsecs(const QString &key, const QDate &night, const QString &rowDate)
{
    // For the night 2024-05-10, "23:58" falls on 2024-05-09 and "00:10" on 2024-05-10, so samples
    // that cross midnight stay in time order. The instants are in local time. A key without a
    // colon gives an empty second part, which fails toInt and so throws below.
    const QStringList parts = key.split(QLatin1Char(':'));
    bool okH = false, okM = false, okS = true;
    const int h = parts.value(0).toInt(&okH);
    const int m = parts.value(1).toInt(&okM);
    const int s = parts.size() > 2 ? parts.value(2).toInt(&okS) : 0;
    if (parts.size() < 2 || parts.size() > 3 || !okH || !okM || !okS || h < 0 || h > 23 || m < 0 || m > 59 ||
        s < 0 || s > 59)
        throw RecordReadError(QStringLiteral("Polar sleep %1: a sample key is no clock time: %2").arg(rowDate, key));
    const QDate day = h < 12 ? night : night.addDays(-1);
    return QDateTime(day, QTime(h, m, s)).toMSecsSinceEpoch();
}

template <typename T, typename Read>
SampleSeries<T> polarSeries(const std::optional<QString> &text, const QDate &night, const QString &rowDate,
                            const char *what, Read read)
{
    SampleSeries<T> series;
    // A column without text, with empty text or with a JSON null means the night has no such
    // samples. Without this test a null would fail the object check below and cost the whole
    // night.
    if (!text || text->isEmpty() || *text == QLatin1String("null"))
        return series;
    QString error;
    const std::optional<Value> parsed = Value::parseJson(text->toUtf8(), &error);
    if (!parsed || !parsed->isMap())
        throw RecordReadError(QStringLiteral("Polar sleep %1: the %2 are no JSON object").arg(rowDate, QLatin1String(what)));
    series.reserve(parsed->asMap().size());
    for (const auto &[key, value] : parsed->asMap()) {
        const std::optional<T> v = read(value);
        if (!v)
            throw RecordReadError(
                QStringLiteral("Polar sleep %1: a value of the %2 has the wrong type").arg(rowDate, QLatin1String(what)));
        series.set(polarKeyMsecs(key, night, rowDate), *v);
    }
    return series;
}

std::optional<qint64> polarInteger(const Value &v)
{
    // A number that is not held as an integer is refused rather than rounded, and polarSeries
    // turns that refusal into a RecordReadError.
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

qint64 polarFromMidnightMinutes(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

qint64 polarFromMidnightSeconds(const QTime &t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace

int polarStageCode(SleepPhase phase)
{
    switch (phase) {
    case SleepPhase::rem:
        return 1;
    case SleepPhase::light:
        return 2;
    case SleepPhase::deep:
        return 4;
    case SleepPhase::awake:
        return 0;
    }
    return 0;
}

// Two codes read as light, so the mapping does not round-trip: a 3 becomes light, and
// polarStageCode writes light as 2.
SleepPhase sleepPhaseFromPolarStage(qint64 code)
{
    switch (code) {
    case 1:
        return SleepPhase::rem;
    case 2:
    case 3:
        return SleepPhase::light;
    case 4:
        return SleepPhase::deep;
    default:
        return SleepPhase::awake;
    }
}

Sleep sleepFromPolar(const PolarSleep &row)
{
    const QDate night = QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd"));
    if (!night.isValid())
        throw RecordReadError(QStringLiteral("Polar sleep: the date is not a date: %1").arg(row.date));
    Sleep s;
    s.data = polarSleepsTable().toJson(row);
    s.integration = QStringLiteral("polar");
    s.id = row.date + QStringLiteral("-polar");
    s.type = QStringLiteral("sleep");
    s.date = QDateTime(night, QTime(0, 0));
    s.startTime = row.startTime;
    s.endTime = row.endTime;
    s.duration = row.startTime.secsTo(row.endTime);

    s.hrSamples = polarSeries<qint64>(row.heartRateSamples, night, row.date, "heart-rate samples", polarInteger);
    s.hrvSamples = polarSeries<qint64>(row.hrvSamples, night, row.date, "HRV samples", polarInteger);
    s.breathingSamples = polarSeries<double>(row.breathingSamples, night, row.date, "breathing samples",
                                             [](const Value &v) { return v.number(); });
    s.hypnogram = polarSeries<SleepPhase>(row.hypnogram, night, row.date, "hypnogram",
                                          [](const Value &v) -> std::optional<SleepPhase> {
                                              if (!v.isInt())
                                                  return std::nullopt;
                                              return sleepPhaseFromPolarStage(v.toInt());
                                          });

    // The highest value starts at zero and the lowest starts unset, so an empty series gives a
    // maximum of 0 and no minimum. The zero argument also fixes the type in which values are
    // compared.
    const auto extremes = [](const auto &series, auto zero) {
        using T = decltype(zero);
        T hi = zero;
        std::optional<T> lo;
        for (const auto &[msecs, value] : series) {
            hi = std::max(hi, T(value));
            lo = lo ? std::min(*lo, T(value)) : T(value);
        }
        return std::make_pair(hi, lo);
    };
    std::tie(s.hrMax, s.hrMin) = extremes(s.hrSamples, qint64(0));
    std::tie(s.hrvMax, s.hrvMin) = extremes(s.hrvSamples, qint64(0));
    const auto [breathingHi, breathingLo] = extremes(s.breathingSamples, 0.0);
    s.breathingMax = breathingHi;
    s.breathingMin = breathingLo;

    // The stored average wins over the samples. The computed one is cut to a whole number: 50, 51
    // and 51 sum to 152, and 152 / 3 gives 50. The empty check keeps the division from running on
    // zero samples.
    if (row.heartRateAvg) {
        s.hrAvg = *row.heartRateAvg;
    } else if (!s.hrSamples.isEmpty()) {
        double sum = 0;
        for (const auto &[msecs, value] : s.hrSamples)
            sum += double(value);
        s.hrAvg = qint64(sum / double(s.hrSamples.size()));
    }
    // Unlike the heart rate, a missing HRV average is not worked out from the samples; it becomes
    // 0.
    s.hrvAvg = row.hrvAvg.value_or(0);
    s.remDuration = row.remSleep;
    s.deepSleepDuration = row.deepSleep;
    s.lightSleepDuration = row.lightSleep;
    s.awakeDuration = row.totalInterruptionDuration;
    s.unrecognizedSleepDuration = 0;
    // No night breathes 0.0 times a minute: an export import stored that where it had no rate.
    if (row.breathingRateAvg && *row.breathingRateAvg != 0.0)
        s.breathingAvg = row.breathingRateAvg;
    else
        s.breathingAvg.reset();
    s.sleepScore = row.sleepScore;
    s.readinessScore = row.nightlyRechargeStatus.value_or(0);
    s.weekday = getWeekDayString(s.date);
    s.weekdayNumber = night.dayOfWeek();
    // Both times count from midnight of their own day, so an evening start is larger than the
    // morning end: 23:30 gives 1410 minutes, 07:05 gives 425. The length of the night therefore
    // comes from secsTo above, not from these fields.
    s.startTimeFromMidnightMinutes = polarFromMidnightMinutes(row.startTime.time());
    s.startTimeFromMidnightSeconds = polarFromMidnightSeconds(row.startTime.time());
    s.endTimeFromMidnightMinutes = polarFromMidnightMinutes(row.endTime.time());
    s.endTimeFromMidnightSeconds = polarFromMidnightSeconds(row.endTime.time());
    return s;
}

} // namespace zavoriz
