#pragma once

#include "core/value.h"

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

// The column values of one apple_health_workouts row.
struct AppleHealthWorkoutRow {
    QString id;
    QDateTime startTime;
    QDateTime endTime;
    qint64 duration = 0; // whole seconds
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
    std::optional<QString> originalWorkoutType;
    bool operator==(const AppleHealthWorkoutRow &) const = default;
};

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
