// What the template graph draws: units, points, conversions, axis, labels, legend, tooltip.
#include "planning/templates/template_graph_data.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Builds a step from JSON. A parse error is reported and an empty step returned, so the test runs
// on instead of crashing.
WorkoutStep graphStep(const char *json)
{
    QString error;
    auto s = WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)), &error);
    EXPECT_TRUE(s.has_value()) << error.toStdString();
    return s.value_or(WorkoutStep{});
}

std::vector<double> timesOf(const std::vector<TemplateChartPoint> &points)
{
    std::vector<double> times;
    for (const auto &p : points)
        times.push_back(p.timeMinutes);
    return times;
}

TEST(TemplateGraphUnits, PowerAloneIsOfferedAndPreferred)
{
    const std::vector<WorkoutStep> steps{graphStep(R"({"length": {}, "intensityTarget": {"unit": "power", "value": 200}})"),
                                         graphStep(R"({"length": {}})")};
    // The step without a target adds no unit of its own, so heart rate is not offered next to
    // power.
    EXPECT_EQ(offeredGraphUnits(steps), std::vector<GraphUnit>{GraphUnit::Power});
    EXPECT_EQ(preferredGraphUnit(steps), GraphUnit::Power);
}

TEST(TemplateGraphUnits, WithoutTopLevelTargetsOnlyHeartRate)
{
    // A target inside a repetition neither offers nor chooses a unit.
    const std::vector<WorkoutStep> steps{graphStep(R"({"type": "repetition", "length": {},
        "steps": [{"length": {}, "intensityTarget": {"unit": "pace", "value": 300}}]})")};
    // Heart rate is the fallback when no top-level step has a target, so the list of offered units
    // is not empty here.
    EXPECT_EQ(offeredGraphUnits(steps), std::vector<GraphUnit>{GraphUnit::HeartRate});
    EXPECT_EQ(preferredGraphUnit(steps), GraphUnit::HeartRate);
    const auto points = buildTemplateChartPoints(steps, GraphUnit::Pace, nullptr);
    ASSERT_FALSE(points.empty());
    // Pace targets are held in seconds and drawn in minutes: 300 / 60 = 5.0.
    EXPECT_EQ(points[0].intensity, 5.0);   // still drawn when its unit is selected
}

// The steps stand in the reverse of the expected order, so the result must come from sorting and
// not from the order of the input. Related units fold into one kind: paceZone counts as pace and
// percentOfThresholdHr as heart rate.
TEST(TemplateGraphUnits, AllKindsSortedByKeyHeartRateWinsThePreference)
{
    const std::vector<WorkoutStep> steps{graphStep(R"({"length": {}, "intensityTarget": {"unit": "rpe", "value": 5}})"),
                                         graphStep(R"({"length": {}, "intensityTarget": {"unit": "paceZone", "value": 1}})"),
                                         graphStep(R"({"length": {}, "intensityTarget": {"unit": "power", "value": 1}})"),
                                         graphStep(R"({"length": {}, "intensityTarget": {"unit": "percentOfThresholdHr", "value": 1}})")};
    EXPECT_EQ(offeredGraphUnits(steps),
              (std::vector<GraphUnit>{GraphUnit::HeartRate, GraphUnit::Pace, GraphUnit::Power, GraphUnit::Rpe}));
    EXPECT_EQ(preferredGraphUnit(steps), GraphUnit::HeartRate);
}

TEST(TemplateGraphPoints, TenMinutesGiveAPointEveryHalfMinute)
{
    const auto points = buildTemplateChartPoints({graphStep(R"({"length": {"unit": "second", "value": 600}})")},
                                                 GraphUnit::HeartRate, nullptr);
    std::vector<double> expected;
    // 600 seconds are 10 minutes, or 20 half-minute gaps. Both ends get a point, which makes 21.
    for (int i = 0; i <= 20; ++i)
        expected.push_back(0.5 * i);
    EXPECT_EQ(timesOf(points), expected);
}

TEST(TemplateGraphPoints, ShortDistanceAndRepetitionSteps)
{
    const auto points = buildTemplateChartPoints({graphStep(R"({"length": {"unit": "second", "value": 30}})"),
                                                  graphStep(R"({"length": {"unit": "kilometer", "value": 5}})"),
                                                  graphStep(R"({"length": {"unit": "repetition", "value": 3}})")},
                                                 GraphUnit::HeartRate, nullptr);
    const std::vector<double> times = timesOf(points);
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_EQ(times[1], 0.5);         // 30 s: a point at the start and one at the end
    // The times run on from step to step, so the last point shows the sum of all three lengths
    // even though two of them are not given as a time.
    EXPECT_EQ(times.back(), 6.5);     // 0.5 + 5 (a distance) + 1 (repetitions)
}

TEST(TemplateGraphPoints, OnlyStepCountRepetitionsMultiply)
{
    const char *children = R"("steps": [{"name": "a", "length": {"value": 60}}, {"name": "b", "length": {"value": 60}}])";
    // The condition text brings its own trailing comma, so that an empty string still leaves valid
    // JSON.
    auto totalTime = [&](const char *condition) {
        const QByteArray json = QByteArray(R"({"type": "repetition", "length": {}, )") + condition + children + "}";
        return buildTemplateChartPoints({graphStep(json.constData())}, GraphUnit::HeartRate, nullptr).back().timeMinutes;
    };
    // One round is 60 + 60 seconds, or 2 minutes; three rounds make 6.
    EXPECT_EQ(totalTime(R"("repeatCondition": {"type": "stepCount", "value": 3}, )"), 6.0);
    EXPECT_EQ(totalTime(""), 2.0);
    // A time condition does not multiply: its 600 is not read as a count, and the children are
    // drawn for a single round.
    EXPECT_EQ(totalTime(R"("repeatCondition": {"type": "time", "value": 600}, )"), 2.0);
}

TEST(TemplateGraphPoints, EmptyRepetitionsKeepTheTimeAndHugeTreesStopAtTheLimit)
{
    const auto points = buildTemplateChartPoints(
        {graphStep(R"({"length": {"value": 60}})"), graphStep(R"({"type": "repetition", "length": {}, "steps": []})"),
         graphStep(R"({"type": "repetition", "length": {}, "repeatCondition": {"value": 0}, "steps": [{"length": {"value": 60}}]})"),
         graphStep(R"({"length": {"value": 60}})")},
        GraphUnit::HeartRate, nullptr);
    // The repetition without children and the one with zero rounds add neither points nor time.
    // The two 60-second steps therefore meet at minute 1, which appears twice: as the end of the
    // first and the start of the second.
    EXPECT_EQ(timesOf(points), (std::vector<double>{0, 0.5, 1, 1, 1.5, 2}));
    // With 1e12 rounds of an hour each, building every point would exhaust memory, so the builder
    // has to stop while it is still expanding the rounds.
    const auto huge = buildTemplateChartPoints({graphStep(R"({"type": "repetition", "length": {},
        "repeatCondition": {"value": 1e12}, "steps": [{"length": {"value": 3600}}]})")},
                                               GraphUnit::HeartRate, nullptr);
    EXPECT_EQ(huge.size(), 20000u);
}

// One row of the conversion table: a target number with its unit, the unit selected in the graph,
// and the expected result.
struct ConversionCase {
    // Becomes the suffix of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char *name;
    double x;
    IntensityUnit unit;
    GraphUnit selected;
    SpeedUnit speed;
    // Empty when the number cannot be shown in the selected unit.
    std::optional<double> expected;
};

class TargetConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TargetConversion, InTheSelectedUnit)
{
    AthleteSettings athlete;
    // Only the speed unit varies; zones and thresholds stay at their defaults, which the expected
    // numbers rely on.
    athlete.speedUnit = GetParam().speed;
    const auto v = convertTargetNumber(GetParam().x, GetParam().unit, GetParam().selected, &athlete);
    // Stops the test when just one side has a value, so the branch below can read the expected
    // value without checking it.
    ASSERT_EQ(v.has_value(), GetParam().expected.has_value());
    if (v)
        EXPECT_NEAR(*v, *GetParam().expected, 1e-9);
}

// The threshold row gives 148 because 80 percent of 185 is 148. Zone 4.7 drops its fraction and
// counts as 4, giving 175; rounding up would give the 190 of zone 5. Index 0 and indexes past the
// last fixed rate give no value. Paces are worked out per kilometre first and multiplied by
// 1.60934 for miles, so 300 seconds become 5.0 and then about 8.05 minutes. Rpe gives no value
// even in its own unit.
INSTANTIATE_TEST_SUITE_P(
    Units, TargetConversion,
    ::testing::Values(
        ConversionCase{"hr", 150, IntensityUnit::HeartRate, GraphUnit::HeartRate, SpeedUnit::Meters, 150},
        ConversionCase{"threshold_80", 80, IntensityUnit::PercentOfThresholdHr, GraphUnit::HeartRate,
                       SpeedUnit::Meters, 148},
        // A zone target holds the zone's index among the athlete's zones (0 for the first); the
        // fixed heart rates lie inside the default zones of the same index.
        ConversionCase{"hr_zone_0", 0, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       std::nullopt},
        ConversionCase{"hr_zone_1", 1, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       120},
        ConversionCase{"hr_zone_2", 2, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       140},
        ConversionCase{"hr_zone_3", 3, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       160},
        ConversionCase{"hr_zone_4_fraction", 4.7, IntensityUnit::HeartRateZone, GraphUnit::HeartRate,
                       SpeedUnit::Meters, 175},
        ConversionCase{"hr_zone_5", 5, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       190},
        ConversionCase{"hr_zone_6", 6, IntensityUnit::HeartRateZone, GraphUnit::HeartRate, SpeedUnit::Meters,
                       std::nullopt},
        ConversionCase{"pace_km", 300, IntensityUnit::Pace, GraphUnit::Pace, SpeedUnit::Meters, 5.0},
        ConversionCase{"pace_mi", 300, IntensityUnit::Pace, GraphUnit::Pace, SpeedUnit::Miles, 5.0 * 1.60934},
        ConversionCase{"pace_zone_fallback_0", 0, IntensityUnit::PaceZone, GraphUnit::Pace, SpeedUnit::Meters,
                       std::nullopt},
        ConversionCase{"pace_zone_fallback_1", 1, IntensityUnit::PaceZone, GraphUnit::Pace, SpeedUnit::Meters,
                       6.0},
        ConversionCase{"pace_zone_fallback_5_mi", 5, IntensityUnit::PaceZone, GraphUnit::Pace,
                       SpeedUnit::Miles, 3.0 * 1.60934},
        ConversionCase{"power_in_hr", 200, IntensityUnit::Power, GraphUnit::HeartRate, SpeedUnit::Meters,
                       std::nullopt},
        ConversionCase{"rpe", 5, IntensityUnit::Rpe, GraphUnit::Rpe, SpeedUnit::Meters, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TemplateGraphPoints, ZoneBoundsAreDrawnAsHeld)
{
    AthleteSettings athlete;
    // The bounds are in minutes and run from slow to fast, so the larger number comes first in
    // each zone.
    athlete.paceZones = {PaceZone{"Z1", 6.0, 5.0}, PaceZone{"Z2", 5.5, 4.5}};
    const auto hr = buildTemplateChartPoints(
        {graphStep(R"({"length": {}, "intensityTarget": {"unit": "heartRateZone", "value": 1, "minValue": 118, "maxValue": 135}})")},
        GraphUnit::HeartRate, &athlete);
    // The middle value is the fixed rate for index 1 and not the mean of the given bounds, which
    // would be 126.5.
    EXPECT_EQ(hr[0].intensity, 120.0); // inside the second zone's bounds
    EXPECT_EQ(hr[0].intensityMin, 118.0);
    EXPECT_EQ(hr[0].intensityMax, 135.0);
    const auto pace = buildTemplateChartPoints(
        {graphStep(R"({"length": {}, "intensityTarget": {"unit": "paceZone", "value": 1, "minValue": 4.5, "maxValue": 5.5}})")},
        GraphUnit::Pace, &athlete);
    // With zones set, the mean of 5.5 and 4.5 is used; the fallback for index 1 would have been
    // 6.0.
    EXPECT_EQ(pace[0].intensity, 5.0);   // the middle of the athlete's second zone
    // Bounds of a pace zone are already minutes, so they are not divided by 60 as a plain pace
    // target is.
    EXPECT_EQ(pace[0].intensityMin, 4.5);
}

TEST(TemplateGraphAxis, ReachesDownToTheFirstZoneWithTenPercentRoom)
{
    AthleteSettings athlete;
    athlete.heartRateZones = {HeartRateZone{"Z1", 100, 130}};
    const auto points = buildTemplateChartPoints(
        {graphStep(R"({"length": {}, "intensityTarget": {"unit": "heartRate", "value": 140}})"),
         graphStep(R"({"length": {}, "intensityTarget": {"unit": "heartRate", "value": 160}})")},
        GraphUnit::HeartRate, &athlete);
    // The lowest value is 140, but the first zone starts at 100, so the axis spans 100 to 160. Ten
    // percent of 60 is 6, added at both ends: 94 to 166.
    const auto range = intensityAxisRange(points, GraphUnit::HeartRate, &athlete);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->minimum, 94);
    EXPECT_DOUBLE_EQ(range->maximum, 166);
}

TEST(TemplateGraphAxis, EqualValuesGetRoomOfOneAndNoValuesNoRange)
{
    auto rangeOf = [](double v) {
        TemplateChartPoint p;
        p.intensity = v;
        // Reading the result directly is fine here, since a point with an intensity gives a range.
        return *intensityAxisRange({p}, GraphUnit::Power, nullptr);
    };
    // Equal values have a span of zero, and ten percent of that would leave an axis without
    // height. One unit on each side is used instead.
    EXPECT_DOUBLE_EQ(rangeOf(200).minimum, 199);
    EXPECT_DOUBLE_EQ(rangeOf(200).maximum, 201);
    // 0.5 - 1 would be negative, so the lower end is held at 0.
    EXPECT_DOUBLE_EQ(rangeOf(0.5).minimum, 0);
    // A point without an intensity does not count as a value, so there is nothing to build a range
    // from.
    EXPECT_FALSE(intensityAxisRange({TemplateChartPoint{}}, GraphUnit::Rpe, nullptr).has_value());
}

TEST(TemplateGraphLabels, PaceLabelsInMinutesAndSecondsForEveryOtherGroup)
{
    const std::vector<WorkoutStep> steps{
        graphStep(R"({"name": "a", "length": {"value": 120}, "intensityTarget": {"unit": "pace", "value": 300}})"),
        graphStep(R"({"name": "b", "length": {"value": 120}, "intensityTarget": {"unit": "pace", "value": 360}})"),
        graphStep(R"({"name": "c", "length": {"value": 120}, "intensityTarget": {"unit": "pace", "value": 330}})")};
    const auto labels = templateValueLabels(buildTemplateChartPoints(steps, GraphUnit::Pace, nullptr), GraphUnit::Pace);
    // Three groups give two labels: the first and third are labelled, and "b" with its 6:00 is
    // passed over to keep the labels apart.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "5:00");
    // The label sits in the middle of its group, which runs from 0 to 2 minutes.
    EXPECT_DOUBLE_EQ(labels[0].timeMinutes, 1.0);
    EXPECT_EQ(labels[1].text, "5:30");
    AthleteSettings miles;
    miles.speedUnit = SpeedUnit::Miles;
    const auto mi = templateValueLabels(buildTemplateChartPoints({steps[0]}, GraphUnit::Pace, &miles), GraphUnit::Pace);
    // 5.0 * 1.60934 is about 8.047 minutes. The fraction is 2.8 seconds, rounded to 3.
    EXPECT_EQ(mi.at(0).text, "8:03");
}

// Points are grouped by step and not by round, so both rounds of "on" form one group. "off" is the
// second group and gets no label under the every-other rule.
TEST(TemplateGraphLabels, RepeatedStepsShareOneLabelMidway)
{
    const auto points = buildTemplateChartPoints({graphStep(R"({"type": "repetition", "length": {}, "repeatCondition": {"value": 2},
        "steps": [{"name": "on", "length": {"value": 60}, "intensityTarget": {"unit": "power", "value": 300}},
                  {"name": "off", "length": {"value": 60}, "intensityTarget": {"unit": "power", "value": 150}}]})")},
                                                 GraphUnit::Power, nullptr);
    const auto labels = templateValueLabels(points, GraphUnit::Power);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "300");
    // "on" covers minutes 0 to 1 and 2 to 3, so the label is centred between its first and last
    // point, even though "off" is drawn at that time.
    EXPECT_DOUBLE_EQ(labels[0].timeMinutes, 1.5);   // between 0 and 3
}

TEST(TemplateGraphLegend, EachNameOnceDepthFirst)
{
    // The nested "wu" repeats a name already listed, and the last child has no name; neither may
    // add an entry.
    const auto entries = templateLegendEntries({graphStep(R"({"name": "wu", "intensityClass": "warmUp", "length": {}})"),
                                                graphStep(R"({"name": "set", "type": "repetition", "length": {},
        "steps": [{"name": "on", "length": {}}, {"name": "wu", "length": {}}, {"length": {}}]})"),
                                                graphStep(R"({"name": "cd", "intensityClass": "coolDown", "length": {}})")});
    QStringList names;
    for (const auto &e : entries)
        names.append(e.name);
    // A repetition is listed before its children, and they come before the next top-level step.
    EXPECT_EQ(names, (QStringList{"wu", "set", "on", "cd"}));
    // The first step with a name sets the class, so the later "wu" without one does not replace
    // it.
    EXPECT_EQ(entries[0].intensityClass, IntensityClass::WarmUp);
}

TEST(TemplateGraphTooltip, TimeStepAndValues)
{
    const auto points = buildTemplateChartPoints({graphStep(R"({"name": "a", "length": {"value": 3600}})"),
                                                  graphStep(R"({"name": "b", "length": {"value": 600}})")},
                                                 GraphUnit::Pace, nullptr);
    // Step "a" ends at minute 60, so 61.5 falls 90 seconds into "b". From one hour on the time
    // gains an hours field, and the pace value 5.5 is written as 5:30.
    EXPECT_EQ(templateTooltipLines(points, 61.5, {{"Target Pace (min/km)", 5.5}}, GraphUnit::Pace),
              (QStringList{"Time: 1:01:30", "Step: b", "Target Pace (min/km): 5:30"}));
    // Under an hour the time has minutes and seconds only, and with no values passed there is no
    // line after the step.
    EXPECT_EQ(templateTooltipLines(points, 2.0, {}, GraphUnit::Pace), (QStringList{"Time: 02:00", "Step: a"}));
}

TEST(TemplateGraphBands, ClassesAlongTimeMerged)
{
    const auto bands = templatePhaseBands(buildTemplateChartPoints(
        {graphStep(R"({"intensityClass": "warmUp", "length": {"value": 120}})"),
         graphStep(R"({"intensityClass": "active", "length": {"value": 60}})")},
        GraphUnit::HeartRate, nullptr));
    // Each step yields several points, but neighbours of the same class join into one band,
    // leaving one per class.
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].intensityClass, IntensityClass::WarmUp);
    EXPECT_EQ(bands[0].toMinutes, 2.0);
    // Bands use time since the start of the workout: 120 seconds end at minute 2, and the next 60
    // at minute 3.
    EXPECT_EQ(bands[1].toMinutes, 3.0);
}

}  // namespace
}  // namespace zavoriz
