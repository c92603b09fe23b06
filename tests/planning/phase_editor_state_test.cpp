// The phase editor's state: fields read from the step, steps built from the fields, the two
// delivery paths (at once, or pending behind pauses and focus), sub-phases and targets.
#include "planning/templates/intensity_target_builder.h"
#include "planning/templates/phase_editor_state.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

namespace zavoriz {
namespace {

// The JSON itself must parse, but a step the reader rejects only marks the test failed, with the
// reader's message, and a default step lets the test run on.
WorkoutStep phaseStep(const char *json)
{
    QString error;
    auto s = WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)), &error);
    EXPECT_TRUE(s.has_value()) << error.toStdString();
    return s.value_or(WorkoutStep{});
}

// The zone bounds are fixtures that later expectations rely on: the second heart rate zone gives
// 118 to 135. Pace zones are entered with the larger number first, which is what the
// bounds-swapped builder case needs. There are two zones of each kind, so index 2 is already out
// of range.
AthleteSettings phaseAthlete(SpeedUnit unit = SpeedUnit::Meters)
{
    AthleteSettings a;
    a.speedUnit = unit;
    a.heartRateZones = {HeartRateZone{"Zone 1", 0, 117}, HeartRateZone{"Zone 2", 118, 135}};
    a.paceZones = {PaceZone{"Zone 1", 6.5, 6.0}, PaceZone{"Zone 2", 6.0, 5.0}};
    return a;
}

// The editor takes a function instead of the settings themselves. The unit is captured by value,
// so the function stays valid after this helper returns, and each call builds fresh settings.
PhaseEditorState::AthleteSource athleteSource(SpeedUnit unit = SpeedUnit::Meters)
{
    return [unit] { return std::optional<AthleteSettings>(phaseAthlete(unit)); };
}

// Needs at least one recorded signal, since taking the last entry of an empty list is not allowed.
// Tests therefore assert the count before they call it.
WorkoutStep lastSent(const QSignalSpy &spy)
{
    return spy.last().at(0).value<WorkoutStep>();
}

// 3725 seconds split into 1 hour (3600), 2 minutes (120) and 5 seconds. The text field shows the
// same length as a real number. The repeat field holds 3 although the step has no repeat
// condition.
TEST(PhaseEditorFields, ATimeStepOpensInTimeModeWithThePickerSplit)
{
    PhaseEditorState state(phaseStep(R"({"name": "Run", "length": {"unit": "second", "value": 3725}})"), 0, athleteSource());
    EXPECT_EQ(state.durationType(), DurationType::Time);
    EXPECT_EQ(PhaseEditorState::pickerText(state.durationSeconds()), "1:02:05");
    EXPECT_EQ(state.durationText(), "3725.0");
    EXPECT_EQ(state.nameText(), "Run");
    EXPECT_EQ(state.repeatValueText(), "3");
}

// A count of 8 is no time, so the picker keeps its default of 300 seconds instead of taking over
// the 8.
TEST(PhaseEditorFields, RepetitionLengthsOpenInDistanceMode)
{
    PhaseEditorState state(phaseStep(R"({"length": {"unit": "repetition", "value": 8}})"), 0, athleteSource());
    EXPECT_EQ(state.durationType(), DurationType::Distance);
    EXPECT_EQ(state.durationSeconds(), 300);
}

TEST(PhaseEditorFields, ZoneTargetsOpenOnTheirZone)
{
    PhaseEditorState state(phaseStep(R"({"length": {}, "intensityTarget": {"unit": "heartRateZone", "value": 2.0}})"), 0,
                           athleteSource());
    EXPECT_EQ(state.targetType(), IntensityUnit::HeartRateZone);
    EXPECT_EQ(state.selectedHeartRateZone(), 2);
}

// The field shows minutes but the step stores seconds: 600 / 60 is shown as 10.0, and sending
// multiplies back to 600. If only one direction converted, each unrelated edit would change the
// condition.
TEST(PhaseEditorFields, ATimeConditionShowsMinutesAndIsSentBackInSeconds)
{
    PhaseEditorState state(phaseStep(R"({"type": "repetition", "length": {}, "repeatCondition": {"type": "time", "value": 600},
        "steps": [{"length": {}}]})"), 0, athleteSource());
    EXPECT_EQ(state.repeatValueText(), "10.0");
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    // An unrelated choice is enough, because the whole step is rebuilt from the fields and sent at
    // once. The unit is filled in even though the input had none.
    state.chooseIntensityClass(IntensityClass::Rest);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).repeatCondition->value, 600.0);
    EXPECT_EQ(lastSent(sent).repeatCondition->unit, QStringLiteral("seconds"));
}

TEST(PhaseEditorFields, RepeatTextThatIsNoNumberCountsThree)
{
    PhaseEditorState state(phaseStep(R"({"type": "repetition", "length": {}, "repeatCondition": {"type": "distance", "value": 5000},
        "steps": [{"length": {}}]})"), 0, athleteSource());
    state.setRepeatValueText(QStringLiteral("lots"));
    // Unreadable text counts as 3, and a distance condition is typed in thousands of the stored
    // unit, so 3 becomes 3000.
    EXPECT_EQ(state.buildStep().repeatCondition->value, 3000.0);
    PhaseEditorState plain(phaseStep(R"({"length": {}})"), 0, athleteSource());
    plain.setRepeatValueText(QStringLiteral("7"));
    // The typed 7 is ignored, because a step that is no repetition gets no condition.
    EXPECT_FALSE(plain.buildStep().repeatCondition.has_value());
}

// The editor reports no target type for rpe, yet building the step must still return the original
// target, or a mere rename would delete it. Choosing a type gives up the kept target. With empty
// fields there is then no target at all, until a minimum of 210 is typed and becomes the value
// too.
TEST(PhaseEditorFields, TargetsItCannotShowAreKeptUntilAnotherIsChosen)
{
    PhaseEditorState state(phaseStep(R"({"length": {}, "intensityTarget": {"unit": "rpe", "value": 6}})"), 0, athleteSource());
    EXPECT_EQ(state.targetType(), IntensityUnit::None);
    state.editName(QStringLiteral("renamed"));
    EXPECT_EQ(state.buildStep().intensityTarget->unit, IntensityUnit::Rpe);
    state.chooseTargetType(IntensityUnit::Power);
    EXPECT_FALSE(state.buildStep().intensityTarget.has_value());
    state.setTargetMinText(QStringLiteral("210"));
    EXPECT_EQ(state.buildStep().intensityTarget->value, 210.0);
}

TEST(PhaseEditorDelivery, SwitchingToTimeSendsFiveMinutesAtOnce)
{
    PhaseEditorState state(phaseStep(R"({"length": {"unit": "meter", "value": 1000}})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    // Choosing the current mode again must send nothing, or it would overwrite the length with a
    // default.
    state.chooseDurationType(DurationType::Distance);   // the same: nothing
    EXPECT_EQ(sent.count(), 0);
    state.chooseDurationType(DurationType::Time);
    // The count is checked without running the event loop, so the signal has to come from within
    // the call. The old 1000 metres are not converted; the length restarts at 300 seconds.
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).length.unit, LengthUnit::Second);
    EXPECT_EQ(lastSent(sent).length.value, 300.0);
    EXPECT_EQ(PhaseEditorState::pickerText(state.durationSeconds()), "0:05:00");
}

// The length unit comes from the athlete's settings at the switch: yards for an athlete in miles,
// metres for one in metres.
TEST(PhaseEditorDelivery, DistanceFollowsTheAthletesUnit)
{
    PhaseEditorState miles(phaseStep(R"({"length": {"value": 60}})"), 0, athleteSource(SpeedUnit::Miles));
    miles.chooseDurationType(DurationType::Distance);
    EXPECT_EQ(miles.lengthUnit(), LengthUnit::Yard);
    PhaseEditorState metres(phaseStep(R"({"length": {"value": 60}})"), 0, athleteSource());
    metres.chooseDurationType(DurationType::Distance);
    EXPECT_EQ(metres.lengthUnit(), LengthUnit::Meter);
}

// A typed name passes two delays in a row, its own pause and then the delay before the parent is
// told. Two quick edits must end in a single signal with the last text.
TEST(PhaseEditorDelivery, ANameArrivesAfterItsPauseAndTheParentDelay)
{
    PhaseEditorState state(phaseStep(R"({"name": "a", "length": {}})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    QElapsedTimer clock;
    // Started before the first edit, so the measured time covers both delays. The long wait below
    // is only an upper limit and ends at the first signal.
    clock.start();
    state.editName(QStringLiteral("ab"));
    state.editName(QStringLiteral("abc"));
    ASSERT_TRUE(sent.wait(10000));
    EXPECT_GE(clock.elapsed(), PhaseEditorState::nameDelayMs + PhaseEditorState::parentUpdateDelayMs);
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).name, "abc");
}

TEST(PhaseEditorDelivery, WhileAFieldHasFocusTheStepWaitsForItToLeave)
{
    PhaseEditorState state(phaseStep(R"({"name": "a", "length": {}})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    state.setFieldFocused(PhaseEditorState::TextField::TargetMin, true);
    state.setTargetMinText(QStringLiteral("150"));
    // Settling a typed value turns it into a pending step, but the focused field holds that step
    // back.
    state.typedValueSettled();
    EXPECT_TRUE(state.pendingStep().has_value());
    // A wait that times out returns false. The extra 200 ms go past the normal delay, which shows
    // that focus is what holds the step back.
    EXPECT_FALSE(sent.wait(PhaseEditorState::parentUpdateDelayMs + 200));
    state.setFieldFocused(PhaseEditorState::TextField::TargetMin, false);
    // Leaving the field delivers at once, with no further delay.
    EXPECT_EQ(sent.count(), 1);
    EXPECT_FALSE(state.pendingStep().has_value());
}

// A choice sends immediately while an older step still waits. The new step is built from all
// current fields, so it already holds the typed 90 and the waiting one has to be dropped.
TEST(PhaseEditorDelivery, AnImmediateUpdateReplacesAPendingStep)
{
    PhaseEditorState state(phaseStep(R"({"name": "a", "length": {}})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    state.setDurationText(QStringLiteral("90"));
    state.typedValueSettled();
    ASSERT_TRUE(state.pendingStep().has_value());
    state.chooseIntensityClass(IntensityClass::CoolDown);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).length.value, 90.0);   // the typed length travels with it
    EXPECT_FALSE(state.pendingStep().has_value());
    // Waits past the delay of the dropped step, as a timer left running would send it as a second,
    // outdated update.
    EXPECT_FALSE(sent.wait(PhaseEditorState::parentUpdateDelayMs + 200));
    EXPECT_EQ(sent.count(), 1);
}

// The name is still in its typing pause when flush is called, so flush must collect unfinished
// edits as well as a step already pending, and send before it returns.
TEST(PhaseEditorDelivery, FlushSendsWhatIsWaitingNow)
{
    PhaseEditorState state(phaseStep(R"({"name": "a", "length": {}})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    state.editName(QStringLiteral("typed just now"));
    state.flush();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).name, "typed just now");
}

// Edits still waiting when the editor is destroyed are lost, so an owner that wants them has to
// call flush first.
TEST(PhaseEditorDelivery, ADestroyedEditorSendsNothing)
{
    auto state = std::make_unique<PhaseEditorState>(phaseStep(R"({"name": "a", "length": {}})"), 0, athleteSource());
    int sent = 0;
    // Counts in a local variable that outlives the editor. The connection itself ends with the
    // sender.
    QObject::connect(state.get(), &PhaseEditorState::stepUpdated, [&sent] { ++sent; });
    state->editName(QStringLiteral("b"));
    state.reset();
    // The application object is not destroyed during the test, so this spy never fires and the
    // wait simply runs the event loop for the full time, long enough for both delays to pass.
    QSignalSpy idle(QCoreApplication::instance(), &QObject::destroyed);
    idle.wait(PhaseEditorState::nameDelayMs + PhaseEditorState::parentUpdateDelayMs + 200);
    EXPECT_EQ(sent, 0);
}

// The parent's name is still in its typing pause when two children change. Each update must build
// on the edits before it, not on the step the editor was opened with, or the name or the first
// child would be lost. Child updates wait as well, so flush sends all three edits in one signal.
TEST(PhaseEditorSubPhases, AnUpdateKeepsTheParentsOwnEdits)
{
    PhaseEditorState state(phaseStep(R"({"name": "set", "type": "repetition", "length": {},
        "steps": [{"name": "on", "length": {}}, {"name": "off", "length": {}}]})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    state.editName(QStringLiteral("main set"));
    state.updateSubPhase(0, phaseStep(R"({"name": "hard", "length": {}})"));
    state.updateSubPhase(1, phaseStep(R"({"name": "easy", "length": {}})"));
    state.flush();
    ASSERT_EQ(sent.count(), 1);
    const WorkoutStep step = lastSent(sent);
    EXPECT_EQ(step.name, "main set");
    EXPECT_EQ(step.steps->at(0).name, "hard");
    EXPECT_EQ(step.steps->at(1).name, "easy");
}

TEST(PhaseEditorSubPhases, DeletingTheLastChildMakesAPlainStep)
{
    PhaseEditorState state(phaseStep(R"({"type": "repetition", "length": {}, "repeatCondition": {"value": 4},
        "steps": [{"name": "a", "length": {}}, {"name": "b", "length": {}}]})"), 0, athleteSource());
    QSignalSpy sent(&state, &PhaseEditorState::stepUpdated);
    // Deleting sends at once and moves the later children down, so the second call with index 0
    // removes "b".
    state.deleteSubPhase(0);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(lastSent(sent).type, StepType::Repetition);
    EXPECT_EQ(lastSent(sent).steps->size(), 1u);
    state.deleteSubPhase(0);
    // A repetition without children is not kept. The type, the child list and the repeat condition
    // change together, so that no count of 4 stays on a plain step.
    EXPECT_EQ(lastSent(sent).type, StepType::Step);
    EXPECT_FALSE(lastSent(sent).steps.has_value());
    EXPECT_FALSE(lastSent(sent).repeatCondition.has_value());
}

// For an athlete in metres the picked seconds are stored unchanged. Choosing another target type
// clears the text and puts the picker back to 60, so a pace cannot pass for a heart rate.
TEST(PhaseEditorTargets, PacePickersWriteSecondsAndAChoiceResetsThem)
{
    PhaseEditorState state(phaseStep(R"({"length": {}})"), 0, athleteSource());
    state.chooseTargetType(IntensityUnit::Pace);
    state.pickPaceRange(300, 330);
    EXPECT_EQ(state.buildStep().intensityTarget->minValue, 300.0);
    EXPECT_EQ(state.buildStep().intensityTarget->maxValue, 330.0);
    state.chooseTargetType(IntensityUnit::HeartRate);
    EXPECT_TRUE(state.targetMinText().isEmpty());
    EXPECT_EQ(state.paceMaxSeconds(), 60);
}

TEST(PhaseEditorTargets, AnAthleteInMilesPicksPerMileAndTheTemplateKeepsPerKilometre)
{
    // 8:00 per mile picked, 5:00 per kilometre stored.
    PhaseEditorState picked(phaseStep(R"({"length": {}})"), 0, athleteSource(SpeedUnit::Miles));
    picked.chooseTargetType(IntensityUnit::Pace);
    picked.pickPaceRange(480, 540);
    const IntensityTarget target = *picked.buildStep().intensityTarget;
    // The picked 480 seconds per mile are stored as about 298.26 per kilometre, unrounded, and the
    // minimum also serves as the target's value.
    EXPECT_NEAR(*target.minValue, 480 / 1.60934, 1e-9);
    EXPECT_NEAR(*target.maxValue, 540 / 1.60934, 1e-9);
    EXPECT_NEAR(target.value, 480 / 1.60934, 1e-9);

    // The stored phase opens on the picked paces again.
    PhaseEditorState reopened(picked.buildStep(), 0, athleteSource(SpeedUnit::Miles));
    // Rounding happens only on opening, after converting back. Had 540 been stored as a whole 336
    // instead of about 335.54, it would reopen as 541.
    EXPECT_EQ(reopened.paceMinSeconds(), 480);
    EXPECT_EQ(reopened.paceMaxSeconds(), 540);

    // A pace of 5:00 per kilometre opens at 8:03 per mile, and at 5:00 for an athlete in metres.
    const WorkoutStep perKilometre = phaseStep(
        R"({"length": {}, "intensityTarget": {"unit": "pace", "value": 300, "minValue": 300, "maxValue": 330}})");
    PhaseEditorState miles(perKilometre, 0, athleteSource(SpeedUnit::Miles));
    // 300 * 1.60934 = 482.8 rounds to 483, and 330 * 1.60934 = 531.08 rounds to 531.
    EXPECT_EQ(miles.paceMinSeconds(), 483);
    EXPECT_EQ(miles.paceMaxSeconds(), 531);
    PhaseEditorState metres(perKilometre, 0, athleteSource(SpeedUnit::Meters));
    EXPECT_EQ(metres.paceMinSeconds(), 300);
    EXPECT_EQ(metres.paceMaxSeconds(), 330);
}

// The limits are texts because the builder reads them as typed. The zone is a zero-based index
// into the athlete's zones: 1 picks "Zone 2".
struct BuilderCase {
    const char *name;
    IntensityUnit type;
    const char *min;
    const char *max;
    std::optional<int> zone;
    std::optional<double> value, minValue, maxValue;   // no value: no target
};

class TargetBuilder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(TargetBuilder, FromTheInputs)
{
    const BuilderCase &c = GetParam();
    const AthleteSettings athlete = phaseAthlete();
    // The same index is passed for both zone arguments, so the unit alone decides which zone list
    // is used.
    const auto target = IntensityTargetBuilder::buildTarget(c.type, QString::fromLatin1(c.min), QString::fromLatin1(c.max),
                                                            c.zone, c.zone, &athlete);
    // Must be fatal, because the checks below dereference both sides. A case that expects no
    // target ends right after it.
    ASSERT_EQ(target.has_value(), c.value.has_value());
    if (!target)
        return;
    EXPECT_EQ(target->unit, c.type);
    EXPECT_EQ(target->value, *c.value);
    EXPECT_EQ(target->minValue, c.minValue);
    EXPECT_EQ(target->maxValue, c.maxValue);
}

// With one limit given, that limit is also the value; with both, the minimum is. Blank or
// non-numeric text counts as missing. A minimum above the maximum is kept as typed, 300 and 200,
// whereas pace zone bounds 6.0 and 5.0 are put in ascending order. Zone index 2 lies past the two
// zones and gives no target, and rpe gives none even with both texts filled in.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TargetBuilder,
    ::testing::Values(BuilderCase{"min_only", IntensityUnit::HeartRate, "140", "", {}, 140, 140, std::nullopt},
                      BuilderCase{"max_only", IntensityUnit::HeartRate, "", "160", {}, 160, std::nullopt, 160},
                      BuilderCase{"neither", IntensityUnit::Power, " ", "watts", {}, std::nullopt, std::nullopt, std::nullopt},
                      BuilderCase{"min_above_max", IntensityUnit::Power, "300", "200", {}, 300, 300, 200},
                      BuilderCase{"hr_zone", IntensityUnit::HeartRateZone, "", "", 1, 1, 118, 135},
                      BuilderCase{"hr_zone_missing", IntensityUnit::HeartRateZone, "", "", 2, std::nullopt, std::nullopt, std::nullopt},
                      BuilderCase{"pace_zone_bounds_swapped", IntensityUnit::PaceZone, "", "", 1, 1, 5.0, 6.0},
                      BuilderCase{"rpe", IntensityUnit::Rpe, "5", "7", {}, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavoriz
