/*
 * Builds the Garmin form of a training template: one workout with one segment, whose steps mirror
 * the template's step tree. Steps are numbered depth first, a block before its children; the
 * number is handed down through the conversion, and the next free one is worked out from each
 * finished step. A single step takes its duration from its length and starts with an open target,
 * which mapIntensityTarget replaces where the unit has a counterpart. A target that cannot be
 * expressed, such as a pace of 0, leaves the step open and the conversion goes on.
 */
#include "planning/export/garmin/garmin_workout_model_mapper.h"

#include "utils/logging/zavoriz_logger.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {
namespace {

Logger garminMapperLogger()
{
    return getLogger(QStringLiteral("GarminWorkoutMapper"));
}

// The switch has no default, so compilers can warn when an enumerator is added without a case. The
// return after it covers a value outside the enumerators.
QString garminIntensityOf(IntensityClass c)
{
    switch (c) {
    case IntensityClass::WarmUp: return QStringLiteral("WARMUP");
    case IntensityClass::Active: return QStringLiteral("ACTIVE");
    case IntensityClass::Rest: return QStringLiteral("REST");
    case IntensityClass::CoolDown: return QStringLiteral("COOLDOWN");
    }
    return QStringLiteral("ACTIVE");
}

// Built like garminIntensityOf; a value outside the enumerators falls back to repeating by step
// count.
QString garminRepeatTypeOf(RepeatConditionType type)
{
    switch (type) {
    case RepeatConditionType::StepCount: return QStringLiteral("REPEAT_UNTIL_STEPS_CMPLT");
    case RepeatConditionType::Time: return QStringLiteral("REPEAT_UNTIL_TIME");
    case RepeatConditionType::Distance: return QStringLiteral("REPEAT_UNTIL_DISTANCE");
    case RepeatConditionType::Calories: return QStringLiteral("REPEAT_UNTIL_CALORIES");
    case RepeatConditionType::HeartRateBelow: return QStringLiteral("REPEAT_UNTIL_HEART_RATE_BELOW");
    }
    return QStringLiteral("REPEAT_UNTIL_STEPS_CMPLT");
}

// Drops the fraction, adds 1 and keeps the result within 1 to 5: 0 gives 1, 2.7 gives 3, and both
// 4 and 9 give 5. NaN and infinities are caught first, because clamp would let a NaN through.
double garminZoneNumber(double value)
{
    if (!std::isfinite(value))
        return 1.0;
    return std::clamp(std::trunc(value) + 1, 1.0, 5.0);
}

// Seconds per kilometre as metres per second; none for a pace that is no speed.
std::optional<double> garminSpeedOf(double secondsPerKilometre)
{
    // Zero would divide by zero and a negative pace would give a negative speed, so both give
    // none. A pace of 250 s/km gives 1000 / 250 = 4 m/s.
    if (!std::isfinite(secondsPerKilometre) || secondsPerKilometre <= 0)
        return std::nullopt;
    return 1000.0 / secondsPerKilometre;
}

// For log lines only; an unset number shows as "null".
QString garminNumberText(const std::optional<double> &v)
{
    return v ? formatDouble(*v) : QStringLiteral("null");
}

}  // namespace

// Several types share one sport, so the original type cannot be told from the result.
// Cross-training, skiing and rowing all go out as cardio, and walking goes out as running.
QString GarminWorkoutModelMapper::sportOf(WorkoutType type)
{
    switch (type) {
    case WorkoutType::Swim: return QStringLiteral("LAP_SWIMMING");
    case WorkoutType::Bike:
    case WorkoutType::Mtb: return QStringLiteral("CYCLING");
    case WorkoutType::Run:
    case WorkoutType::Walk: return QStringLiteral("RUNNING");
    case WorkoutType::XTrain:
    case WorkoutType::XcSki:
    case WorkoutType::Rowing: return QStringLiteral("CARDIO_TRAINING");
    case WorkoutType::Strength: return QStringLiteral("STRENGTH_TRAINING");
    case WorkoutType::Other: return QStringLiteral("GENERIC");
    }
    return QStringLiteral("GENERIC");
}

// Fills the segment first and then copies its sport, estimates and pool length to the workout, so
// the two levels agree. The steps go into the segment alone; the workout's own `steps` and
// `workoutId` stay unset.
GarminWorkout GarminWorkoutModelMapper::convertTemplateToGarminWorkout(const TrainingSessionTemplate &t)
{
    garminMapperLogger().info(QStringLiteral("Converting template \"%1\" to Garmin workout").arg(t.title));
    GarminWorkoutSegment segment;
    segment.segmentOrder = 1;
    segment.sport = sportOf(t.workoutType);
    segment.steps = createGarminWorkoutSteps(t.structure);
    // The planned time is in hours: 1.5 gives 5400 seconds, and a fraction of a second is dropped.
    // NaN and infinities are left out because converting them to an integer is undefined.
    if (t.totalTimePlanned && std::isfinite(*t.totalTimePlanned))
        segment.estimatedDurationInSecs = qint64(std::trunc(*t.totalTimePlanned * 3600));
    segment.estimatedDistanceInMeters = t.distancePlanned;
    // The template's pool length is not consulted: each swim goes out with a 25 metre pool.
    if (t.workoutType == WorkoutType::Swim) {
        segment.poolLength = 25.0;
        segment.poolLengthUnit = QStringLiteral("METER");
    }
    GarminWorkout workout;
    workout.workoutName = t.title;
    workout.description = t.description;
    workout.sport = segment.sport;
    workout.estimatedDurationInSecs = segment.estimatedDurationInSecs;
    workout.estimatedDistanceInMeters = segment.estimatedDistanceInMeters;
    workout.poolLength = segment.poolLength;
    workout.poolLengthUnit = segment.poolLengthUnit;
    workout.workoutProvider = QStringLiteral("Zavoriz");
    workout.workoutSourceId = QStringLiteral("Zavoriz");
    workout.isSessionTransitionEnabled = false;
    // The segment is moved from here, so its fields must be copied to the workout above this line.
    workout.segments = std::vector<GarminWorkoutSegment>{std::move(segment)};
    return workout;
}

// Converts the top level of the tree, numbering from 1. An empty template still yields one step,
// open in both duration and target, so the segment is not sent without steps.
std::vector<GarminWorkoutStep> GarminWorkoutModelMapper::createGarminWorkoutSteps(const std::vector<WorkoutStep> &steps)
{
    if (steps.empty()) {
        garminMapperLogger().warning(QStringLiteral("Template has no steps; sending one open step"));
        GarminWorkoutStep open;
        open.type = QStringLiteral("WorkoutStep");
        open.stepOrder = 1;
        open.intensity = QStringLiteral("ACTIVE");
        open.description = QStringLiteral("Training session");
        open.durationType = QStringLiteral("OPEN");
        open.targetType = QStringLiteral("OPEN");
        return {open};
    }
    std::vector<GarminWorkoutStep> converted;
    qint64 order = 1;
    for (const WorkoutStep &step : steps) {
        converted.push_back(convertWorkoutStepToGarmin(step, order));
        // The next number comes from the converted step, since a block has used up numbers for its
        // children as well.
        order = getNextStepOrder(converted.back(), order);
    }
    return converted;
}

// Gives the first number free after a step that has number `order`, counting all its descendants.
// A block numbered 2 with two single steps uses 2, 3 and 4: next starts at 3, each child adds 1,
// and the result is 5. It must count in the same order as createRepetitionStep, or numbers would
// repeat or leave gaps.
qint64 GarminWorkoutModelMapper::getNextStepOrder(const GarminWorkoutStep &step, qint64 order)
{
    qint64 next = order + 1;
    if (step.type == QLatin1String("WorkoutRepeatStep") && step.steps) {
        for (const GarminWorkoutStep &child : *step.steps)
            next = getNextStepOrder(child, next);
    }
    return next;
}

GarminWorkoutStep GarminWorkoutModelMapper::convertWorkoutStepToGarmin(const WorkoutStep &step, qint64 order)
{
    garminMapperLogger().debug(QStringLiteral("Converting step: %1 (order: %2)").arg(step.name).arg(order));
    return step.isRepeatBlock() ? createRepetitionStep(step, order) : createRegularStep(step, order);
}

// Converts a step without children. Each length unit handled here sets durationType, which the log
// line after the switch dereferences, so a new unit needs a case of its own.
GarminWorkoutStep GarminWorkoutModelMapper::createRegularStep(const WorkoutStep &step, qint64 order)
{
    GarminWorkoutStep g;
    g.type = QStringLiteral("WorkoutStep");
    g.stepOrder = order;
    g.intensity = garminIntensityOf(step.intensityClass);
    g.description = step.name;
    const double v = step.length.value;
    switch (step.length.unit) {
    case LengthUnit::Second:
        g.durationType = QStringLiteral("TIME");
        g.durationValue = v;
        break;
    case LengthUnit::Meter:
    case LengthUnit::Kilometer:
    case LengthUnit::Mile:
    case LengthUnit::Yard:
        g.durationType = QStringLiteral("DISTANCE");
        // Distances go out in metres: 1.5 km gives 1500, 2 miles give 3218.68 and 100 yards give
        // 91.44.
        g.durationValue = step.length.unit == LengthUnit::Kilometer ? v * 1000
                          : step.length.unit == LengthUnit::Mile    ? v * 1609.34
                          : step.length.unit == LengthUnit::Yard    ? v * 0.9144
                                                                    : v;
        g.durationValueType = QStringLiteral("METER");
        break;
    case LengthUnit::Repetition:
        g.durationType = QStringLiteral("REPS");
        g.durationValue = v;
        break;
    }
    garminMapperLogger().debug(QStringLiteral("Creating regular step: %1 - durationType=%2, durationValue=%3, durationValueType=%4")
                                   .arg(step.name, *g.durationType, garminNumberText(g.durationValue),
                                        g.durationValueType.value_or(QStringLiteral("null"))));
    // Set before the target is looked at, so every path that maps nothing leaves a valid open
    // target.
    g.targetType = QStringLiteral("OPEN");
    // A cadence target takes precedence: the step stays open, and an intensity target beside it is
    // not looked at.
    if (step.cadenceTarget) {
        garminMapperLogger().debug(QStringLiteral("Cadence target encountered but not yet supported in Garmin API V2: ") +
                                   step.cadenceTarget->unit);
    } else if (step.intensityTarget && step.intensityTarget->unit != IntensityUnit::None) {
        mapIntensityTarget(*step.intensityTarget, g);
        garminMapperLogger().debug(QStringLiteral("Intensity target applied: targetType=%1, targetValue=%2, targetValueLow=%3, targetValueHigh=%4")
                                       .arg(*g.targetType, garminNumberText(g.targetValue), garminNumberText(g.targetValueLow), garminNumberText(g.targetValueHigh)));
    }
    return g;
}

// Expects g.targetType to be "OPEN" already and changes g only when the unit can be mapped. Low
// and high are used for heart rate, power and pace; percentages and zones use the single value.
void GarminWorkoutModelMapper::mapIntensityTarget(const IntensityTarget &target, GarminWorkoutStep &g)
{
    const Logger log = garminMapperLogger();
    // Both bounds are needed; with just one of them the single value is sent instead.
    const bool range = target.minValue && target.maxValue;
    switch (target.unit) {
    case IntensityUnit::PercentOfThresholdHr:
        g.targetType = QStringLiteral("HEART_RATE");
        g.targetValue = target.value;
        g.targetValueType = QStringLiteral("PERCENT");
        log.debug(QStringLiteral("Threshold HR %: %1%").arg(formatDouble(target.value)));
        return;
    case IntensityUnit::HeartRate:
    case IntensityUnit::Power:
        g.targetType = target.unit == IntensityUnit::HeartRate ? QStringLiteral("HEART_RATE") : QStringLiteral("POWER");
        if (range) {
            g.targetValueLow = target.minValue;
            g.targetValueHigh = target.maxValue;
        } else {
            g.targetValue = target.value;
        }
        log.debug(target.unit == IntensityUnit::HeartRate
                      ? QStringLiteral("Heart rate target: %1 bpm").arg(formatDouble(target.value))
                      : QStringLiteral("Power target: %1W").arg(formatDouble(target.value)));
        return;
    case IntensityUnit::HeartRateZone:
        g.targetType = QStringLiteral("HEART_RATE");
        g.targetValue = garminZoneNumber(target.value);
        log.debug(QStringLiteral("Heart rate zone target: zone %1").arg(formatDouble(*g.targetValue)));
        return;
    case IntensityUnit::PaceZone:
        g.targetType = QStringLiteral("PACE");
        g.targetValue = garminZoneNumber(target.value);
        log.debug(QStringLiteral("Pace zone target: zone %1").arg(formatDouble(*g.targetValue)));
        return;
    case IntensityUnit::Pace: {
        // Without a range b equals a, so the check below covers both cases. A range with one
        // unusable bound is given up as a whole.
        const std::optional<double> a = garminSpeedOf(range ? *target.minValue : target.value);
        const std::optional<double> b = range ? garminSpeedOf(*target.maxValue) : a;
        if (!a || !b) {
            log.warning(QStringLiteral("Pace target %1 s/km is no speed; sending an open target").arg(formatDouble(target.value)));
            return;
        }
        // Set only after both speeds are known to exist, so the early return above leaves the step
        // open and not as a pace without values.
        g.targetType = QStringLiteral("PACE");
        if (range) {
            // Speed is the inverse of pace, so the bounds swap: 200 to 250 s/km becomes 5 and 4
            // m/s, sent as low 4 and high 5. Taking min and max also puts bounds given in reverse
            // in order.
            g.targetValueLow = std::min(*a, *b);   // the slower pace
            g.targetValueHigh = std::max(*a, *b);
        } else {
            g.targetValue = *a;
        }
        log.debug(QStringLiteral("Pace target: %1 s/km").arg(formatDouble(target.value)));
        return;
    }
    case IntensityUnit::Rpe:
    case IntensityUnit::None:
        log.debug(QStringLiteral("No Garmin target for ") + enumText(target.unit));
        return;
    }
}

// Converts a block and, through convertWorkoutStepToGarmin, its whole subtree. `step.steps` must
// be set, as it is dereferenced without a check; the caller comes here only when isRepeatBlock()
// holds.
GarminWorkoutStep GarminWorkoutModelMapper::createRepetitionStep(const WorkoutStep &step, qint64 order)
{
    const RepeatCondition condition =
        step.repeatCondition ? *step.repeatCondition : RepeatCondition::stepCount(double(step.steps->size()));
    GarminWorkoutStep g;
    g.type = QStringLiteral("WorkoutRepeatStep");
    g.stepOrder = order;
    g.repeatType = garminRepeatTypeOf(condition.type);
    g.repeatValue = condition.value;
    g.skipLastRestStep = true;
    g.intensity = garminIntensityOf(step.intensityClass);
    g.description = step.name;
    garminMapperLogger().debug(QStringLiteral("Creating repeat step: %1 - repeatType=%2, repeatValue=%3, nestedSteps=%4")
                                   .arg(step.name, *g.repeatType, formatDouble(condition.value))
                                   .arg(step.steps->size()));
    std::vector<GarminWorkoutStep> children;
    // The block itself takes `order`, so its first child gets the number after it. The numbering
    // runs on through nested blocks and does not restart inside them.
    qint64 next = order + 1;
    for (const WorkoutStep &child : *step.steps) {
        children.push_back(convertWorkoutStepToGarmin(child, next));
        next = getNextStepOrder(children.back(), next);
    }
    g.steps = std::move(children);
    return g;
}

}  // namespace zavoriz
