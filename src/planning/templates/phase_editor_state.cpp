/*
 * Holds the editable fields of one workout step and turns them into new steps for the owner. The
 * constructor fills the fields from the given step; edits change them, and buildStep combines them
 * with the parts of m_step that have no field here. The result passes through deliver, which
 * either emits it at once or parks it in m_pending until the parent timer, the loss of focus or
 * flush sends it. The name has a timer of its own in front of that path.
 */
#include "planning/templates/phase_editor_state.h"

#include "planning/templates/intensity_target_builder.h"
#include "utils/logging/zavoriz_logger.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zavoriz {
namespace {

// 23:59:59, or 86399 seconds, the largest time below a full day.
constexpr int kLargestPickerSeconds = 23 * 3600 + 59 * 60 + 59;
// A template holds its paces in seconds per kilometre, whatever the athlete's unit: the template
// graph and both workout exports read them so. An athlete in miles picks seconds per mile.
constexpr double kKilometresPerMile = 1.60934;

// The repeat value as the field shows it: minutes for a time, kilometres for a distance.
QString repeatFieldText(const std::optional<RepeatCondition> &condition)
{
    if (!condition)
        return QStringLiteral("3");
    switch (condition->type) {
    case RepeatConditionType::Time: return formatDouble(condition->value / 60.0);
    case RepeatConditionType::Distance: return formatDouble(condition->value / 1000.0);
    default: return formatDouble(condition->value);
    }
}

// The inverse of repeatFieldText: a field text of 2.5 for a time becomes 150 seconds, and 150 is
// shown as 2.5 again. Change the factors in both functions together, or a value would drift each
// time a step is opened and rebuilt.
RepeatCondition repeatConditionOf(RepeatConditionType type, double value)
{
    switch (type) {
    case RepeatConditionType::StepCount: return RepeatCondition::stepCount(value);
    case RepeatConditionType::Time: return RepeatCondition::time(value * 60);
    case RepeatConditionType::Distance: return RepeatCondition::distance(value * 1000);
    case RepeatConditionType::Calories: return RepeatCondition::calories(value);
    case RepeatConditionType::HeartRateBelow: return RepeatCondition::heartRateBelow(value);
    }
    return RepeatCondition::stepCount(value);
}

QString numberText(const std::optional<double> &v)
{
    return v ? formatDouble(*v) : QString();
}

}  // namespace

PhaseEditorState::PhaseEditorState(WorkoutStep step, int depth, AthleteSource athlete, QObject *parent)
    : QObject(parent), m_step(std::move(step)), m_depth(depth), m_athlete(std::move(athlete)),
      m_nameTimer(new QTimer(this)), m_parentTimer(new QTimer(this))
{
    // Precise: a coarse timer may fire up to 5 % early, and the pauses are promised as minimums.
    m_nameTimer->setTimerType(Qt::PreciseTimer);
    m_parentTimer->setTimerType(Qt::PreciseTimer);
    m_nameTimer->setSingleShot(true);
    m_nameTimer->setInterval(nameDelayMs);
    connect(m_nameTimer, &QTimer::timeout, this, [this] { updatePhase(false); });
    m_parentTimer->setSingleShot(true);
    m_parentTimer->setInterval(parentUpdateDelayMs);
    connect(m_parentTimer, &QTimer::timeout, this, &PhaseEditorState::sendUpdateToParent);

    // The fields are set directly, not through the choose methods, so that opening an editor
    // neither emits a signal nor schedules an update.
    m_name = m_step.name;
    m_durationText = formatDouble(m_step.length.value);
    m_repeatValue = repeatFieldText(m_step.repeatCondition);
    m_intensityClass = m_step.intensityClass;
    m_lengthUnit = m_step.length.unit;
    m_repeatType = m_step.repeatCondition ? m_step.repeatCondition->type : RepeatConditionType::StepCount;
    if (m_lengthUnit == LengthUnit::Second) {
        m_durationType = DurationType::Time;
        m_durationSeconds = toPickerSeconds(m_step.length.value);
    } else {
        m_durationType = DurationType::Distance;
        // A distance has no time to show, so the picker gets the same five minutes that
        // chooseDurationType sets on a switch to time.
        m_durationSeconds = 300;
    }
    if (m_step.intensityTarget) {
        const IntensityTarget &t = *m_step.intensityTarget;
        switch (t.unit) {
        case IntensityUnit::HeartRate:
        case IntensityUnit::Power:
        case IntensityUnit::Pace:
            m_targetType = t.unit;
            m_targetMin = numberText(t.minValue);
            m_targetMax = numberText(t.maxValue);
            if (t.unit == IntensityUnit::Pace) {
                if (t.minValue)
                    m_paceMinSeconds = pacePickerSeconds(*t.minValue);
                if (t.maxValue)
                    m_paceMaxSeconds = pacePickerSeconds(*t.maxValue);
            }
            break;
        case IntensityUnit::HeartRateZone:
            m_targetType = t.unit;
            // The zone index is stored as a double. Converting a NaN or an infinity to int is
            // undefined, so such a value leaves no zone selected.
            m_heartRateZone = std::isfinite(t.value) ? std::optional<int>(int(std::trunc(t.value))) : std::nullopt;
            break;
        case IntensityUnit::PaceZone:
            m_targetType = t.unit;
            m_paceZone = std::isfinite(t.value) ? std::optional<int>(int(std::trunc(t.value))) : std::nullopt;
            break;
        case IntensityUnit::PercentOfThresholdHr:
        case IntensityUnit::Rpe:
            m_targetType = IntensityUnit::None;
            m_keptTarget = t;   // shown as "No Target", kept until another target is chosen
            break;
        case IntensityUnit::None: m_targetType = IntensityUnit::None; break;
        }
    }
}

PhaseEditorState::~PhaseEditorState() = default;

std::optional<AthleteSettings> PhaseEditorState::athleteSettings() const
{
    return m_athlete ? m_athlete() : std::nullopt;
}

bool PhaseEditorState::pacesInMiles() const
{
    const std::optional<AthleteSettings> athlete = athleteSettings();
    return athlete && athlete->speedUnit == SpeedUnit::Miles;
}

// A pick of 480 seconds per mile is stored as about 298.26 per kilometre. Should the way back give
// 479.99, truncation alone would show 479; rounding restores 480.
int PhaseEditorState::pacePickerSeconds(double secondsPerKilometre) const
{
    // Rounded: a pace picked in miles comes back from kilometres a hair off its whole second.
    return toPickerSeconds(pacesInMiles() ? std::round(secondsPerKilometre * kKilometresPerMile)
                                          : secondsPerKilometre);
}

QString PhaseEditorState::storedPaceText(int pickerSeconds) const
{
    return pacesInMiles() ? formatDouble(pickerSeconds / kKilometresPerMile) : QString::number(pickerSeconds);
}

int PhaseEditorState::toPickerSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // Clamping before the cast keeps the value within int: -5 becomes 0 and 90000 becomes 86399.
    // Fractions are cut off, so 59.9 becomes 59.
    return int(std::clamp(std::trunc(seconds), 0.0, double(kLargestPickerSeconds)));
}

QString PhaseEditorState::pickerText(int seconds)
{
    // The hours are not padded, the other two parts are: 3725 seconds give 1, 2 and 5, shown as
    // 1:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Changes neither the fields nor m_step, so it can be called at any moment. Type, cadence target
// and sub-steps come from m_step; a duration text that is no number counts as 0, and such a repeat
// text as 3.
WorkoutStep PhaseEditorState::buildStep() const
{
    WorkoutStep built;
    built.intensityClass = m_intensityClass;
    built.name = m_name;
    built.length = Length{m_lengthUnit, parseTypedNumber(m_durationText).value_or(0.0)};
    built.type = m_step.type;
    built.cadenceTarget = m_step.cadenceTarget;
    built.steps = m_step.steps;
    // The repeat fields always hold something, "3" by default, but they count only for a step that
    // has sub-steps.
    if (hasSubSteps())
        built.repeatCondition = repeatConditionOf(m_repeatType, parseTypedNumber(m_repeatValue).value_or(3.0));
    if (m_keptTarget && m_targetType == IntensityUnit::None) {
        built.intensityTarget = m_keptTarget;
    } else {
        const std::optional<AthleteSettings> athlete = athleteSettings();
        if (!athlete && (m_targetType == IntensityUnit::HeartRateZone || m_targetType == IntensityUnit::PaceZone))
            getLogger(QStringLiteral("PhaseEditor")).error(QStringLiteral("Athlete settings not available; the phase has no zone target"));
        // The pointer refers to the local copy of the settings, which outlives the call; without
        // settings a zone target comes out empty.
        built.intensityTarget = IntensityTargetBuilder::buildTarget(m_targetType, m_targetMin, m_targetMax, m_heartRateZone,
                                                                    m_paceZone, athlete ? &*athlete : nullptr);
    }
    return built;
}

// Later builds take type, cadence and sub-steps from this copy but name, length and targets from
// the fields, so an owner handing back a step does not overwrite what is being typed.
void PhaseEditorState::setStep(WorkoutStep step)
{
    m_step = std::move(step);
    emit changed();
}

void PhaseEditorState::toggleDetails()
{
    m_detailsExpanded = !m_detailsExpanded;
    emit changed();
}

void PhaseEditorState::editName(const QString &text)
{
    m_name = text;
    // Each keystroke restarts the countdown. With no field focused the two pauses add up, and the
    // owner hears of the name about 800 ms after the last key.
    m_nameTimer->start();
}

void PhaseEditorState::typedValueSettled()
{
    updatePhase(false);
}

void PhaseEditorState::chooseIntensityClass(IntensityClass c)
{
    m_intensityClass = c;
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::chooseDurationType(DurationType type)
{
    if (type == m_durationType)
        return;
    m_durationType = type;
    if (type == DurationType::Time) {
        m_lengthUnit = LengthUnit::Second;
        m_durationSeconds = 300;
        m_durationText = QStringLiteral("300");
    } else {
        const std::optional<AthleteSettings> athlete = athleteSettings();
        // Only the unit changes here; the number in the duration text stays. Without athlete
        // settings the unit is metres.
        m_lengthUnit = !athlete || athlete->speedUnit == SpeedUnit::Meters ? LengthUnit::Meter : LengthUnit::Yard;
    }
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::pickDuration(int seconds)
{
    m_durationSeconds = std::clamp(seconds, 0, kLargestPickerSeconds);
    m_durationText = QString::number(m_durationSeconds);
    updatePhase(false);   // no redraw: the picker already shows it, and may still have the focus
}

void PhaseEditorState::chooseDistanceUnit(LengthUnit unit)
{
    m_lengthUnit = unit;
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::chooseTargetType(IntensityUnit type)
{
    if (type == m_targetType)
        return;
    m_targetType = type;
    // Dropping the kept target makes the change final: going from a kept RPE target to power and
    // back to none gives no target. Choosing none while it is still kept returns above and leaves
    // it alone.
    m_keptTarget.reset();
    m_paceMinSeconds = 0;
    m_paceMaxSeconds = 60;
    m_heartRateZone.reset();
    m_paceZone.reset();
    m_targetMin.clear();
    m_targetMax.clear();
    emit changed();
    // The other types have no bounds or zone yet, so sending waits until one is entered or chosen.
    if (type == IntensityUnit::None)
        updatePhase(true);
}

void PhaseEditorState::chooseHeartRateZone(int index)
{
    m_heartRateZone = index;
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::choosePaceZone(int index)
{
    m_paceZone = index;
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::pickPaceRange(int minSeconds, int maxSeconds)
{
    m_paceMinSeconds = minSeconds;
    m_paceMaxSeconds = maxSeconds;
    // The picker values stay in the athlete's unit, while the texts that buildStep parses are per
    // kilometre.
    m_targetMin = storedPaceText(minSeconds);
    m_targetMax = storedPaceText(maxSeconds);
    updatePhase(false);   // no redraw: the pickers already show it
}

void PhaseEditorState::chooseRepeatType(RepeatConditionType type)
{
    m_repeatType = type;
    emit changed();
    updatePhase(true);
}

void PhaseEditorState::setFieldFocused(TextField field, bool focused)
{
    // The enumerator's value is the index, so a new TextField also needs a larger m_focused array.
    m_focused[int(field)] = focused;
    const bool wasEditing = m_editing;
    m_editing = std::any_of(std::begin(m_focused), std::end(m_focused), [](bool f) { return f; });
    // Needed because scheduleParentUpdate starts no timer during editing: a step parked then has
    // only this transition or flush to send it. Testing the old state keeps a repeated focus loss
    // from sending early.
    if (wasEditing && !m_editing && m_pending)
        sendUpdateToParent();
}

void PhaseEditorState::flush()
{
    // A running name timer means m_name is newer than any pending step. Rebuilding takes in the
    // name and all other fields, so replacing the pending step loses nothing.
    if (m_nameTimer->isActive()) {
        m_nameTimer->stop();
        m_pending = buildStep();
    }
    sendUpdateToParent();
}

void PhaseEditorState::updatePhase(bool immediate)
{
    deliver(buildStep(), immediate);
}

void PhaseEditorState::deliver(WorkoutStep step, bool immediate)
{
    if (immediate) {
        // The step carries every field, so a step still waiting has nothing it lacks.
        m_parentTimer->stop();
        m_pending.reset();
        emit stepUpdated(step);
        return;
    }
    // Only the newest step waits; it replaces an older one and the pause starts over.
    m_pending = std::move(step);
    scheduleParentUpdate();
}

void PhaseEditorState::scheduleParentUpdate()
{
    m_parentTimer->stop();
    if (!m_editing)
        m_parentTimer->start();
}

void PhaseEditorState::sendUpdateToParent()
{
    m_parentTimer->stop();
    if (!m_pending)
        return;
    // The step is taken out and m_pending cleared before the signal, so a slot that calls back
    // into this object finds nothing left to send twice and may park a new step.
    WorkoutStep step = std::move(*m_pending);
    m_pending.reset();
    emit stepUpdated(step);
}

void PhaseEditorState::updateSubPhase(int index, const WorkoutStep &subStep)
{
    std::vector<WorkoutStep> children = m_step.steps.value_or(std::vector<WorkoutStep>{});
    // A step without sub-steps yields an empty list, so any index ends here and nothing is sent.
    if (index < 0 || size_t(index) >= children.size())
        return;
    children[size_t(index)] = subStep;
    m_step.steps = std::move(children);   // later sub-phase changes build on this one
    deliver(buildStep(), false);
}

void PhaseEditorState::deleteSubPhase(int index)
{
    std::vector<WorkoutStep> children = m_step.steps.value_or(std::vector<WorkoutStep>{});
    if (index < 0 || size_t(index) >= children.size())
        return;
    children.erase(children.begin() + index);
    // Removing the last sub-phase turns the repetition into a plain step, and buildStep then sets
    // no repeat condition. With one of two removed, it remains a repetition of a single sub-phase.
    if (children.empty()) {
        m_step.type = StepType::Step;
        m_step.steps.reset();
    } else {
        m_step.type = StepType::Repetition;
        m_step.steps = std::move(children);
    }
    emit changed();
    // Sending at once discards a waiting step, but earlier sub-phase edits survive because
    // updateSubPhase has already written them to m_step.
    deliver(buildStep(), true);
}

}  // namespace zavoriz

#include "moc_phase_editor_state.cpp"
