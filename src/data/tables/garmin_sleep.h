/*
 * Holds one night of sleep as a plain value and ties it to a shared table descriptor. The named
 * accessor and the hash both go through tableOf<GarminSleep>(), so callers work from the same
 * column description. Plain numbers start at 0, while strings and dates start out null.
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Garmin sleep summary.
// Row of the table "garmin_sleeps"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct GarminSleep {
    QString summaryId;
    QString calendarDate;
    qint64 durationInSeconds = 0;
    qint64 totalNapDurationInSeconds = 0;
    QDateTime startTime;
    QDateTime endTime;
    qint64 startTimeOffsetInSeconds = 0;
    qint64 unmeasurableSleepInSeconds = 0;
    qint64 deepSleepDurationInSeconds = 0;
    qint64 lightSleepDurationInSeconds = 0;
    qint64 remSleepInSeconds = 0;
    qint64 awakeDurationInSeconds = 0;
    QString sleepLevelsMap;
    QString validation;
    // From here on the fields are optional: an empty one means no value, which a plain qint64
    // could not tell from a measured 0.
    std::optional<QString> timeOffsetSleepSpo2;
    std::optional<QString> timeOffsetSleepRespiration;
    std::optional<qint64> hrvAverage;
    std::optional<qint64> hrvMin;
    std::optional<qint64> hrvMax;
    std::optional<QString> hrvSamples;
    std::optional<qint64> stressAverage;
    std::optional<qint64> stressMin;
    std::optional<qint64> stressMax;
    std::optional<QString> stressSamples;
    std::optional<QString> heartRateSamples;
    std::optional<qint64> overallSleepScoreValue;
    std::optional<QString> overallSleepScoreQualifier;
    std::optional<qint64> sleepScore;
    std::optional<QString> sleepScoreDuration;
    std::optional<QString> sleepScoreStress;
    std::optional<QString> sleepScoreAwakeCount;
    std::optional<QString> sleepScoreRemPercentage;
    std::optional<QString> sleepScoreRestlessness;
    std::optional<QString> sleepScoreLightPercentage;
    std::optional<QString> sleepScoreDeepPercentage;

    bool operator==(const GarminSleep &other) const;
};

// Must stand before the inline functions below, since a specialisation has to be declared before
// the first use that would instantiate the general template.
template <> const Table<GarminSleep> &tableOf<GarminSleep>();

inline const Table<GarminSleep> &garminSleepsTable()
{
    return tableOf<GarminSleep>();
}
using GarminSleepsCompanion = Companion<GarminSleep>;

// Lives in the row's own namespace so that QHash and QSet find it by argument-dependent lookup.
// Rows that compare equal must hash alike.
inline size_t qHash(const GarminSleep &row, size_t seed = 0)
{
    return tableOf<GarminSleep>().hash(row, seed);
}

} // namespace zavoriz
