/*
 * Defines the in-memory form of a Garmin daily summary and the entry points that give its table
 * descriptor, companion type and hash.
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Garmin daily summary.
// Row of the table "garmin_daily_activity_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct GarminDailyActivity {
    QString summaryId;
    // A QDateTime here, unlike the text day of the Apple Health rows, so the two cannot be
    // compared directly.
    QDateTime day;
    QString activityType;
    // The numbers are not optional: one that is left unset stays 0 and cannot be told from a real
    // zero.
    qint64 activeKilocalories = 0;
    qint64 bmrKilocalories = 0;
    qint64 steps = 0;
    qint64 stepsGoal = 0;
    // The only fractional number in the row; the others are whole.
    double distanceInMeters = 0;
    qint64 durationInSeconds = 0;
    qint64 activeTimeInSeconds = 0;
    qint64 startTimeInSeconds = 0;
    qint64 startTimeOffsetInSeconds = 0;
    qint64 floorsClimbed = 0;
    qint64 floorsClimbedGoal = 0;
    qint64 minHeartRateInBeatsPerMinute = 0;
    qint64 maxHeartRateInBeatsPerMinute = 0;
    qint64 averageHeartRateInBeatsPerMinute = 0;
    qint64 restingHeartRateInBeatsPerMinute = 0;
    QString timeOffsetHeartRateSamples;
    qint64 intensityDurationGoalInSeconds = 0;
    qint64 averageStressLevel = 0;
    qint64 maxStressLevel = 0;
    qint64 moderateIntensityDurationInSeconds = 0;
    qint64 vigorousIntensityDurationInSeconds = 0;
    qint64 stressDurationInSeconds = 0;
    qint64 restStressDurationInSeconds = 0;
    qint64 activityStressDurationInSeconds = 0;
    qint64 lowStressDurationInSeconds = 0;
    qint64 mediumStressDurationInSeconds = 0;
    QString stressQualifier;

    bool operator==(const GarminDailyActivity &other) const;
};

// This specialisation has to be declared before the inline functions below use it, or they would
// instantiate the general template first.
template <> const Table<GarminDailyActivity> &tableOf<GarminDailyActivity>();

inline const Table<GarminDailyActivity> &garminDailyActivityEntitiesTable()
{
    return tableOf<GarminDailyActivity>();
}
using GarminDailyActivityEntitiesCompanion = Companion<GarminDailyActivity>;

// Must agree with operator==: rows that compare equal need equal hashes for QHash and QSet to find
// them.
inline size_t qHash(const GarminDailyActivity &row, size_t seed = 0)
{
    return tableOf<GarminDailyActivity>().hash(row, seed);
}

} // namespace zavoriz
