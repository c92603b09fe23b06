#pragma once

#include "core/value.h"
#include "data/tables/apple_health_workout.h"
#include "platform/health_kit_bridge.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The processor fills rows of the apple_health_workouts table.
using AppleHealthWorkoutRow = AppleHealthWorkout;

// Turns the workout points of a HealthKit import into apple_health_workouts rows, each with a
// JSON document of its source data. Stateless; any thread.
class AppleHealthWorkoutProcessor final {
public:
    static inline const QString workoutDataType = QStringLiteral("WORKOUT");

    // One row per point of the type "WORKOUT" (others are skipped). Throws std::invalid_argument
    // when a workout point's value is not a workout value.
    static std::vector<AppleHealthWorkoutRow> processWorkoutData(const std::vector<HealthDataPoint> &points);
    static Value buildWorkoutDataJson(const HealthDataPoint &point);
    // The session type for an activity type name (lower-cased first); "other" when unknown.
    static QString mapWorkoutTypeToTrainingType(const QString &activityType);
};

} // namespace zavoriz
