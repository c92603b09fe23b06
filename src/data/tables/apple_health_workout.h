#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Apple Health workout.
// Row of the table "apple_health_workouts"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct AppleHealthWorkout {
    QString id;
    QDateTime startTime;
    QDateTime endTime;
    qint64 duration = 0;
    QString type;
    std::optional<qint64> totalEnergyBurned;
    std::optional<qint64> totalDistance;
    std::optional<qint64> avgHeartRate;
    std::optional<qint64> maxHeartRate;
    std::optional<qint64> minHeartRate;
    QString sourceDeviceId;
    QString sourceName;
    QString recordingMethod;
    std::optional<QString> workoutDataJson;
    QString originalWorkoutType;

    bool operator==(const AppleHealthWorkout &other) const;
};

template <> const Table<AppleHealthWorkout> &tableOf<AppleHealthWorkout>();

inline const Table<AppleHealthWorkout> &appleHealthWorkoutsTable()
{
    return tableOf<AppleHealthWorkout>();
}
using AppleHealthWorkoutsCompanion = Companion<AppleHealthWorkout>;

inline size_t qHash(const AppleHealthWorkout &row, size_t seed = 0)
{
    return tableOf<AppleHealthWorkout>().hash(row, seed);
}

} // namespace zavoriz
