#pragma once

#include "core/value.h"
#include "data/tables/apple_health_workout.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// One health data point as the HealthKit bridge hands it over; only workout points are used.
struct HealthDataPoint {
    struct WorkoutSummary {
        double totalEnergyBurned = 0;
        double totalDistance = 0;
    };

    QString uuid;
    QString dataType;            // "WORKOUT" for workouts
    QString workoutActivityType; // the activity type's name, e.g. "RUNNING"
    QDateTime dateFrom;
    QDateTime dateTo;
    QString sourceDeviceId;
    QString sourceId;
    QString sourceName;
    QString recordingMethod; // the recording method's name
    std::optional<WorkoutSummary> workoutSummary;
};

// The processor fills rows of the apple_health_workouts table.
using AppleHealthWorkoutRow = AppleHealthWorkout;

// Turns the workout points of a HealthKit import into apple_health_workouts rows, each with a
// JSON document of its source data. Stateless; any thread.
class AppleHealthWorkoutProcessor final {
public:
    static inline const QString workoutDataType = QStringLiteral("WORKOUT");
    static constexpr qsizetype maxJsonLength = 102400;

    static std::vector<AppleHealthWorkoutRow> processWorkoutData(const std::vector<HealthDataPoint> &points);
    static Value buildWorkoutDataJson(const HealthDataPoint &point);
    // The session type for an activity type name (lower-cased first); "other" when unknown.
    static QString mapWorkoutTypeToTrainingType(const QString &activityType);
    // JSON text of a value; too long a text or a failed encoding gives an error object instead.
    static QString encodeJsonSafely(const Value &value);
};

} // namespace zavoriz
