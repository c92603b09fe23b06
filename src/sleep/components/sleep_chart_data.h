#pragma once

#include "core/sample_series.h"
#include "sleep/sleep_model.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

// One minute of the hypnogram chart: the instant (milliseconds since the epoch) and its phase.
struct SleepStageData {
    qint64 time = 0;
    SleepPhase phase = SleepPhase::awake;
    bool operator==(const SleepStageData &) const = default;
};

// One point per minute from the first to the last entry (both ends on the grid that starts at
// the first entry); each minute takes the phase of the latest entry at or before it, so entries
// off the grid (Garmin offsets, 30-second Polar entries) show from the next minute on. Empty for
// an empty hypnogram.
std::vector<SleepStageData> processHypnogramData(const SampleSeries<SleepPhase> &hypnogram);

// The stage's row on the chart: awake 0 (bottom), REM 1, light 2, deep 3 (top).
int sleepStageLevel(SleepPhase phase);
// "Awake", "REM", "Light", "Deep"; for a vertical-axis value its integer part's label, else "".
QString sleepStageLabel(SleepPhase phase);
QString sleepStageAxisLabel(double value);
QColor sleepStageColor(SleepPhase phase);

// The overnight variables of the sleep charts: "hr", "hrv", "breathing".
const QStringList &sleepChartVariables();
QString sleepChartVariableLabel(const QString &key);          // "Heart Rate", "HRV", "Breathing"
QColor sleepChartVariableColor(const QString &key, bool dark);
// "avg: 52 bpm" for a heart-rate mean of 51.5, "avg: 45 ms", "avg: 14.5 bpm".
QString sleepChartAverageText(const QString &key, double average);

// One sample of a variable: instant (ms) and value.
struct SleepChartRow {
    qint64 time = 0;
    double value = 0;
};
// The variable's samples in time order without the dropped ones (heart rate and HRV at or below
// 0, breathing below 0); any other key gives none.
std::vector<SleepChartRow> sleepChartRows(const Sleep &sleep, const QString &key);
// The variables of `wanted` (in the fixed order) whose samples are not empty.
QStringList availableSleepChartVariables(const Sleep &sleep, const QStringList &wanted);
// The earliest instant of any of the three series; nullopt when all are empty.
std::optional<qint64> firstSleepSampleTime(const Sleep &sleep);
// The mean of finite values; nullopt without any.
std::optional<double> sleepChartMean(const std::vector<SleepChartRow> &rows);

// The hour labels of the sleep charts: "HH:mm" on the day of `firstMsecs`, "dd.MM HH:mm" on
// another day.
QString sleepChartTimeLabel(qint64 msecs, qint64 firstMsecs);

// "7h 5m" for 25,500 s, "0h 59m" for 3,540 s (the sleep card's duration).
QString sleepHoursMinutesText(qint64 seconds);
// "45m" without a whole hour, else "7h 5m" (the explorer's rows).
QString sleepShortDurationText(qint64 seconds);
// "Long sleep" for "long_sleep": blanks for "_", first letter upper case, the rest lower case.
QString mapSleepType(const QString &type);

}  // namespace zavoriz
