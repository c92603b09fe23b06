/*
 * Translates workout types to their stored texts and back by array position, so the name and type
 * arrays must share one order.
 */
#include "core/workout_type.h"

namespace zavoriz {

QString workoutTypeName(WorkoutType type)
{
    return QString::fromLatin1(workoutTypeNames[size_t(type)]);
}

std::optional<WorkoutType> workoutTypeFromName(const QString &name)
{
    for (size_t i = 0; i < workoutTypeNames.size(); ++i) {
        if (name == QLatin1String(workoutTypeNames[i]))
            return allWorkoutTypes[i];
    }
    return std::nullopt;
}

}  // namespace zavoriz
