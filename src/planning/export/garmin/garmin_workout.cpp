/*
 * Converts structured workouts to JSON values and back. Writing walks the tree from workout to
 * segments to steps, and a repeat block writes its nested steps through the same code. Reading
 * goes through readReporting, which runs one of the readers below; a reader that meets a bad value
 * throws, so the caller gets either a complete struct or nullopt with the message. Optional fields
 * keep "not set" apart from "set but empty" in both directions.
 */
#include "planning/export/garmin/garmin_workout.h"

#include "planning/map_form.h"

namespace zavoriz {
namespace {

// The put helpers leave the key out when the value is unset, so the map holds no null for it. Keys
// are read as Latin-1, which suits the plain ASCII names used here.
void putText(Value &map, const char *key, const std::optional<QString> &v)
{
    if (v)
        map[QString::fromLatin1(key)] = *v;
}

void putNumber(Value &map, const char *key, const std::optional<double> &v)
{
    if (v)
        map[QString::fromLatin1(key)] = *v;
}

// Separate from putNumber so that a duration in seconds goes in as a 64-bit integer and is not
// turned into a real on the way.
void putInteger(Value &map, const char *key, const std::optional<qint64> &v)
{
    if (v)
        map[QString::fromLatin1(key)] = *v;
}

void putBool(Value &map, const char *key, const std::optional<bool> &v)
{
    if (v)
        map[QString::fromLatin1(key)] = *v;
}

// Calls toJson on each step, which calls back here for nested steps, so the recursion ends at
// steps without children. An empty vector gives an empty list, not null.
Value stepList(const std::vector<GarminWorkoutStep> &steps)
{
    ValueList list;
    list.reserve(steps.size());
    for (const GarminWorkoutStep &s : steps)
        list.push_back(s.toJson());
    return Value(std::move(list));
}

// A null value counts as none. Anything else that is not an integer fails the whole read instead
// of being rounded or skipped.
std::optional<qint64> optionalInteger(const Value &json, const char *key)
{
    const Value &v = json[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isInt())
        mapform::fail(QStringLiteral("\"%1\" holds %2 instead of an integer").arg(QLatin1String(key), mapform::describeKind(v)));
    return v.toInt();
}

// A null value is reported as missing too. The dereference at the end relies on mapform::fail not
// returning.
qint64 requiredInteger(const Value &json, const char *key)
{
    const std::optional<qint64> v = optionalInteger(json, key);
    if (!v)
        mapform::fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    return *v;
}

// Checks that a text is there, not what it says: a step type or sport outside the known vocabulary
// is accepted as it stands.
QString requiredText(const Value &json, const char *key)
{
    const std::optional<QString> v = mapform::optionalText(json, key);
    if (!v)
        mapform::fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    return *v;
}

// Each reader calls this before it looks up a key, so a list or a number in place of an object
// gives a message that names what was expected.
void requireMap(const Value &json, const char *what)
{
    if (!json.isMap())
        mapform::fail(QStringLiteral("%1 is %2 instead of an object").arg(QLatin1String(what), mapform::describeKind(json)));
}

// Declared ahead because readSteps and readStep call each other.
GarminWorkoutStep readStep(const Value &json, int depth);

// Returns nullopt when there is no list and an empty vector when the list is empty, so that toJson
// can write the same form again. `depth` is the level of the elements, not of their parent.
std::optional<std::vector<GarminWorkoutStep>> readSteps(const Value &json, const char *key, int depth)
{
    const ValueList *list = mapform::optionalObjectList(json, key);
    if (!list)
        return std::nullopt;
    std::vector<GarminWorkoutStep> steps;
    steps.reserve(list->size());
    for (const Value &element : *list)
        steps.push_back(readStep(element, depth));
    return steps;
}

// Reads one step and, through readSteps, the tree below it. The keys are read in the order written
// here, so when several are bad the message is about the first of them.
GarminWorkoutStep readStep(const Value &json, int depth)
{
    // Top-level steps have depth 1 and each nesting adds 1, so level 32 is accepted and level 33
    // fails. Checking before anything else is read bounds the recursion, and with it the stack
    // use, for any input.
    if (depth > GarminWorkoutStep::maxDepth)
        mapform::fail(QStringLiteral("the steps nest deeper than %1 levels").arg(GarminWorkoutStep::maxDepth));
    requireMap(json, "a step");
    GarminWorkoutStep s;
    s.type = requiredText(json, "type");
    s.stepId = optionalInteger(json, "stepId");
    s.stepOrder = requiredInteger(json, "stepOrder");
    s.repeatType = mapform::optionalText(json, "repeatType");
    s.repeatValue = mapform::optionalNumber(json, "repeatValue");
    s.skipLastRestStep = mapform::optionalBool(json, "skipLastRestStep");
    // Nested steps are read whatever "type" says; the type is not checked against the presence of
    // children.
    s.steps = readSteps(json, "steps", depth + 1);
    s.intensity = requiredText(json, "intensity");
    s.description = mapform::optionalText(json, "description");
    s.durationType = mapform::optionalText(json, "durationType");
    s.durationValue = mapform::optionalNumber(json, "durationValue");
    s.durationValueType = mapform::optionalText(json, "durationValueType");
    s.targetType = mapform::optionalText(json, "targetType");
    s.targetValue = mapform::optionalNumber(json, "targetValue");
    s.targetValueLow = mapform::optionalNumber(json, "targetValueLow");
    s.targetValueHigh = mapform::optionalNumber(json, "targetValueHigh");
    s.targetValueType = mapform::optionalText(json, "targetValueType");
    s.secondaryTargetType = mapform::optionalText(json, "secondaryTargetType");
    s.secondaryTargetValue = mapform::optionalNumber(json, "secondaryTargetValue");
    s.secondaryTargetValueLow = mapform::optionalNumber(json, "secondaryTargetValueLow");
    s.secondaryTargetValueHigh = mapform::optionalNumber(json, "secondaryTargetValueHigh");
    s.secondaryTargetValueType = mapform::optionalText(json, "secondaryTargetValueType");
    s.strokeType = mapform::optionalText(json, "strokeType");
    s.drillType = mapform::optionalText(json, "drillType");
    s.equipmentType = mapform::optionalText(json, "equipmentType");
    s.exerciseCategory = mapform::optionalText(json, "exerciseCategory");
    s.exerciseName = mapform::optionalText(json, "exerciseName");
    s.weightValue = mapform::optionalNumber(json, "weightValue");
    s.weightDisplayUnit = mapform::optionalText(json, "weightDisplayUnit");
    return s;
}

GarminWorkoutSegment readSegment(const Value &json)
{
    requireMap(json, "a segment");
    GarminWorkoutSegment s;
    s.segmentOrder = requiredInteger(json, "segmentOrder");
    s.sport = requiredText(json, "sport");
    s.estimatedDurationInSecs = optionalInteger(json, "estimatedDurationInSecs");
    s.estimatedDistanceInMeters = mapform::optionalNumber(json, "estimatedDistanceInMeters");
    s.poolLength = mapform::optionalNumber(json, "poolLength");
    s.poolLengthUnit = mapform::optionalText(json, "poolLengthUnit");
    // A segment's steps are a plain vector, so a missing list becomes an empty one and is written
    // back as an empty list.
    s.steps = readSteps(json, "steps", 1).value_or(std::vector<GarminWorkoutStep>{});
    return s;
}

GarminWorkout readWorkout(const Value &json)
{
    requireMap(json, "a workout");
    GarminWorkout w;
    w.workoutId = optionalInteger(json, "workoutId");
    // These three calls are made for their failure alone; GarminWorkout has no field for the
    // values they return.
    optionalInteger(json, "ownerId");
    mapform::optionalText(json, "createdDate");
    mapform::optionalText(json, "updatedDate");
    w.workoutName = requiredText(json, "workoutName");
    w.description = mapform::optionalText(json, "description");
    w.sport = requiredText(json, "sport");
    w.estimatedDurationInSecs = optionalInteger(json, "estimatedDurationInSecs");
    w.estimatedDistanceInMeters = mapform::optionalNumber(json, "estimatedDistanceInMeters");
    w.poolLength = mapform::optionalNumber(json, "poolLength");
    w.poolLengthUnit = mapform::optionalText(json, "poolLengthUnit");
    w.workoutProvider = mapform::optionalText(json, "workoutProvider");
    w.workoutSourceId = mapform::optionalText(json, "workoutSourceId");
    w.isSessionTransitionEnabled = mapform::optionalBool(json, "isSessionTransitionEnabled");
    w.steps = readSteps(json, "steps", 1);
    // `segments` stays unset without the key, while an empty list sets it to an empty vector. One
    // bad segment fails the whole workout.
    if (const ValueList *segments = mapform::optionalObjectList(json, "segments")) {
        std::vector<GarminWorkoutSegment> list;
        for (const Value &element : *segments)
            list.push_back(readSegment(element));
        w.segments = std::move(list);
    }
    return w;
}

// Runs a reader and turns its MapFormError into nullopt; other exceptions pass through. *error is
// written on failure only and is not cleared on success, so callers should test the returned
// optional, not the text. T must be named by the caller because it appears in no parameter.
template <typename T, typename Read>
std::optional<T> readReporting(const Value &json, QString *error, Read read)
{
    try {
        return read(json);
    } catch (const MapFormError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

}  // namespace

// Starts with the three keys a step must have, which are also the ones readStep insists on besides
// the optional rest.
Value GarminWorkoutStep::toJson() const
{
    Value map = Value::map({{QStringLiteral("type"), type}, {QStringLiteral("stepOrder"), stepOrder},
                            {QStringLiteral("intensity"), intensity}});
    putText(map, "description", description);
    putText(map, "durationType", durationType);
    putNumber(map, "durationValue", durationValue);
    putText(map, "durationValueType", durationValueType);
    putText(map, "targetType", targetType);
    putNumber(map, "targetValue", targetValue);
    putNumber(map, "targetValueLow", targetValueLow);
    putNumber(map, "targetValueHigh", targetValueHigh);
    putText(map, "targetValueType", targetValueType);
    putText(map, "secondaryTargetType", secondaryTargetType);
    putNumber(map, "secondaryTargetValue", secondaryTargetValue);
    putNumber(map, "secondaryTargetValueLow", secondaryTargetValueLow);
    putNumber(map, "secondaryTargetValueHigh", secondaryTargetValueHigh);
    putText(map, "secondaryTargetValueType", secondaryTargetValueType);
    putText(map, "repeatType", repeatType);
    putNumber(map, "repeatValue", repeatValue);
    putBool(map, "skipLastRestStep", skipLastRestStep);
    // Tests whether the list is set, not whether it has elements: a block with an empty list still
    // writes "steps".
    if (steps)
        map[QStringLiteral("steps")] = stepList(*steps);
    putText(map, "strokeType", strokeType);
    putText(map, "drillType", drillType);
    putText(map, "equipmentType", equipmentType);
    putText(map, "exerciseCategory", exerciseCategory);
    putText(map, "exerciseName", exerciseName);
    putNumber(map, "weightValue", weightValue);
    putText(map, "weightDisplayUnit", weightDisplayUnit);
    return map;
}

// The given step counts as level 1, even if it was taken out of a deeper tree.
std::optional<GarminWorkoutStep> GarminWorkoutStep::fromJson(const Value &json, QString *error)
{
    return readReporting<GarminWorkoutStep>(json, error, [](const Value &j) { return readStep(j, 1); });
}

Value GarminWorkoutSegment::toJson() const
{
    // Unlike the other two structs, a segment writes null for an unset field. Both branches of
    // each conditional are wrapped in Value because they need a common type.
    return Value::map({
        {QStringLiteral("segmentOrder"), segmentOrder},
        {QStringLiteral("sport"), sport},
        {QStringLiteral("estimatedDurationInSecs"), estimatedDurationInSecs ? Value(*estimatedDurationInSecs) : Value()},
        {QStringLiteral("estimatedDistanceInMeters"), estimatedDistanceInMeters ? Value(*estimatedDistanceInMeters) : Value()},
        {QStringLiteral("poolLength"), poolLength ? Value(*poolLength) : Value()},
        {QStringLiteral("poolLengthUnit"), poolLengthUnit ? Value(*poolLengthUnit) : Value()},
        {QStringLiteral("steps"), stepList(steps)},
    });
}

std::optional<GarminWorkoutSegment> GarminWorkoutSegment::fromJson(const Value &json, QString *error)
{
    return readReporting<GarminWorkoutSegment>(json, error, &readSegment);
}

// Unset fields are left out here, while the segments inside still write their nulls.
Value GarminWorkout::toJson() const
{
    Value map = Value::map({{QStringLiteral("workoutName"), workoutName}});
    putText(map, "description", description);
    map[QStringLiteral("sport")] = sport;
    putInteger(map, "estimatedDurationInSecs", estimatedDurationInSecs);
    putNumber(map, "estimatedDistanceInMeters", estimatedDistanceInMeters);
    putNumber(map, "poolLength", poolLength);
    putText(map, "poolLengthUnit", poolLengthUnit);
    putText(map, "workoutProvider", workoutProvider);
    putText(map, "workoutSourceId", workoutSourceId);
    putBool(map, "isSessionTransitionEnabled", isSessionTransitionEnabled);
    if (steps)
        map[QStringLiteral("steps")] = stepList(*steps);
    // As with "steps", a set but empty list is written as an empty list.
    if (segments) {
        ValueList list;
        for (const GarminWorkoutSegment &s : *segments)
            list.push_back(s.toJson());
        map[QStringLiteral("segments")] = Value(std::move(list));
    }
    return map;
}

std::optional<GarminWorkout> GarminWorkout::fromJson(const Value &json, QString *error)
{
    return readReporting<GarminWorkout>(json, error, &readWorkout);
}

}  // namespace zavoriz
