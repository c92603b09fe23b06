#pragma once

#include "core/value.h"
#include "core/workout_type.h"
#include "utils/enum_names.h"

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

namespace zavoriz {

// The enumerations of workout templates. Declared order is each value's index, which the
// exporters use. In the map form a value is written by its bare name ("warmUp"); its text form
// for logs is "<enum name>.<value name>" ("IntensityClass.warmUp").
enum class IntensityUnit { PercentOfThresholdHr, HeartRate, HeartRateZone, Pace, PaceZone, Power, Rpe, None };
enum class LengthUnit { Second, Meter, Mile, Kilometer, Yard, Repetition };
enum class IntensityClass { WarmUp, Active, Rest, CoolDown };
enum class StepType { Step, Repetition };
enum class RepeatConditionType { StepCount, Time, Distance, Calories, HeartRateBelow };
// The phase editor's choice between a time length and a distance length.
enum class DurationType { Time, Distance };

template <>
struct EnumNames<WorkoutType> {
    static constexpr const char *typeName = "WorkoutType";
    static constexpr auto names = workoutTypeNames;
};
template <>
struct EnumNames<IntensityUnit> {
    static constexpr const char *typeName = "IntensityUnit";
    static constexpr std::array<const char *, 8> names{"percentOfThresholdHr", "heartRate", "heartRateZone", "pace",
                                                       "paceZone",             "power",     "rpe",           "none"};
};
template <>
struct EnumNames<LengthUnit> {
    static constexpr const char *typeName = "LengthUnit";
    static constexpr std::array<const char *, 6> names{"second", "meter", "mile", "kilometer", "yard", "repetition"};
};
template <>
struct EnumNames<IntensityClass> {
    static constexpr const char *typeName = "IntensityClass";
    static constexpr std::array<const char *, 4> names{"warmUp", "active", "rest", "coolDown"};
};
template <>
struct EnumNames<StepType> {
    static constexpr const char *typeName = "StepType";
    static constexpr std::array<const char *, 2> names{"step", "repetition"};
};
template <>
struct EnumNames<RepeatConditionType> {
    static constexpr const char *typeName = "RepeatConditionType";
    static constexpr std::array<const char *, 5> names{"stepCount", "time", "distance", "calories", "heartRateBelow"};
};
template <>
struct EnumNames<DurationType> {
    static constexpr const char *typeName = "DurationType";
    static constexpr std::array<const char *, 2> names{"time", "distance"};
};

// The stored-value rule of the step enumerations: a text compared with each value name without
// regard to case, in declared order; any other value (a number, a boolean, null) matches none.
template <typename E>
E enumFromValueIgnoringCase(const Value &value, E fallback)
{
    if (!value.isString())
        return fallback;
    const QString text = value.toQString();
    for (size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
        if (text.compare(QLatin1String(EnumNames<E>::names[i]), Qt::CaseInsensitive) == 0)
            return E(i);
    }
    return fallback;
}

}  // namespace zavoriz
