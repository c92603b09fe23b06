/*
 * Converts workout templates and their nested parts to and from Value maps, and to JSON and text.
 * The private read functions fill a struct from a map and throw MapFormError on a malformed one;
 * the public fromMap methods run them through readOrReport, which turns that exception into an
 * empty optional and a message. Steps recurse in both directions, so one malformed child rejects
 * the whole template. Reading accepts alternative keys and fills many gaps with defaults, while
 * toMap writes a single spelling.
 */
#include "planning/templates/training_session_template.h"

#include "planning/map_form.h"

#include <functional>

namespace zavoriz {
namespace {

// Spells an absent number as "null", so the toString texts keep the same fields whether or not a
// bound is set.
QString optionalNumberText(const std::optional<double> &v)
{
    return v ? formatDouble(*v) : QStringLiteral("null");
}

// Runs a reader and turns its MapFormError into nullopt; other exceptions pass through. The error
// string is left untouched on success, so callers must judge by the optional and not by the text.
// A null error pointer just drops the message.
template <typename T>
std::optional<T> readOrReport(const Value &map, QString *error, T (*read)(const Value &))
{
    try {
        return read(map);
    } catch (const MapFormError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// Callers index the map right after this check, so they rely on fail leaving by exception. The
// word in what names the part in the message, as in "a length is ... instead of an object".
void requireObject(const Value &map, const char *what)
{
    if (!map.isMap())
        mapform::fail(QStringLiteral("%1 is %2 instead of an object").arg(QLatin1String(what), mapform::describeKind(map)));
}

Length readLength(const Value &map)
{
    requireObject(map, "a length");
    Length length;
    length.unit = enumFromValueIgnoringCase(map["unit"], LengthUnit::Second);
    // A missing value becomes 0 instead of an error, so a length of 0 can also mean that none was
    // given.
    length.value = mapform::number(map, "value", 0.0);
    return length;
}

IntensityTarget readIntensityTarget(const Value &map)
{
    requireObject(map, "an intensity target");
    IntensityTarget target;
    target.unit = enumFromValueIgnoringCase(map["unit"], IntensityUnit::PercentOfThresholdHr);
    target.value = mapform::number(map, "value", 0.0);
    // The bounds stay unset when absent, which keeps "no range" apart from a range that starts at
    // 0.
    target.minValue = mapform::optionalNumber(map, "minValue");
    target.maxValue = mapform::optionalNumber(map, "maxValue");
    return target;
}

CadenceTarget readCadenceTarget(const Value &map)
{
    requireObject(map, "a cadence target");
    CadenceTarget target;
    target.unit = mapform::text(map, "unit", QStringLiteral("rpm"));
    target.minValue = mapform::optionalNumber(map, "minValue");
    target.maxValue = mapform::optionalNumber(map, "maxValue");
    return target;
}

RepeatCondition readRepeatCondition(const Value &map)
{
    requireObject(map, "a repeat condition");
    RepeatCondition condition;
    condition.type = enumFromValueIgnoringCase(map["type"], RepeatConditionType::StepCount);
    // An empty condition object reads as one stepCount repetition, so the children run once. Its
    // unit stays unset, unlike that of stepCount(1), which says "repetitions".
    condition.value = mapform::number(map, "value", 1.0);
    condition.unit = mapform::optionalText(map, "unit");
    return condition;
}

// The nested object under the camel-case key, else the snake-case one.
const Value *nestedObject(const Value &map, const char *key, const char *alternative)
{
    const Value &v = mapform::either(map, key, alternative);
    // An explicit null counts the same as a missing key, while a value of another kind is an error
    // and not silently skipped.
    if (v.isNull())
        return nullptr;
    if (!v.isMap())
        mapform::fail(QStringLiteral("\"%1\" holds %2 instead of an object").arg(QLatin1String(key), mapform::describeKind(v)));
    // This points at the value held by the map and copies nothing, so it must be used while the
    // map is alive and unchanged.
    return &v;
}

// Reads one step and, through its "steps" list, the whole tree below it. The depth starts at 1 for
// a top step and grows by one per level, so a step at exactly maxDepth is accepted and its child
// is refused.
WorkoutStep readStep(const Value &map, int depth)
{
    // Checked before anything else, so that hostile or damaged nesting ends in an error message
    // and not in unbounded recursion.
    if (depth > WorkoutStep::maxDepth)
        mapform::fail(QStringLiteral("the steps nest deeper than %1 levels").arg(WorkoutStep::maxDepth));
    requireObject(map, "a step");
    WorkoutStep step;
    step.intensityClass = enumFromValueIgnoringCase(map["intensityClass"], IntensityClass::Active);
    step.name = mapform::text(map, "name", QString());
    const Value *length = mapform::optionalObject(map, "length");
    // The length has no default as the name and the class have: a step without one fails, and with
    // it the tree it belongs to.
    if (!length)
        mapform::fail(QStringLiteral("a step has no \"length\""));
    step.length = readLength(*length);
    step.type = enumFromValueIgnoringCase(map["type"], StepType::Step);
    if (const Value *target = nestedObject(map, "intensityTarget", "intensity_target"))
        step.intensityTarget = readIntensityTarget(*target);
    if (const Value *cadence = nestedObject(map, "cadenceTarget", "cadence_target"))
        step.cadenceTarget = readCadenceTarget(*cadence);
    const Value &open = mapform::either(map, "openDuration", "open_duration");
    // Three states are kept: absent leaves the optional unset, while true and false are stored. A
    // number or text is refused and not converted.
    if (!open.isNull()) {
        if (!open.isBool())
            mapform::fail(QStringLiteral("\"openDuration\" holds %1 instead of a boolean").arg(mapform::describeKind(open)));
        step.openDuration = open.toBool();
    }
    if (const ValueList *children = mapform::optionalObjectList(map, "steps")) {
        // The children are gathered in a local list and moved in whole; a child that throws
        // abandons the half-built step.
        std::vector<WorkoutStep> steps;
        steps.reserve(children->size());
        for (const Value &child : *children)
            steps.push_back(readStep(child, depth + 1));
        step.steps = std::move(steps);
    }
    if (const Value *condition = nestedObject(map, "repeatCondition", "repeat_condition"))
        step.repeatCondition = readRepeatCondition(*condition);
    return step;
}

// readOrReport takes a reader with a single parameter, so this wrapper supplies the starting
// depth.
WorkoutStep readTopStep(const Value &map)
{
    return readStep(map, 1);
}

// Builds a template from its map. Most fields have a fallback, such as an empty id or title, but a
// malformed step or a missing creation date fails the whole read.
TrainingSessionTemplate readTemplate(const Value &map)
{
    requireObject(map, "a template");
    TrainingSessionTemplate t;
    t.id = mapform::text(map, "id", QString());
    t.title = mapform::text(map, "title", QString());
    t.description = mapform::optionalText(map, "description");
    const Value &type = map["workoutType"];
    // Both a value that is not text and an unknown name end as Other, so an unfamiliar sport does
    // not make the template unreadable.
    t.workoutType = type.isString() ? workoutTypeFromName(type.toQString()).value_or(WorkoutType::Other)
                                    : WorkoutType::Other;
    t.totalTimePlanned = mapform::optionalNumber(map, "totalTimePlanned");
    t.distancePlanned = mapform::optionalNumber(map, "distancePlanned");
    t.tssPlanned = mapform::optionalNumber(map, "tssPlanned");
    t.ifPlanned = mapform::optionalNumber(map, "ifPlanned");
    t.caloriesPlanned = mapform::optionalNumber(map, "caloriesPlanned");
    t.energyPlanned = mapform::optionalNumber(map, "energyPlanned");
    t.elevationGainPlanned = mapform::optionalNumber(map, "elevationGainPlanned");
    if (const ValueList *steps = mapform::optionalObjectList(map, "structure")) {
        t.structure.reserve(steps->size());
        // Every top step starts again at depth 1: the limit bounds the nesting of each tree, not
        // the number of steps.
        for (const Value &step : *steps)
            t.structure.push_back(readStep(step, 1));
    }
    t.structureDisplayUnit = mapform::text(map, "structureDisplayUnit", QStringLiteral("meter"));
    // "tags" is consulted only when "tagIds" gives no list; the two are not merged. Since toMap
    // writes just "tagIds", reading and saving a template moves its ids to that key.
    if (auto tags = mapform::optionalTextList(map, "tagIds"))
        t.tagIds = *tags;
    else if (auto old = mapform::optionalTextList(map, "tags"))
        t.tagIds = *old;
    t.createdDate = mapform::requiredInstant(map, "createdDate");
    t.modifiedDate = mapform::optionalInstant(map, "modifiedDate");
    t.garminWorkoutId = mapform::optionalText(map, "garminWorkoutId");
    return t;
}

// Gives a null Value for an absent number, so the key stays in the template's map.
Value optionalNumberValue(const std::optional<double> &v)
{
    return v ? Value(*v) : Value();
}

}  // namespace

// Length

Value Length::toMap() const
{
    return Value::map({{QStringLiteral("unit"), enumName(unit)}, {QStringLiteral("value"), value}});
}

std::optional<Length> Length::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readLength);
}

QString Length::toString() const
{
    return QStringLiteral("Length(unit: %1, value: %2)").arg(enumText(unit), formatDouble(value));
}

// IntensityTarget

Value IntensityTarget::toMap() const
{
    Value map = Value::map({{QStringLiteral("unit"), enumName(unit)}, {QStringLiteral("value"), value}});
    // An unset bound leaves its key out, whereas the template's planned numbers are written as
    // null.
    if (minValue)
        map[QStringLiteral("minValue")] = *minValue;
    if (maxValue)
        map[QStringLiteral("maxValue")] = *maxValue;
    return map;
}

std::optional<IntensityTarget> IntensityTarget::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readIntensityTarget);
}

QString IntensityTarget::toString() const
{
    return QStringLiteral("IntensityTarget(unit: %1, value: %2, minValue: %3, maxValue: %4)")
        .arg(enumText(unit), formatDouble(value), optionalNumberText(minValue), optionalNumberText(maxValue));
}

// CadenceTarget

Value CadenceTarget::toMap() const
{
    Value map = Value::map({{QStringLiteral("unit"), unit}});
    if (minValue)
        map[QStringLiteral("minValue")] = *minValue;
    if (maxValue)
        map[QStringLiteral("maxValue")] = *maxValue;
    return map;
}

std::optional<CadenceTarget> CadenceTarget::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readCadenceTarget);
}

QString CadenceTarget::toString() const
{
    return QStringLiteral("CadenceTarget(unit: %1, minValue: %2, maxValue: %3)")
        .arg(unit, optionalNumberText(minValue), optionalNumberText(maxValue));
}

// RepeatCondition

RepeatCondition RepeatCondition::stepCount(double count)
{
    // The count is a double like the other condition values, so the factories share one struct;
    // stepCount(4) holds 4 with the unit "repetitions".
    return {RepeatConditionType::StepCount, count, QStringLiteral("repetitions")};
}

RepeatCondition RepeatCondition::time(double seconds)
{
    // Nothing here scales the value: five minutes must be passed as 300.
    return {RepeatConditionType::Time, seconds, QStringLiteral("seconds")};
}

RepeatCondition RepeatCondition::distance(double meters)
{
    return {RepeatConditionType::Distance, meters, QStringLiteral("meters")};
}

RepeatCondition RepeatCondition::calories(double calories)
{
    return {RepeatConditionType::Calories, calories, QStringLiteral("calories")};
}

RepeatCondition RepeatCondition::heartRateBelow(double bpm)
{
    return {RepeatConditionType::HeartRateBelow, bpm, QStringLiteral("bpm")};
}

Value RepeatCondition::toMap() const
{
    Value map = Value::map({{QStringLiteral("type"), enumName(type)}, {QStringLiteral("value"), value}});
    if (unit)
        map[QStringLiteral("unit")] = *unit;
    return map;
}

std::optional<RepeatCondition> RepeatCondition::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readRepeatCondition);
}

// WorkoutStep

Value WorkoutStep::toMap() const
{
    // Writes these four keys in every case, and the optional parts below only when set. The
    // recursion over the children mirrors readStep.
    Value map = Value::map({{QStringLiteral("intensityClass"), enumName(intensityClass)},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("length"), length.toMap()},
                            {QStringLiteral("type"), enumName(type)}});
    if (intensityTarget)
        map[QStringLiteral("intensityTarget")] = intensityTarget->toMap();
    if (cadenceTarget)
        map[QStringLiteral("cadenceTarget")] = cadenceTarget->toMap();
    if (openDuration)
        map[QStringLiteral("openDuration")] = *openDuration;
    // A set but empty list still writes "steps", which keeps it distinct from a step that has no
    // list.
    if (steps) {
        ValueList children;
        children.reserve(steps->size());
        for (const WorkoutStep &child : *steps)
            children.push_back(child.toMap());
        map[QStringLiteral("steps")] = Value(std::move(children));
    }
    if (repeatCondition)
        map[QStringLiteral("repeatCondition")] = repeatCondition->toMap();
    return map;
}

std::optional<WorkoutStep> WorkoutStep::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readTopStep);
}

QString WorkoutStep::toString() const
{
    // "null" stands for no list, while an empty list prints as "[]".
    QString children = QStringLiteral("null");
    if (steps) {
        QStringList texts;
        for (const WorkoutStep &child : *steps)
            texts.append(child.toString());
        children = QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // The nine texts go into one arg call, which replaces in a single pass, so a step name
    // containing "%3" is printed as it is. For a repeat condition the text tells only whether one
    // is set.
    return QStringLiteral("WorkoutStep(intensityClass: %1, name: %2, length: %3, type: %4, intensityTarget: %5, "
                          "cadenceTarget: %6, openDuration: %7, steps: %8, repeatCondition: %9)")
        .arg(enumText(intensityClass), name, length.toString(), enumText(type),
             intensityTarget ? intensityTarget->toString() : QStringLiteral("null"),
             cadenceTarget ? cadenceTarget->toString() : QStringLiteral("null"),
             openDuration ? (*openDuration ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null"),
             children,
             repeatCondition ? QStringLiteral("Instance of 'RepeatCondition'") : QStringLiteral("null"));
}

// TrainingSessionTemplate

Value TrainingSessionTemplate::toMap() const
{
    // The steps are converted first so that the finished list can be moved into the map without a
    // copy.
    ValueList steps;
    steps.reserve(structure.size());
    for (const WorkoutStep &step : structure)
        steps.push_back(step.toMap());
    Value map = Value::map({
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description ? Value(*description) : Value()},
        {QStringLiteral("workoutType"), workoutTypeName(workoutType)},
        {QStringLiteral("totalTimePlanned"), optionalNumberValue(totalTimePlanned)},
        {QStringLiteral("distancePlanned"), optionalNumberValue(distancePlanned)},
        {QStringLiteral("tssPlanned"), optionalNumberValue(tssPlanned)},
        {QStringLiteral("ifPlanned"), optionalNumberValue(ifPlanned)},
        {QStringLiteral("caloriesPlanned"), optionalNumberValue(caloriesPlanned)},
        {QStringLiteral("energyPlanned"), optionalNumberValue(energyPlanned)},
        {QStringLiteral("elevationGainPlanned"), optionalNumberValue(elevationGainPlanned)},
        {QStringLiteral("structure"), Value(std::move(steps))},
        {QStringLiteral("structureDisplayUnit"), structureDisplayUnit},
        {QStringLiteral("tagIds"), mapform::textList(tagIds)},
        {QStringLiteral("createdDate"), mapform::instantValue(createdDate)},
        {QStringLiteral("modifiedDate"), mapform::instantValue(modifiedDate)},
    });
    // Unlike the description or the planned numbers, an unset id leaves no key at all.
    if (garminWorkoutId)
        map[QStringLiteral("garminWorkoutId")] = *garminWorkoutId;
    return map;
}

QByteArray TrainingSessionTemplate::toJson() const
{
    return toMap().toJsonText();
}

std::optional<TrainingSessionTemplate> TrainingSessionTemplate::fromMap(const Value &map, QString *error)
{
    return readOrReport(map, error, &readTemplate);
}

// Returns a copy with the set members of changes applied; the original is untouched. An unset
// member means "keep", so a modified date or Garmin id can be replaced this way but not cleared.
TrainingSessionTemplate TrainingSessionTemplate::copyWith(const Changes &changes) const
{
    TrainingSessionTemplate copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.tagIds)
        copy.tagIds = *changes.tagIds;
    if (changes.createdDate)
        copy.createdDate = *changes.createdDate;
    if (changes.modifiedDate)
        copy.modifiedDate = changes.modifiedDate;
    if (changes.garminWorkoutId)
        copy.garminWorkoutId = changes.garminWorkoutId;
    return copy;
}

QString TrainingSessionTemplate::toString() const
{
    // Counts the top steps only: one repetition block with five children shows as 1.
    return QStringLiteral("TrainingSessionTemplate(id: %1, title: %2, workoutType: %3, structure: %4 steps)")
        .arg(id, title, enumText(workoutType), QString::number(structure.size()));
}

// Mixes three fields and skips the rest, so templates differing just in their steps or tags share
// a hash and must be told apart by comparison. A field added here must also take part in equality,
// or equal templates could hash differently.
size_t TrainingSessionTemplate::hash() const
{
    return std::hash<QString>{}(id) ^ std::hash<QString>{}(title) ^ std::hash<int>{}(int(workoutType));
}

}  // namespace zavoriz
