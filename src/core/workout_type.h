#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zavoriz {

// The sport of a workout template. Declared order is the stored index the exporters use.
enum class WorkoutType { Swim, Bike, Run, XTrain, Mtb, Strength, XcSki, Rowing, Walk, Other };

inline constexpr std::array allWorkoutTypes{WorkoutType::Swim,   WorkoutType::Bike,     WorkoutType::Run,
                                            WorkoutType::XTrain, WorkoutType::Mtb,      WorkoutType::Strength,
                                            WorkoutType::XcSki,  WorkoutType::Rowing,   WorkoutType::Walk,
                                            WorkoutType::Other};

// The value names as stored, in declared order.
inline constexpr std::array<const char *, allWorkoutTypes.size()> workoutTypeNames{
    "swim", "bike", "run", "xTrain", "mtb", "strength", "xcSki", "rowing", "walk", "other"};

// The value names as stored: "swim", "bike", "run", "xTrain", "mtb", "strength", "xcSki",
// "rowing", "walk", "other".
QString workoutTypeName(WorkoutType type);
// Exact and case-sensitive ("Run" is no name); nullopt when nothing matches.
std::optional<WorkoutType> workoutTypeFromName(const QString &name);

}  // namespace zavoriz
