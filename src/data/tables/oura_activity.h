/*
 * Carries one day of activity totals, score contributions and heart rate figures as a plain value.
 * The accessor and the hash reach the descriptor through tableOf<OuraActivity>().
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Oura daily activity document.
// Row of the table "oura_activity_summary"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct OuraActivity {
    QString id;
    qint64 sedentaryMetMinutes = 0;
    qint64 restingTime = 0;
    qint64 nonWearTime = 0;
    qint64 metersToTarget = 0;
    qint64 mediumActivityTime = 0;
    qint64 mediumActivityMetMinutes = 0;
    qint64 highActivityMetMinutes = 0;
    qint64 highActivityTime = 0;
    qint64 lowActivityTime = 0;
    qint64 lowActivityMetMinutes = 0;
    qint64 inactivityAlerts = 0;
    qint64 equivalentWalkingDistanceMeters = 0;
    qint64 targetMeters = 0;
    // A double, unlike the whole-number MET minutes of the single activity levels above.
    double averageMetMinutes = 0;
    qint64 score = 0;
    qint64 steps = 0;
    qint64 activeCalories = 0;
    qint64 targetCalories = 0;
    qint64 totalCalories = 0;
    qint64 sedentaryTime = 0;
    qint64 contributionMeetDailyTargets = 0;
    qint64 contributionMoveEveryHour = 0;
    qint64 contributionRecoveryTime = 0;
    qint64 contributionStayActive = 0;
    qint64 contributionTrainingFrequency = 0;
    qint64 contributionTrainingVolume = 0;
    // The three heart rate figures may be absent; an empty optional keeps that apart from a
    // reading of 0.
    std::optional<qint64> averageHeartRate;
    std::optional<qint64> maxHeartRate;
    std::optional<qint64> minHeartRate;
    QString class5min;
    QString metSamples;
    double metSampleInterval = 0;
    QDateTime metSampleTimeStamp;
    // Held as a QDateTime, so it starts out null and carries a time part as well as the date.
    QDateTime day;

    bool operator==(const OuraActivity &other) const;
};

template <> const Table<OuraActivity> &tableOf<OuraActivity>();

inline const Table<OuraActivity> &ouraActivitySummaryTable()
{
    return tableOf<OuraActivity>();
}
using OuraActivitySummaryCompanion = Companion<OuraActivity>;

// Goes through the same descriptor as operator==, which matters because a QHash needs equal rows
// to have equal hashes.
inline size_t qHash(const OuraActivity &row, size_t seed = 0)
{
    return tableOf<OuraActivity>().hash(row, seed);
}

} // namespace zavoriz
