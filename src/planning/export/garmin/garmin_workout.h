#pragma once

#include "core/value.h"

#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The structured workout in the JSON form of the backend's Garmin workout API, which passes it
// on to Garmin Connect (its key names and value vocabulary). Immutable values. Numbers are reals
// (sent with a fractional part: 3.0, 600.0) except the orders, durations in seconds and ids.
// fromJson is strict: a value of the wrong kind, or a missing required key, fails the whole
// document; ids and dates the service adds are read but never written back.

// A single step ("WorkoutStep") or a repeat block ("WorkoutRepeatStep") with nested steps.
struct GarminWorkoutStep {
    QString type = QStringLiteral("WorkoutStep");
    std::optional<qint64> stepId;   // read only
    qint64 stepOrder = 1;
    std::optional<QString> repeatType;
    std::optional<double> repeatValue;
    std::optional<bool> skipLastRestStep;
    std::optional<std::vector<GarminWorkoutStep>> steps;
    QString intensity = QStringLiteral("ACTIVE");   // WARMUP, ACTIVE, REST, COOLDOWN
    std::optional<QString> description;
    std::optional<QString> durationType;            // TIME, DISTANCE, REPS, OPEN
    std::optional<double> durationValue;
    std::optional<QString> durationValueType;       // METER for distances
    std::optional<QString> targetType;              // OPEN, HEART_RATE, PACE, POWER
    std::optional<double> targetValue;
    std::optional<double> targetValueLow;
    std::optional<double> targetValueHigh;
    std::optional<QString> targetValueType;         // PERCENT
    std::optional<QString> secondaryTargetType;
    std::optional<double> secondaryTargetValue;
    std::optional<double> secondaryTargetValueLow;
    std::optional<double> secondaryTargetValueHigh;
    std::optional<QString> secondaryTargetValueType;
    std::optional<QString> strokeType;
    std::optional<QString> drillType;
    std::optional<QString> equipmentType;
    std::optional<QString> exerciseCategory;
    std::optional<QString> exerciseName;
    std::optional<double> weightValue;
    std::optional<QString> weightDisplayUnit;

    // "type", "stepOrder", "intensity", then each other key when set; never "stepId".
    Value toJson() const;
    static std::optional<GarminWorkoutStep> fromJson(const Value &json, QString *error = nullptr);

    static constexpr int maxDepth = 32;   // nesting refused beyond this
};

// One sport segment of a workout.
struct GarminWorkoutSegment {
    qint64 segmentOrder = 1;
    QString sport;
    std::optional<qint64> estimatedDurationInSecs;
    std::optional<double> estimatedDistanceInMeters;
    std::optional<double> poolLength;
    std::optional<QString> poolLengthUnit;
    std::vector<GarminWorkoutStep> steps;

    // Always all seven keys, null for none.
    Value toJson() const;
    static std::optional<GarminWorkoutSegment> fromJson(const Value &json, QString *error = nullptr);
};

struct GarminWorkout {
    std::optional<qint64> workoutId;   // set on workouts read and on one to update; never written
    QString workoutName;
    std::optional<QString> description;
    QString sport;                     // RUNNING, CYCLING, LAP_SWIMMING, ...
    std::optional<qint64> estimatedDurationInSecs;
    std::optional<double> estimatedDistanceInMeters;
    std::optional<double> poolLength;
    std::optional<QString> poolLengthUnit;
    std::optional<QString> workoutProvider;
    std::optional<QString> workoutSourceId;
    std::optional<bool> isSessionTransitionEnabled;
    std::optional<std::vector<GarminWorkoutStep>> steps;
    std::optional<std::vector<GarminWorkoutSegment>> segments;

    // "workoutName", "description"?, "sport", then the other keys when set; never "workoutId".
    Value toJson() const;
    // Also checks the kind of "ownerId" (integer), "createdDate" and "updatedDate" (texts).
    static std::optional<GarminWorkout> fromJson(const Value &json, QString *error = nullptr);
};

}  // namespace zavoriz
