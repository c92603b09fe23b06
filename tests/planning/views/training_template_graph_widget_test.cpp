// The template intensity graph as a widget: the empty box, the chosen unit, the axis, zone and
// phase bands, labels, and its look in both themes.
#include "planning/templates/views/training_template_graph_widget.h"

#include "common_components/graph/chart/views/chart_view.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "planning/views/planning_view_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include <qcustomplot.h>

namespace zavoriz {
namespace {

// Turns one JSON object into a step. Both the parsed value and the step are dereferenced without a
// check, so the text passed in must be valid JSON that describes a step.
WorkoutStep viewStep(const char *json)
{
    return *WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)));
}

// A heart rate session with a repetition in the middle. The limits that matter to the axis test
// are the cool down's minimum of 100 and the hard step's maximum of 165; changing either moves the
// expected range.
std::vector<WorkoutStep> intervalSession()
{
    return {viewStep(R"({"name": "Warm up", "intensityClass": "warmUp", "length": {"value": 600},
                "intensityTarget": {"unit": "heartRate", "value": 120, "minValue": 110, "maxValue": 130}})"),
            viewStep(R"({"name": "Intervals", "type": "repetition", "length": {}, "repeatCondition": {"value": 4}, "steps": [
                {"name": "Hard", "length": {"value": 180}, "intensityTarget": {"unit": "heartRate", "value": 160, "minValue": 155, "maxValue": 165}},
                {"name": "Easy", "intensityClass": "rest", "length": {"value": 120}, "intensityTarget": {"unit": "heartRate", "value": 125}}]})"),
            viewStep(R"({"name": "Cool down", "intensityClass": "coolDown", "length": {"value": 300},
                "intensityTarget": {"unit": "heartRateZone", "value": 0, "minValue": 100, "maxValue": 118}})")};
}

// Default settings with fixed zones, so the expected numbers don't hang on the defaults. Each zone
// starts where the one before ends. The pace zones run from slow to fast, so their numbers fall.
// Adding or removing a heart rate zone changes the item count expected when the bands are hidden.
AthleteSettings zonedAthlete()
{
    AthleteSettings a = AthleteSettings::defaultSettings();
    a.heartRateZones = {HeartRateZone{"Zone 1", 100, 118}, HeartRateZone{"Zone 2", 118, 135}, HeartRateZone{"Zone 3", 135, 150},
                        HeartRateZone{"Zone 4", 150, 165}, HeartRateZone{"Zone 5", 165, 185}};
    a.paceZones = {PaceZone{"Easy", 6.5, 5.5}, PaceZone{"Tempo", 5.5, 4.75}, PaceZone{"Fast", 4.75, 4.0}};
    return a;
}

// The plot behind the chart, or null when the graph has no chart, as with an empty structure, or
// when its plot widget is of another type.
QCustomPlot *plotOf(TrainingTemplateGraphWidget &graph)
{
    return graph.chart() ? qobject_cast<QCustomPlot *>(graph.chart()->plotWidget()) : nullptr;
}

// The graphs take the athlete notifier by pointer. As a member of the fixture it outlives the
// graphs that are built on the stack of a test body.
class TemplateGraphWidget : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AthleteSettingsNotifier athlete{zonedAthlete(), StorageEnvironment{}};
};

// Without steps no chart is built at all, so the notice is looked for among the labels of the
// widget itself.
TEST_F(TemplateGraphWidget, AnEmptyStructureShowsOnlyTheNotice)
{
    TrainingTemplateGraphWidget graph({}, 300);
    EXPECT_EQ(graph.chart(), nullptr);
    bool found = false;
    for (QLabel *label : graph.findChildren<QLabel *>())
        found = found || label->text() == "No workout structure defined";
    EXPECT_TRUE(found);
}

TEST_F(TemplateGraphWidget, DrawsTheTargetsWithZoneAndPhaseBands)
{
    TrainingTemplateGraphWidget graph(intervalSession(), 300, &athlete);
    graph.resize(900, 420);
    graph.show();
    EXPECT_EQ(graph.selectedUnit(), GraphUnit::HeartRate);
    ASSERT_NE(graph.chart(), nullptr);
    const auto range = graph.chart()->axisRange(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_TRUE(range);
    // Values from 100 (the first zone reaches lower than 110) to 165: 10 % room either side.
    EXPECT_DOUBLE_EQ(range->first, 93.5);
    // The values span 165 - 100 = 65 and a tenth of that is 6.5, so the axis runs from 100 - 6.5 =
    // 93.5 to 165 + 6.5 = 171.5.
    EXPECT_DOUBLE_EQ(range->second, 171.5);
    EXPECT_EQ(graph.chart()->spec().series.size(), 3u);   // target, min, max
    // The repetition counts with its rounds: 600 + 4 × (180 + 120) + 300 = 2100 seconds, which is
    // 35 minutes.
    EXPECT_EQ(graph.points().back().timeMinutes, 35.0);
    QCustomPlot *plot = plotOf(graph);
    ASSERT_NE(plot, nullptr);
    // Counts the phase bands and other items too, so only the difference after hiding the zones is
    // compared.
    const int withZones = plot->itemCount();
    graph.setShowHeartRateZones(false);
    // The plot is looked up again after the switch, so the check doesn't rely on the earlier
    // pointer still being the plot in use.
    EXPECT_EQ(plotOf(graph)->itemCount(), withZones - 10);   // five bands, five names
}

// A zone's name stands in its band clear of the target line (160 in zone 3): at the
// band's start, or, where the line runs along the start, at its end.
struct ZoneNameCase {
    const char *name;
    // The edges of zone 3. They must lie between 130 and 190, where the neighbouring zones end,
    // and enclose the target of 160.
    int low;
    int high;
};
class TemplateGraphZoneName : public ::testing::TestWithParam<ZoneNameCase> {};

TEST_P(TemplateGraphZoneName, StandsClearOfTheTargetLine)
{
    const ZoneNameCase c = GetParam();
    AthleteSettings a = zonedAthlete();
    // Zones 2 and 4 stretch to meet the edges of zone 3, so the bands stay without gaps in both
    // cases.
    a.heartRateZones = {HeartRateZone{"Zone 1", 100, 130}, HeartRateZone{"Zone 2", 130, c.low},
                        HeartRateZone{"Zone 3", c.low, c.high}, HeartRateZone{"Zone 4", c.high, 190}};
    AthleteSettingsNotifier zoned{a, StorageEnvironment{}};
    TrainingTemplateGraphWidget graph(
        {viewStep(
            R"({"name": "Steady", "length": {"value": 1200}, "intensityTarget": {"unit": "heartRate", "value": 160}})")},
        300, &zoned);
    graph.resize(900, 420);
    graph.show();
    QCustomPlot *plot = plotOf(graph);
    ASSERT_NE(plot, nullptr);
    // Rendering the chart here brings its layout up to date for the new size; the pixel positions
    // read below depend on that.
    graph.chart()->grab();
    QCPItemText *name = nullptr;
    // Bands and names share one item list, so the name is found by its type and its text.
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto *text = qobject_cast<QCPItemText *>(plot->item(i)); text && text->text() == "Zone 3")
            name = text;
    ASSERT_NE(name, nullptr);
    // Pixels grow downwards while the heart rate grows upwards, so the top of the text has the
    // smaller number and the low edge of the band the larger one.
    const double line = plot->yAxis->coordToPixel(160);
    const double top = name->topLeft->pixelPosition().y();
    const double bottom = name->bottomRight->pixelPosition().y();
    // Clear of the line and its 3 pixels of width, and inside its band.
    EXPECT_TRUE(bottom < line - 1.5 || top > line + 1.5) << top << " " << bottom << " line " << line;
    // Half a pixel of tolerance at both edges allows for rounding.
    EXPECT_LE(bottom, plot->yAxis->coordToPixel(c.low) + 0.5);
    EXPECT_GE(top, plot->yAxis->coordToPixel(c.high) - 0.5);
}

// With 150 to 170 the line at 160 leaves ten beats below it for the name. With 158 to 180 only two
// beats remain there, so the name has to move to the other end.
INSTANTIATE_TEST_SUITE_P(TemplateGraphWidget, TemplateGraphZoneName,
                         ::testing::Values(ZoneNameCase{"LineInTheMiddle", 150, 170},
                                           ZoneNameCase{"LineAlongTheStart", 158, 180}),
                         [](const auto &info) { return std::string(info.param.name); });

// A smaller pace number is faster, so the axis has to be reversed for faster to be higher. The
// target of 300 seconds is labelled as minutes and seconds, 300 / 60 = 5:00.
TEST_F(TemplateGraphWidget, PaceRunsFasterUpwardsWithMinuteLabels)
{
    TrainingTemplateGraphWidget graph({viewStep(R"({"name": "Tempo", "length": {"value": 1200}, "intensityTarget": {"unit": "pace", "value": 300}})")},
                                      300, &athlete);
    graph.resize(700, 420);
    graph.show();
    EXPECT_EQ(graph.selectedUnit(), GraphUnit::Pace);
    QCustomPlot *plot = plotOf(graph);
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->yAxis->rangeReversed());
    ASSERT_EQ(graph.chart()->spec().labels.size(), 1u);
    EXPECT_EQ(graph.chart()->spec().labels[0].text, "5:00");
}

TEST_F(TemplateGraphWidget, NewStepsChooseTheirUnitAgain)
{
    TrainingTemplateGraphWidget graph(intervalSession(), 300);
    graph.selectUnit(GraphUnit::Power);   // not offered: falls back to the first offered unit
    EXPECT_EQ(graph.selectedUnit(), GraphUnit::HeartRate);
    // The new step has only a power target, so the heart rate chosen until now is no longer
    // offered and the choice moves to power.
    graph.setSteps({viewStep(R"({"length": {"value": 60}, "intensityTarget": {"unit": "power", "value": 250}})")});
    EXPECT_EQ(graph.selectedUnit(), GraphUnit::Power);
    EXPECT_EQ(graph.offeredUnits(), std::vector<GraphUnit>{GraphUnit::Power});
}

TEST_F(TemplateGraphWidget, Screenshots)
{
    testing::savePlanningScreenshots(
        "graph",
        [this] {
            // Built anew for each theme. The layout makes the graphs children of the host, so
            // deleting the host after the picture deletes them too.
            auto *host = new QWidget;
            auto *layout = new QVBoxLayout(host);
            layout->addWidget(new TrainingTemplateGraphWidget(intervalSession(), 300, &athlete));
            // Mixes a pace zone given without limits, a pace with limits and a step with no
            // target, so the picture covers steps that need the athlete's zones and a gap in the
            // targets.
            layout->addWidget(new TrainingTemplateGraphWidget(
                {viewStep(R"({"name": "Easy", "intensityClass": "warmUp", "length": {"value": 600}, "intensityTarget": {"unit": "paceZone", "value": 0}})"),
                 viewStep(R"({"name": "Tempo", "length": {"value": 1200}, "intensityTarget": {"unit": "pace", "value": 270, "minValue": 265, "maxValue": 280}})"),
                 viewStep(R"({"name": "Jog", "intensityClass": "coolDown", "length": {"value": 300}})")},
                200, &athlete));
            layout->addWidget(new TrainingTemplateGraphWidget({}, 120));
            return host;
        },
        QSize(900, 900));
}

}  // namespace
}  // namespace zavoriz
