#pragma once

#include "core/value.h"
#include "core/workout_type.h"
#include "planning/templates/workout_enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace zavoriz {

// The parts of a workout template. Immutable values (every change builds a new one) with the
// map form that the stores, editors, graph, exporters, calendar, assistant tools and local HTTP
// API share. The step parts have no value equality; compare their toMap() where needed.
//
// Units: a length counts seconds, metres, kilometres, miles, yards or repetitions; heart rates are
// beats per minute, power watts; a pace is seconds per kilometre, whatever the athlete's unit; a
// zone target holds the zero-based index of the athlete's zone.

// How long a step lasts. Map form {"unit", "value"}.
struct Length {
    LengthUnit unit = LengthUnit::Second;
    double value = 0.0;

    Value toMap() const;
    // A missing or unmatched unit reads as second, a missing value as 0.
    static std::optional<Length> fromMap(const Value &map, QString *error = nullptr);
    QString toString() const;   // "Length(unit: LengthUnit.second, value: 600.0)"
};

// The target intensity of a step. `value` is always present; when built from a range it repeats
// the low end (the high end when only that is given). For a pace zone, minValue is the zone's
// upper bound and maxValue its lower bound, in the unit of the athlete's pace zones.
// Map form {"unit", "value", "minValue"?, "maxValue"?}.
struct IntensityTarget {
    IntensityUnit unit = IntensityUnit::PercentOfThresholdHr;
    double value = 0.0;
    std::optional<double> minValue;
    std::optional<double> maxValue;

    Value toMap() const;
    static std::optional<IntensityTarget> fromMap(const Value &map, QString *error = nullptr);
    QString toString() const;
};

// Target cadence in revolutions or steps per minute. Map form {"unit", "minValue"?, "maxValue"?}.
struct CadenceTarget {
    QString unit = QStringLiteral("rpm");
    std::optional<double> minValue;
    std::optional<double> maxValue;

    Value toMap() const;
    static std::optional<CadenceTarget> fromMap(const Value &map, QString *error = nullptr);
    QString toString() const;
};

// When a repetition stops repeating: a count, or a time (seconds), distance (metres), calories or
// heart rate (bpm) limit. Map form {"type", "value", "unit"?}; a missing value reads as 1.
struct RepeatCondition {
    RepeatConditionType type = RepeatConditionType::StepCount;
    double value = 1.0;
    std::optional<QString> unit;

    static RepeatCondition stepCount(double count);        // unit "repetitions"
    static RepeatCondition time(double seconds);           // "seconds"
    static RepeatCondition distance(double meters);        // "meters"
    static RepeatCondition calories(double calories);      // "calories"
    static RepeatCondition heartRateBelow(double bpm);     // "bpm"

    Value toMap() const;
    static std::optional<RepeatCondition> fromMap(const Value &map, QString *error = nullptr);
};

// One step of a workout. A repetition block is a step of type repetition whose `steps` list is
// present; a repetition without a list counts as an ordinary step everywhere.
struct WorkoutStep {
    IntensityClass intensityClass = IntensityClass::Active;
    QString name;
    Length length;
    StepType type = StepType::Step;
    std::optional<IntensityTarget> intensityTarget;
    std::optional<CadenceTarget> cadenceTarget;
    std::optional<bool> openDuration;   // carried through the map form; nothing reads it
    std::optional<std::vector<WorkoutStep>> steps;
    std::optional<RepeatCondition> repeatCondition;

    bool isRepeatBlock() const { return type == StepType::Repetition && steps.has_value(); }

    // {"intensityClass", "name", "length", "type", then when set "intensityTarget",
    // "cadenceTarget", "openDuration", "steps", "repeatCondition"}.
    Value toMap() const;
    // Reads the camel-case keys, else the snake-case ones ("intensity_target", ...). Steps nest at
    // most maxDepth levels: deeper input is refused rather than read recursively without end.
    static std::optional<WorkoutStep> fromMap(const Value &map, QString *error = nullptr);
    QString toString() const;

    static constexpr int maxDepth = 32;
};

// A structured workout: its sport, title, planned totals (stored, never computed) and its tree of
// steps. Equality compares id, title and workout type only.
struct TrainingSessionTemplate {
    QString id;                              // empty until the store assigns one
    QString title;
    std::optional<QString> description;
    WorkoutType workoutType = WorkoutType::Other;
    std::optional<double> totalTimePlanned;  // hours
    std::optional<double> distancePlanned;   // metres
    std::optional<double> tssPlanned;
    std::optional<double> ifPlanned;
    std::optional<double> caloriesPlanned;
    std::optional<double> energyPlanned;
    std::optional<double> elevationGainPlanned;
    std::vector<WorkoutStep> structure;
    QString structureDisplayUnit = QStringLiteral("meter");   // a distance LengthUnit name, passed on as is
    QStringList tagIds;
    QDateTime createdDate;
    std::optional<QDateTime> modifiedDate;
    std::optional<QString> garminWorkoutId;

    // The stored object; "garminWorkoutId" only when set, every other key always (null for none).
    Value toMap() const;
    QByteArray toJson() const;   // compact JSON text of toMap()
    // Fails (nullopt, *error set) when "createdDate" is missing or not whole milliseconds in the
    // representable range, or any key holds a value of the wrong kind anywhere in the step tree.
    // Reads the old key "tags" when "tagIds" is absent. Unknown enum names read as the default.
    static std::optional<TrainingSessionTemplate> fromMap(const Value &map, QString *error = nullptr);

    // Replacements; one left out keeps the current value (so modifiedDate and garminWorkoutId can
    // be set but never cleared).
    struct Changes {
        std::optional<QString> id;
        std::optional<QStringList> tagIds;
        std::optional<QDateTime> createdDate;
        std::optional<QDateTime> modifiedDate;
        std::optional<QString> garminWorkoutId;
    };
    TrainingSessionTemplate copyWith(const Changes &changes) const;

    // "TrainingSessionTemplate(id: <id>, title: <title>, workoutType: WorkoutType.run, structure: 3 steps)"
    QString toString() const;
    size_t hash() const;
    bool operator==(const TrainingSessionTemplate &other) const
    {
        return id == other.id && title == other.title && workoutType == other.workoutType;
    }
};

}  // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::TrainingSessionTemplate)
