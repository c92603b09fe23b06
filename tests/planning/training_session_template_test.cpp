// The workout template's map form: defaults, the two enum rules, old and snake-case keys, the
// keys written, failures anywhere in the step tree, copyWith and equality.
#include "planning/templates/training_session_template.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Feeds JSON text through Value::parseJson and TrainingSessionTemplate::fromMap, then checks the
// fields read, the map or JSON written back, or the refusal. The two helpers report a failed parse
// or read as a non-fatal test failure and carry on with an empty value or a default template.
// Tests of refused input call fromMap directly, because there a missing result is the expected
// outcome.
Value parseJsonText(const char *json)
{
    QString error;
    std::optional<Value> v = Value::parseJson(QByteArray(json), &error);
    EXPECT_TRUE(v.has_value()) << error.toStdString();
    return v.value_or(Value());
}

// Only for input that must be accepted. The error text goes into the failure message, and the
// default template returned after a failure lets the test run on to its own checks.
TrainingSessionTemplate readTemplate(const char *json)
{
    QString error;
    auto t = TrainingSessionTemplate::fromMap(parseJsonText(json), &error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return t.value_or(TrainingSessionTemplate{});
}

TEST(TrainingSessionTemplateMap, OnlyCreatedDateReadsWithDefaults)
{
    // createdDate is the one key a template cannot do without; every other key may be absent and
    // takes the default checked below.
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1700000000000})");
    EXPECT_EQ(t.id, "");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.workoutType, WorkoutType::Other);
    EXPECT_TRUE(t.structure.empty());
    EXPECT_EQ(t.structureDisplayUnit, "meter");
    EXPECT_TRUE(t.tagIds.isEmpty());
    EXPECT_FALSE(t.modifiedDate.has_value());
    EXPECT_EQ(t.createdDate.toMSecsSinceEpoch(), 1700000000000);
}

TEST(TrainingSessionTemplateMap, WritesKeysInOrderNullsAndNoGarminIdWhenUnset)
{
    TrainingSessionTemplate t = readTemplate(R"({"createdDate": 5, "title": "Easy", "workoutType": "run"})");
    // The text is compared as a whole, so key order counts. Unset optional values are written as
    // null, but garminWorkoutId is left out altogether until it is set, and then comes last.
    EXPECT_EQ(t.toJson(),
              R"({"id":"","title":"Easy","description":null,"workoutType":"run","totalTimePlanned":null,)"
              R"("distancePlanned":null,"tssPlanned":null,"ifPlanned":null,"caloriesPlanned":null,"energyPlanned":null,)"
              R"("elevationGainPlanned":null,"structure":[],"structureDisplayUnit":"meter","tagIds":[],"createdDate":5,)"
              R"("modifiedDate":null})");
    t.garminWorkoutId = QStringLiteral("991");
    EXPECT_TRUE(t.toJson().endsWith(R"("modifiedDate":null,"garminWorkoutId":"991"})"));
}

TEST(TrainingSessionTemplateMap, WorkoutTypeIsExactWhileStepEnumsIgnoreCase)
{
    // The capital in "Run" is enough to miss the workout type and fall back to Other, while
    // "WARMUP" and "KiloMeter" still find their step enums. Text that matches no name is not an
    // error: it takes that enum's default.
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "workoutType": "Run", "structure": [
        {"intensityClass": "WARMUP", "type": "Repetition", "length": {"unit": "KiloMeter", "value": 2},
         "intensityTarget": {"unit": "watts", "value": 3}, "steps": []},
        {"intensityClass": 3, "type": null, "length": {"unit": "furlong"}}]})");
    EXPECT_EQ(t.workoutType, WorkoutType::Other);
    // Stops the test here if the steps were not read, since the lines below index into the list.
    ASSERT_EQ(t.structure.size(), 2u);
    EXPECT_EQ(t.structure[0].intensityClass, IntensityClass::WarmUp);
    EXPECT_EQ(t.structure[0].type, StepType::Repetition);
    EXPECT_EQ(t.structure[0].length.unit, LengthUnit::Kilometer);
    // "watts" is not a known unit name, so the target falls back to PercentOfThresholdHr and is
    // kept rather than dropped.
    EXPECT_EQ(t.structure[0].intensityTarget->unit, IntensityUnit::PercentOfThresholdHr);
    EXPECT_EQ(t.structure[1].intensityClass, IntensityClass::Active);   // a number matches no name
    EXPECT_EQ(t.structure[1].type, StepType::Step);
    EXPECT_EQ(t.structure[1].length.unit, LengthUnit::Second);
    // A length needs no value: when it is missing it reads as 0.0. The length object itself is
    // required, as the step_without_length case shows.
    EXPECT_EQ(t.structure[1].length.value, 0.0);
    // The exact spelling with its inner capital must match, so the workout type cannot be
    // lowercased before the lookup.
    EXPECT_EQ(readTemplate(R"({"createdDate": 1, "workoutType": "xcSki"})").workoutType, WorkoutType::XcSki);
}

TEST(TrainingSessionTemplateMap, OldTagsKeyAndSnakeCaseKeysAreWrittenBackInTheirNewForm)
{
    // Mixes older spellings: "tags" for tagIds and snake_case step keys. Reading accepts them,
    // writing uses only the new names, so a template is converted the next time it is stored.
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "tags": ["t1"], "structure": [
        {"name": "x", "length": {"unit": "second", "value": 60}, "type": "repetition",
         "intensity_target": {"unit": "heartRate", "value": 140}, "cadence_target": {"minValue": 80},
         "open_duration": false, "repeat_condition": {"type": "time"}, "steps": []}]})");
    EXPECT_EQ(t.tagIds, QStringList{"t1"});
    const Value map = t.toMap();
    EXPECT_FALSE(map.contains("tags"));
    EXPECT_EQ(map["tagIds"], Value::list({"t1"}));
    const Value &step = map["structure"].at(0);
    // The order is that of the writer, not of the input. intensityClass appears although the input
    // has none, because its default is written out.
    EXPECT_EQ(step.asMap().keys(),
              (std::vector<QString>{"intensityClass", "name", "length", "type", "intensityTarget", "cadenceTarget",
                                    "openDuration", "steps", "repeatCondition"}));
    // An openDuration of false is still written; only an unset one is left out. The writer must
    // test for presence, not for truth.
    EXPECT_EQ(step["openDuration"], Value(false));
    EXPECT_EQ(step["cadenceTarget"]["unit"], Value("rpm"));
    EXPECT_EQ(step["repeatCondition"]["value"], Value(1.0));   // a condition without value repeats once
    // The missing value is filled in with 1.0, but a missing unit has no default and its key stays
    // out.
    EXPECT_FALSE(step["repeatCondition"].contains("unit"));
}

TEST(TrainingSessionTemplateMap, CamelCaseKeyWinsOverSnakeCase)
{
    // Both spellings are present with different targets, so the result shows which was read: power
    // comes from the camelCase key, pace from the snake_case one.
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "structure": [{"length": {},
        "intensityTarget": {"unit": "power", "value": 200}, "intensity_target": {"unit": "pace", "value": 300},
        "openDuration": true}]})");
    EXPECT_EQ(t.structure[0].intensityTarget->unit, IntensityUnit::Power);
    EXPECT_EQ(t.structure[0].openDuration, true);
}

TEST(TrainingSessionTemplateMap, RichTemplateSurvivesARoundTrip)
{
    // The comparison is byte for byte, so this text must already be in written form: keys in the
    // writer's order, reals with a decimal point (40000.0, not 40000), and unset step fields
    // absent rather than null.
    const char *json = R"({"id":"t","title":"Intervals","description":"hard","workoutType":"bike","totalTimePlanned":1.5,)"
                       R"("distancePlanned":40000.0,"tssPlanned":90.0,"ifPlanned":0.85,"caloriesPlanned":900.0,"energyPlanned":1000.0,)"
                       R"("elevationGainPlanned":300.0,"structure":[{"intensityClass":"warmUp","name":"wu","length":{"unit":"second","value":600.0},)"
                       R"("type":"step","intensityTarget":{"unit":"heartRateZone","value":1.0,"minValue":118.0,"maxValue":135.0}},)"
                       R"({"intensityClass":"active","name":"rep","length":{"unit":"repetition","value":1.0},"type":"repetition",)"
                       R"("steps":[{"intensityClass":"active","name":"on","length":{"unit":"kilometer","value":1.5},"type":"step",)"
                       R"("cadenceTarget":{"unit":"rpm","minValue":90.0,"maxValue":100.0}},{"intensityClass":"rest","name":"off",)"
                       R"("length":{"unit":"second","value":60.0},"type":"step"}],"repeatCondition":{"type":"stepCount","value":4.0,"unit":"repetitions"}}],)"
                       R"("structureDisplayUnit":"kilometer","tagIds":["a","b"],"createdDate":1700000000123,"modifiedDate":1700000009999,)"
                       R"("garminWorkoutId":"12"})";
    const TrainingSessionTemplate t = readTemplate(json);
    EXPECT_EQ(t.toJson(), QByteArray(json));
    EXPECT_TRUE(t.structure[1].isRepeatBlock());
}

TEST(TrainingSessionTemplateMap, IntegerNumbersReadAsReals)
{
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "totalTimePlanned": 2,
        "structure": [{"length": {"unit": "second", "value": 600}}]})");
    EXPECT_EQ(t.totalTimePlanned, 2.0);
    // The 600 in the input has no decimal point, yet the map holds a Double. Code that reads the
    // map can rely on one number type for lengths.
    EXPECT_EQ(t.toMap()["structure"].at(0)["length"]["value"].type(), Value::Type::Double);
}

// One input that fromMap must refuse. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct BadTemplateCase {
    const char *name;
    const char *json;
};

class TemplateReadFailure : public ::testing::TestWithParam<BadTemplateCase> {};

TEST_P(TemplateReadFailure, FailsWithAMessage)
{
    QString error;
    // Each text is valid JSON, which parseJsonText checks, so the refusal comes from fromMap and
    // not from the parser.
    EXPECT_FALSE(TrainingSessionTemplate::fromMap(parseJsonText(GetParam().json), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// A value of the wrong JSON type fails the whole template, where an unknown enum word only takes a
// default. The date out of range is one millisecond past 100 million days (8,640,000,000,000,000
// ms) from the epoch. The last case puts its error in the second sub-step of a repetition, so
// errors must be passed up from nested steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateReadFailure,
    ::testing::Values(
        BadTemplateCase{"no_created_date", R"({"title": "x"})"},
        BadTemplateCase{"null_created_date", R"({"createdDate": null})"},
        BadTemplateCase{"real_created_date", R"({"createdDate": 1.5})"},
        BadTemplateCase{"text_created_date", R"({"createdDate": "2024-01-01"})"},
        BadTemplateCase{"created_date_out_of_range", R"({"createdDate": 8640000000000001})"},
        BadTemplateCase{"not_an_object", R"([1])"},
        BadTemplateCase{"numeric_id", R"({"createdDate": 1, "id": 7})"},
        BadTemplateCase{"numeric_garmin_id", R"({"createdDate": 1, "garminWorkoutId": 7})"},
        BadTemplateCase{"text_planned_total", R"({"createdDate": 1, "tssPlanned": "90"})"},
        BadTemplateCase{"structure_object", R"({"createdDate": 1, "structure": {}})"},
        BadTemplateCase{"structure_with_number", R"({"createdDate": 1, "structure": [3]})"},
        BadTemplateCase{"step_without_length", R"({"createdDate": 1, "structure": [{"name": "x"}]})"},
        BadTemplateCase{"length_not_object", R"({"createdDate": 1, "structure": [{"length": 60}]})"},
        BadTemplateCase{"length_value_text", R"({"createdDate": 1, "structure": [{"length": {"value": "60"}}]})"},
        BadTemplateCase{"target_not_object", R"({"createdDate": 1, "structure": [{"length": {}, "intensity_target": "z2"}]})"},
        BadTemplateCase{"cadence_unit_number", R"({"createdDate": 1, "structure": [{"length": {}, "cadenceTarget": {"unit": 1}}]})"},
        BadTemplateCase{"open_duration_text", R"({"createdDate": 1, "structure": [{"length": {}, "openDuration": "yes"}]})"},
        BadTemplateCase{"tag_ids_with_number", R"({"createdDate": 1, "tagIds": ["a", 2]})"},
        BadTemplateCase{"old_tags_not_array", R"({"createdDate": 1, "tags": "a"})"},
        BadTemplateCase{"bad_nested_step", R"({"createdDate": 1, "structure": [{"length": {}, "type": "repetition",
            "steps": [{"length": {}}, {"length": {}, "repeatCondition": {"unit": 3}}]}]})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrainingSessionTemplateMap, RefusesStepsNestedBeyondTheDepthLimit)
{
    // Wraps one plain step in the given number of repetitions, so the tree is levels + 1 steps
    // deep: nest(1) is a repetition holding one step.
    auto nest = [](int levels) {
        QByteArray json = R"({"createdDate": 1, "structure": [)";
        for (int i = 0; i < levels; ++i)
            json += R"({"length": {}, "type": "repetition", "steps": [)";
        json += R"({"length": {}})";
        // Closes the steps array and the object of each repetition opened above; the final "]}"
        // closes the structure and the template.
        for (int i = 0; i < levels; ++i)
            json += "]}";
        return json + "]}";
    };
    // maxDepth - 1 repetitions plus the innermost step make exactly maxDepth levels, the deepest
    // tree accepted. One more repetition tips it over, so the pair pins the limit from both sides.
    EXPECT_TRUE(TrainingSessionTemplate::fromMap(*Value::parseJson(nest(WorkoutStep::maxDepth - 1))).has_value());
    EXPECT_FALSE(TrainingSessionTemplate::fromMap(*Value::parseJson(nest(WorkoutStep::maxDepth))).has_value());
}

TEST(TrainingSessionTemplateMap, CopyWithSetsButNeverClears)
{
    TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "modifiedDate": 2, "garminWorkoutId": "9"})");
    // An empty set of changes means keep everything. An unset field cannot also mean clear, so
    // modifiedDate and garminWorkoutId survive.
    const TrainingSessionTemplate same = t.copyWith({});
    EXPECT_EQ(same.modifiedDate->toMSecsSinceEpoch(), 2);
    EXPECT_EQ(same.garminWorkoutId, QStringLiteral("9"));
    // Designated initialisers must follow the declaration order of the fields, so reordering the
    // change struct breaks this call.
    const TrainingSessionTemplate changed =
        t.copyWith({.id = QStringLiteral("n"), .tagIds = QStringList{"x"}, .garminWorkoutId = QStringLiteral("10")});
    EXPECT_EQ(changed.id, "n");
    EXPECT_EQ(changed.tagIds, QStringList{"x"});
    EXPECT_EQ(changed.garminWorkoutId, QStringLiteral("10"));
    EXPECT_EQ(changed.modifiedDate->toMSecsSinceEpoch(), 2);
}

TEST(TrainingSessionTemplateMap, EqualityAndHashLookOnlyAtIdTitleAndType)
{
    TrainingSessionTemplate a = readTemplate(R"({"createdDate": 1, "id": "x", "title": "T", "workoutType": "run"})");
    // Same id, title and type as the first, but another date and an extra step. The two still
    // compare equal, so == cannot tell whether a template's content changed; the round-trip test
    // compares the JSON for that reason.
    TrainingSessionTemplate b = readTemplate(R"({"createdDate": 2, "id": "x", "title": "T", "workoutType": "run",
        "structure": [{"length": {}}]})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.workoutType = WorkoutType::Walk;
    EXPECT_NE(a, b);
}

TEST(TrainingSessionTemplateMap, TextFormsForLogs)
{
    const TrainingSessionTemplate t = readTemplate(R"({"createdDate": 1, "id": "i", "title": "T", "workoutType": "run",
        "structure": [{"name": "s", "length": {"unit": "second", "value": 60}, "intensityTarget": {"unit": "power", "value": 200}}]})");
    // The template text gives just the number of steps, while a step's own text spells out each
    // field, with null for unset ones, defaults by name and whole numbers as 60.0.
    EXPECT_EQ(t.toString(), "TrainingSessionTemplate(id: i, title: T, workoutType: WorkoutType.run, structure: 1 steps)");
    EXPECT_EQ(t.structure[0].toString(),
              "WorkoutStep(intensityClass: IntensityClass.active, name: s, length: Length(unit: LengthUnit.second, value: 60.0), "
              "type: StepType.step, intensityTarget: IntensityTarget(unit: IntensityUnit.power, value: 200.0, minValue: null, "
              "maxValue: null), cadenceTarget: null, openDuration: null, steps: null, repeatCondition: null)");
}

}  // namespace
}  // namespace zavoriz
