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

WorkoutStep viewStep(const char *json)
{
    return *WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)));
}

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

AthleteSettings zonedAthlete()
{
    AthleteSettings a = AthleteSettings::defaultSettings();
    a.heartRateZones = {HeartRateZone{"Zone 1", 100, 118}, HeartRateZone{"Zone 2", 118, 135}, HeartRateZone{"Zone 3", 135, 150},
                        HeartRateZone{"Zone 4", 150, 165}, HeartRateZone{"Zone 5", 165, 185}};
    a.paceZones = {PaceZone{"Easy", 6.5, 5.5}, PaceZone{"Tempo", 5.5, 4.75}, PaceZone{"Fast", 4.75, 4.0}};
    return a;
}

QCustomPlot *plotOf(TrainingTemplateGraphWidget &graph)
{
    return graph.chart() ? qobject_cast<QCustomPlot *>(graph.chart()->plotWidget()) : nullptr;
}

class TemplateGraphWidget : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AthleteSettingsNotifier athlete{zonedAthlete(), StorageEnvironment{}};
};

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
    EXPECT_DOUBLE_EQ(range->second, 171.5);
    EXPECT_EQ(graph.chart()->spec().series.size(), 3u);   // target, min, max
    EXPECT_EQ(graph.points().back().timeMinutes, 35.0);
    QCustomPlot *plot = plotOf(graph);
    ASSERT_NE(plot, nullptr);
    const int withZones = plot->itemCount();
    graph.setShowHeartRateZones(false);
    EXPECT_EQ(plotOf(graph)->itemCount(), withZones - 10);   // five bands, five names
}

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
    graph.setSteps({viewStep(R"({"length": {"value": 60}, "intensityTarget": {"unit": "power", "value": 250}})")});
    EXPECT_EQ(graph.selectedUnit(), GraphUnit::Power);
    EXPECT_EQ(graph.offeredUnits(), std::vector<GraphUnit>{GraphUnit::Power});
}

TEST_F(TemplateGraphWidget, Screenshots)
{
    testing::savePlanningScreenshots(
        "graph",
        [this] {
            auto *host = new QWidget;
            auto *layout = new QVBoxLayout(host);
            layout->addWidget(new TrainingTemplateGraphWidget(intervalSession(), 300, &athlete));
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
