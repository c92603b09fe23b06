/*
 * Holds one sleep period with its stage durations, sample series and score parts as a plain value.
 * The accessor and the hash both lead to tableOf<OuraSleep>(), the single place where members meet
 * column names. Values that can be absent are optional; the remaining numbers start at 0.
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Oura sleep period, keyed by Oura's id of the period.
// Row of the table "oura_sleeps"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct OuraSleep {
    QString id;
    double averageBreath = 0;
    double averageHeartRate = 0;
    // Optional although the average above is not, so a row can carry an average without its range.
    std::optional<double> minHeartRate;
    std::optional<double> maxHeartRate;
    std::optional<qint64> averageHrv;
    std::optional<qint64> minHrv;
    std::optional<qint64> maxHrv;
    qint64 awakeTime = 0;
    QDateTime bedtimeEnd;
    QDateTime bedtimeStart;
    // Kept as text here, whereas the bedtimes are QDateTime; convert it before comparing it with
    // them.
    QString day;
    qint64 deepSleepDuration = 0;
    qint64 efficiency = 0;
    // Start, samples and interval are separate optionals, so nothing in the type stops one from
    // being set without the others. Check each of them before placing samples in time.
    std::optional<QDateTime> heartRateStart;
    std::optional<QString> heartRate;
    std::optional<double> heartRateInterval;
    std::optional<QString> hrv;
    std::optional<QDateTime> hrvStart;
    std::optional<double> hrvInterval;
    qint64 latency = 0;
    qint64 lightSleepDuration = 0;
    bool lowBatteryAlert = false;
    std::optional<qint64> lowestHeartRate;
    QString movement30Sec;
    std::optional<qint64> period;
    std::optional<qint64> readinessScore;
    std::optional<qint64> readinessScoreActivityBalance;
    std::optional<qint64> readinessScoreBodyTemperature;
    std::optional<qint64> readinessScoreHrvBalance;
    std::optional<qint64> readinessScorePreviousDayActivity;
    std::optional<qint64> readinessScorePreviousNight;
    std::optional<qint64> readinessScoreRecoveryIndex;
    std::optional<qint64> readinessScoreRestingHeartRate;
    std::optional<qint64> readinessScoreSleepBalance;
    std::optional<qint64> sleepScore;
    std::optional<qint64> sleepScoreDeepSleep;
    std::optional<qint64> sleepScoreEfficiency;
    std::optional<qint64> sleepScoreLatency;
    std::optional<qint64> sleepScoreRemSleep;
    std::optional<qint64> sleepScoreRestfulness;
    std::optional<qint64> sleepScoreTiming;
    std::optional<qint64> sleepScoreTotalSleep;
    // A deviation can be 0 in its own right, so absence needs the empty optional.
    std::optional<double> temperatureDeviation;
    std::optional<double> temperatureTrendDeviation;
    std::optional<qint64> readinessScoreDelta;
    qint64 remSleepDuration = 0;
    qint64 restlessPeriods = 0;
    QString sleepPhase5Min;
    std::optional<qint64> sleepScoreDelta;
    qint64 timeInBed = 0;
    qint64 totalSleepDuration = 0;
    QString type;

    bool operator==(const OuraSleep &other) const;
};

template <> const Table<OuraSleep> &tableOf<OuraSleep>();

inline const Table<OuraSleep> &ouraSleepsTable()
{
    return tableOf<OuraSleep>();
}
using OuraSleepsCompanion = Companion<OuraSleep>;

// Found by QHash through the row's namespace; the default seed lets it be called directly as well.
inline size_t qHash(const OuraSleep &row, size_t seed = 0)
{
    return tableOf<OuraSleep>().hash(row, seed);
}

} // namespace zavoriz
