// The Garmin workout document (its JSON both ways) and the mapping of templates onto it.
#include "planning/export/garmin/garmin_workout.h"
#include "planning/export/garmin/garmin_workout_model_mapper.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Dereferences the parse result without a check, so the text must be well-formed JSON. The
// malformed documents further down are therefore valid JSON whose keys or types are wrong.
Value jsonOf(const char *text)
{
    return *Value::parseJson(QByteArray(text));
}

// Goes through the template model's own reader instead of setting fields by hand, so a fixture can
// leave out keys and take that reader's defaults. The text must describe a readable step, as the
// result is dereferenced at once.
WorkoutStep garminStepOf(const char *json)
{
    return *WorkoutStep::fromMap(jsonOf(json));
}

// Builds a run unless told otherwise, and the type matters because the sport and the pool fields
// depend on it. The creation date is the current time, so no expectation may compare it.
TrainingSessionTemplate garminTemplateOf(std::vector<WorkoutStep> steps, WorkoutType type = WorkoutType::Run)
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("t");
    t.title = QStringLiteral("Intervals");
    t.workoutType = type;
    t.structure = std::move(steps);
    t.createdDate = QDateTime::currentDateTime();
    return t;
}

// The one segment's steps.
std::vector<GarminWorkoutStep> mappedSteps(const TrainingSessionTemplate &t)
{
    const GarminWorkout w = GarminWorkoutModelMapper::convertTemplateToGarminWorkout(t);
    // A non-fatal check, because gtest's ASSERT macros only work in functions returning void. With
    // no segments the test is marked failed and the next line falls back to an empty list instead
    // of dereferencing nothing.
    EXPECT_TRUE(w.segments && w.segments->size() == 1);
    return w.segments ? w.segments->front().steps : std::vector<GarminWorkoutStep>{};
}

TEST(GarminWorkoutJson, AMinimalWorkoutWritesNameAndSportOnly)
{
    GarminWorkout w;
    w.workoutName = QStringLiteral("Easy");
    w.sport = QStringLiteral("RUNNING");
    w.workoutId = 5;
    // The id set above must not appear in the text, and unset optional fields are left out at this
    // level. The comparison is on the whole string, so key order counts too.
    EXPECT_EQ(w.toJson().toJsonText(), R"({"workoutName":"Easy","sport":"RUNNING"})");
}

TEST(GarminWorkoutJson, ASegmentWritesEveryKeyAndNumbersAsReals)
{
    GarminWorkoutSegment segment;
    segment.sport = QStringLiteral("CYCLING");
    GarminWorkoutStep step;
    step.durationType = QStringLiteral("TIME");
    step.durationValue = 600;
    segment.steps = {step};
    // Unlike the workout, a segment writes its unset estimates and pool fields as null, while the
    // step inside it still leaves unset keys out. Orders stay integers, but the duration set as
    // 600 is written as 600.0. The orders of 1 and the ACTIVE intensity come from the defaults of
    // the types.
    EXPECT_EQ(segment.toJson().toJsonText(),
              R"({"segmentOrder":1,"sport":"CYCLING","estimatedDurationInSecs":null,"estimatedDistanceInMeters":null,)"
              R"("poolLength":null,"poolLengthUnit":null,"steps":[{"type":"WorkoutStep","stepOrder":1,"intensity":"ACTIVE",)"
              R"("durationType":"TIME","durationValue":600.0}]})");
}

TEST(GarminWorkoutJson, ReadingThenWritingDropsTheServiceIds)
{
    // The fixture carries ids at three depths (workout, repeat step and nested step) plus the
    // owner and both dates, so the writer has to drop them throughout the tree.
    const auto w = GarminWorkout::fromJson(jsonOf(R"({"workoutId": 9, "ownerId": 3, "createdDate": "2025-01-01",
        "updatedDate": "2025-01-02", "workoutName": "W", "sport": "RUNNING", "segments": [{"segmentOrder": 1, "sport": "RUNNING",
        "steps": [{"type": "WorkoutRepeatStep", "stepId": 77, "stepOrder": 1, "intensity": "ACTIVE", "repeatValue": 3,
        "steps": [{"type": "WorkoutStep", "stepId": 78, "stepOrder": 2, "intensity": "REST", "durationValue": 60, "strokeType": "FREE"}]}]}]})"));
    ASSERT_TRUE(w.has_value());
    // The ids are read and kept in memory; it is only the writer that leaves them out.
    EXPECT_EQ(w->workoutId, 9);
    EXPECT_EQ(w->segments->at(0).steps[0].stepId, 77);
    EXPECT_EQ(w->toJson().toJsonText(),
              R"({"workoutName":"W","sport":"RUNNING","segments":[{"segmentOrder":1,"sport":"RUNNING","estimatedDurationInSecs":null,)"
              R"("estimatedDistanceInMeters":null,"poolLength":null,"poolLengthUnit":null,"steps":[{"type":"WorkoutRepeatStep",)"
              R"("stepOrder":1,"intensity":"ACTIVE","repeatValue":3.0,"steps":[{"type":"WorkoutStep","stepOrder":2,"intensity":"REST",)"
              R"("durationValue":60.0,"strokeType":"FREE"}]}]}]})");
}

// In order, the cases are a missing workout name, a numeric sport, a text owner id, a segment
// without its order, a step order given as the real 1.0, a step that is no object, and a
// fractional duration in seconds. Each must give no result and also fill in the error text.
TEST(GarminWorkoutJson, MalformedDocumentsFail)
{
    for (const char *json :
         {R"({"sport": "RUNNING"})", R"({"workoutName": "W", "sport": 3})", R"({"workoutName": "W", "sport": "R", "ownerId": "x"})",
          R"({"workoutName": "W", "sport": "R", "segments": [{"sport": "R"}]})",
          R"({"workoutName": "W", "sport": "R", "steps": [{"type": "WorkoutStep", "stepOrder": 1.0, "intensity": "ACTIVE"}]})",
          R"({"workoutName": "W", "sport": "R", "steps": [5]})", R"({"workoutName": "W", "sport": "R", "estimatedDurationInSecs": 1.5})"}) {
        QString error;
        EXPECT_FALSE(GarminWorkout::fromJson(jsonOf(json), &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty());
    }
    // A segment may lack its steps and then reads as an empty list. So the segment case above,
    // which has no steps either, fails for its missing order.
    const auto segment = GarminWorkoutSegment::fromJson(jsonOf(R"({"segmentOrder": 2, "sport": "R"})"));
    ASSERT_TRUE(segment.has_value());
    EXPECT_TRUE(segment->steps.empty());
}

TEST(GarminWorkoutMapping, AnEmptyTemplateGetsOneOpenStep)
{
    const std::vector<GarminWorkoutStep> steps = mappedSteps(garminTemplateOf({}));
    ASSERT_EQ(steps.size(), 1u);
    // The description is a fixed text, not the template's title "Intervals". Both duration and
    // target are OPEN.
    EXPECT_EQ(steps[0].toJson().toJsonText(),
              R"({"type":"WorkoutStep","stepOrder":1,"intensity":"ACTIVE","description":"Training session","durationType":"OPEN","targetType":"OPEN"})");
}

// A repeat takes its number before its children, and the count runs on after them: warm-up 1,
// repeat 2, work 3, rest 4, cool-down 5. Numbering each list from 1 again would break this.
TEST(GarminWorkoutMapping, StepOrdersNumberTheTreeDepthFirst)
{
    const std::vector<GarminWorkoutStep> steps = mappedSteps(garminTemplateOf({
        garminStepOf(R"({"name": "wu", "intensityClass": "warmUp", "length": {"value": 600}})"),
        garminStepOf(R"({"name": "rep", "type": "repetition", "length": {}, "repeatCondition": {"value": 4},
            "steps": [{"name": "work", "length": {"value": 60}}, {"name": "rest", "intensityClass": "rest", "length": {"value": 60}}]})"),
        garminStepOf(R"({"name": "cd", "intensityClass": "coolDown", "length": {"value": 300}})"),
    }));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].stepOrder, 1);
    EXPECT_EQ(steps[0].intensity, "WARMUP");
    EXPECT_EQ(steps[1].stepOrder, 2);
    EXPECT_EQ(steps[1].type, "WorkoutRepeatStep");
    EXPECT_EQ(steps[1].repeatValue, 4.0);
    EXPECT_EQ(steps[1].skipLastRestStep, true);
    // A repeat step is measured by its repeat value, so it must not carry a duration of its own.
    EXPECT_FALSE(steps[1].durationType.has_value());
    EXPECT_EQ(steps[1].steps->at(0).stepOrder, 3);
    EXPECT_EQ(steps[1].steps->at(1).stepOrder, 4);
    EXPECT_EQ(steps[1].steps->at(1).intensity, "REST");
    EXPECT_EQ(steps[2].stepOrder, 5);
    EXPECT_EQ(steps[2].intensity, "COOLDOWN");
}

// With no condition to read, the repeat value is the number of children, here 3, and the repeat
// type is set to match.
TEST(GarminWorkoutMapping, ARepetitionWithoutConditionRepeatsItsChildren)
{
    const auto steps = mappedSteps(garminTemplateOf({garminStepOf(R"({"type": "repetition", "length": {},
        "steps": [{"length": {}}, {"length": {}}, {"length": {}}]})")}));
    EXPECT_EQ(steps[0].repeatType, "REPEAT_UNTIL_STEPS_CMPLT");
    EXPECT_EQ(steps[0].repeatValue, 3.0);
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores. The expected text runs to the end of the step and so includes its closing brace.
struct GarminTargetCase {
    const char *name;
    const char *step;
    const char *expected;   // the step's JSON from "targetType" on
};

class GarminTargets : public ::testing::TestWithParam<GarminTargetCase> {};

TEST_P(GarminTargets, MapOntoTheFiveTargetKeys)
{
    const auto steps = mappedSteps(garminTemplateOf({garminStepOf(GetParam().step)}));
    const QByteArray json = steps.at(0).toJson().toJsonText();
    // Cutting at this key keeps the duration keys before it out of the comparison, while an
    // unexpected key after it still fails. A missing key stops the test and prints the whole step.
    const qsizetype at = json.indexOf("\"targetType\"");
    ASSERT_GE(at, 0) << json.constData();
    EXPECT_EQ(json.mid(at), QByteArray(GetParam().expected));
}

// Heart rate zones move up by one and stay within 1 to 5: 2 gives 3, -1 gives 1, 9 gives 5. Pace
// in seconds per kilometre becomes metres per second, 1000 / 250 = 4.0. The slower 400 gives 2.5,
// so a pace range swaps its ends to keep the low speed first. A threshold percentage sends its
// value and drops its range. A cadence target suppresses the power target beside it, yet is itself
// written as OPEN, as is rpe.
INSTANTIATE_TEST_SUITE_P(
    Targets, GarminTargets,
    ::testing::Values(
        GarminTargetCase{"none", R"({"length": {"value": 60}})", R"("targetType":"OPEN"})"},
        GarminTargetCase{"hr_zone_2", R"({"length": {}, "intensityTarget": {"unit": "heartRateZone", "value": 2}})",
                         R"("targetType":"HEART_RATE","targetValue":3.0})"},
        GarminTargetCase{"hr_zone_negative", R"({"length": {}, "intensityTarget": {"unit": "heartRateZone", "value": -1}})",
                         R"("targetType":"HEART_RATE","targetValue":1.0})"},
        GarminTargetCase{"hr_zone_9", R"({"length": {}, "intensityTarget": {"unit": "heartRateZone", "value": 9}})",
                         R"("targetType":"HEART_RATE","targetValue":5.0})"},
        GarminTargetCase{"threshold_percent", R"({"length": {}, "intensityTarget": {"unit": "percentOfThresholdHr", "value": 85, "minValue": 80, "maxValue": 90}})",
                         R"("targetType":"HEART_RATE","targetValue":85.0,"targetValueType":"PERCENT"})"},
        GarminTargetCase{"pace_as_speed", R"({"length": {}, "intensityTarget": {"unit": "pace", "value": 250}})",
                         R"("targetType":"PACE","targetValue":4.0})"},
        GarminTargetCase{"pace_range_slower_low", R"({"length": {}, "intensityTarget": {"unit": "pace", "value": 250, "minValue": 250, "maxValue": 400}})",
                         R"("targetType":"PACE","targetValueLow":2.5,"targetValueHigh":4.0})"},
        GarminTargetCase{"pace_zone", R"({"length": {}, "intensityTarget": {"unit": "paceZone", "value": 0}})",
                         R"("targetType":"PACE","targetValue":1.0})"},
        GarminTargetCase{"power_range", R"({"length": {}, "intensityTarget": {"unit": "power", "value": 200, "minValue": 200, "maxValue": 250}})",
                         R"("targetType":"POWER","targetValueLow":200.0,"targetValueHigh":250.0})"},
        GarminTargetCase{"cadence_drops_power", R"({"length": {}, "cadenceTarget": {"minValue": 80}, "intensityTarget": {"unit": "power", "value": 200}})",
                         R"("targetType":"OPEN"})"},
        GarminTargetCase{"rpe", R"({"length": {}, "intensityTarget": {"unit": "rpe", "value": 6}})", R"("targetType":"OPEN"})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GarminWorkoutMapping, DistancesInMetresAndTheSwimPool)
{
    // The planned time is in hours, so 1.5 becomes 5400 seconds, and the length of 2 kilometres
    // becomes 2000 metres.
    TrainingSessionTemplate swim = garminTemplateOf({garminStepOf(R"({"length": {"unit": "kilometer", "value": 2}})")}, WorkoutType::Swim);
    swim.totalTimePlanned = 1.5;
    swim.description = QStringLiteral("pool");
    const GarminWorkout w = GarminWorkoutModelMapper::convertTemplateToGarminWorkout(swim);
    EXPECT_EQ(w.sport, "LAP_SWIMMING");
    EXPECT_EQ(w.poolLength, 25.0);
    EXPECT_EQ(w.poolLengthUnit, QStringLiteral("METER"));
    // The pool length is written on the segment as well as on the workout, so both have to be kept
    // in step.
    EXPECT_EQ(w.segments->at(0).poolLength, 25.0);
    EXPECT_EQ(w.estimatedDurationInSecs, 5400);
    EXPECT_EQ(w.workoutProvider, QStringLiteral("Zavoriz"));
    EXPECT_EQ(w.isSessionTransitionEnabled, false);
    const GarminWorkoutStep &step = w.segments->at(0).steps[0];
    EXPECT_EQ(step.durationType, QStringLiteral("DISTANCE"));
    EXPECT_EQ(step.durationValue, 2000.0);
    EXPECT_EQ(step.durationValueType, QStringLiteral("METER"));
    // The same conversion for the default run leaves the pool length unset.
    EXPECT_FALSE(GarminWorkoutModelMapper::convertTemplateToGarminWorkout(garminTemplateOf({})).poolLength.has_value());
}

// Several workout types share one sport, so the mapping cannot be turned back into the type: a
// walk goes out as RUNNING and a mountain bike ride as CYCLING.
TEST(GarminWorkoutMapping, SportsOfTheWorkoutTypes)
{
    EXPECT_EQ(GarminWorkoutModelMapper::sportOf(WorkoutType::Mtb), "CYCLING");
    EXPECT_EQ(GarminWorkoutModelMapper::sportOf(WorkoutType::Walk), "RUNNING");
    EXPECT_EQ(GarminWorkoutModelMapper::sportOf(WorkoutType::Rowing), "CARDIO_TRAINING");
    EXPECT_EQ(GarminWorkoutModelMapper::sportOf(WorkoutType::Strength), "STRENGTH_TRAINING");
    EXPECT_EQ(GarminWorkoutModelMapper::sportOf(WorkoutType::Other), "GENERIC");
}

}  // namespace
}  // namespace zavoriz
