/*
 * Checks the chart descriptions built from a running session, with no widget shown: the axes,
 * series, bands, labels, legends and tooltip texts that a spec holds. All tests but the trackball
 * one start from SpecFixture, which prepares chart data from a synthetic session. They change its
 * inputs and then build a spec for the single chart, one chart of the column or the compact chart.
 * A spec reflects the inputs at the time of the call, so a changed input needs a new spec. The
 * last test passes a controller and the session's points to the samples graph instead.
 */
#include "common_components/theme/color_rules.h"
#include "training/components/graph/samples_graph_controller.h"
#include "training/components/graph/session_chart_specs.h"

#include "session_charts_fixture.h"

#include <gtest/gtest.h>

using namespace zavoriz;
using namespace zavoriz::testing_charts;

namespace {

// The inputs point to this object's own data and athlete, so the fixture must outlive its use, and
// a copy would still point to the original. A test may change the athlete after construction, and
// the next spec built sees the change.
struct SpecFixture {
    SessionChartData data;
    AthleteSettings athlete = AthleteSettings::defaultSettings();
    SessionChartInputs inputs;

    SpecFixture()
    {
        const TrainingSession session = runningSession();
        data = prepareSessionChartData(session);
        inputs.data = &data;
        inputs.availableVariables = data.availableVariables;
        inputs.lapStarts = sessionLapStarts(session);
        // One colour for each of the three laps that runningSession makes by default, in lap
        // order.
        inputs.lapColors = {Qt::red, Qt::green, Qt::blue};
        inputs.primary = QColor(0xFF3B82F6u);
        inputs.athlete = &athlete;
    }
};

// Gives a pointer into the spec's own series, or null when none has the name. It holds only while
// that spec lives unchanged, so look the series up again after assigning a new spec.
const ChartSeries *seriesNamed(const ChartSpec &spec, const QString &name)
{
    for (const auto &s : spec.series)
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace

TEST(SessionChartSpecs, RightAxisFollowsAnySideEntryAndSeriesUseIt)
{
    SpecFixture f;
    // The session has five variables; hiding these three leaves hr and speed, hence two series
    // below.
    f.inputs.hiddenVariables = {"pace", "distance", "altitude"};
    ChartSpec spec = sessionSingleChartSpec(f.inputs);
    EXPECT_EQ(spec.axis(kSecondaryYAxis), nullptr);
    ASSERT_EQ(spec.series.size(), 2u);

    f.inputs.axisSides = {{"speed", YAxisSide::Right}, {"hr", YAxisSide::Left}};
    spec = sessionSingleChartSpec(f.inputs);
    ASSERT_NE(spec.axis(kSecondaryYAxis), nullptr);
    EXPECT_EQ(seriesNamed(spec, "speed")->yAxis, kSecondaryYAxis);
    EXPECT_EQ(seriesNamed(spec, "hr")->yAxis, kPrimaryYAxis);
    // The right axis keeps its values 30 pixels in from both ends; the left one none.
    EXPECT_EQ(spec.axis(kSecondaryYAxis)->plotOffset, 30);
    EXPECT_EQ(spec.axis(kPrimaryYAxis)->plotOffset, 0);

    // A zone entry or a hidden variable on the right still brings the right axis.
    f.inputs.axisSides = {{"hr_zones", YAxisSide::Right}};
    EXPECT_NE(sessionSingleChartSpec(f.inputs).axis(kSecondaryYAxis), nullptr);
    // Altitude is still hidden from the start of the test, so the axis appears although no series
    // is drawn for it.
    f.inputs.axisSides = {{"altitude", YAxisSide::Right}};
    spec = sessionSingleChartSpec(f.inputs);
    EXPECT_NE(spec.axis(kSecondaryYAxis), nullptr);
    EXPECT_EQ(seriesNamed(spec, "altitude"), nullptr);
}

// The single chart lists its lines below the plot and each chart of the column its line beside
// it, each in the line's colour; the compact chart lists none. The lines grow in: 100 ms, the
// compact chart's 200 ms.
TEST(SessionChartSpecs, LegendsAndGrowth)
{
    SpecFixture f;
    f.inputs.hiddenVariables = {"pace", "altitude"};
    const ChartSpec single = sessionSingleChartSpec(f.inputs);
    EXPECT_EQ(single.legend, ChartLegendPosition::Bottom);
    QStringList names;
    for (const ChartSeries &series : single.series) {
        names << series.name;
        EXPECT_TRUE(series.inLegend);
        EXPECT_EQ(series.animationMs, 100);
        // The second argument is true for the single chart and false for a chart of the column,
        // because a variable such as distance may have a different colour in each.
        EXPECT_EQ(series.color, sessionSeriesColor(series.name, true)) << series.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"hr", "speed", "distance"}));
    EXPECT_EQ(seriesNamed(single, "distance")->color, QColor(0xFF2196F3u));

    const ChartSpec hr = sessionVariableChartSpec(f.inputs, "hr");
    EXPECT_EQ(hr.legend, ChartLegendPosition::Right);
    ASSERT_EQ(hr.series.size(), 1u);
    EXPECT_EQ(hr.series[0].color, sessionSeriesColor("hr", false));
    EXPECT_EQ(hr.series[0].animationMs, 100);
    EXPECT_EQ(sessionSeriesColor("distance", false), getTrainingVariableColor("distance"));

    const ChartSpec mini = sessionMiniChartSpec(f.data.points, {"hr"}, {});
    EXPECT_EQ(mini.legend, ChartLegendPosition::None);
    EXPECT_EQ(mini.series.at(0).animationMs, 200);
}

TEST(SessionChartSpecs, LapLinesLabelsSelectionAndZoneBands)
{
    SpecFixture f;
    // The start lies 10 minutes into the session and the end 5 minutes, so the selection runs from
    // right to left.
    f.inputs.selectionStart = f.data.firstMs() + 600000;
    f.inputs.selectionEnd = f.data.firstMs() + 300000; // still dragging backwards
    f.inputs.showHrZones = true;
    f.inputs.axisSides = {{"hr", YAxisSide::Right}};
    // The default zones are five. This one goes past them to show which colour a further zone
    // gets.
    f.athlete.heartRateZones.push_back({.name = "Zone 6", .lowerBound = 200, .upperBound = 210});
    const ChartSpec spec = sessionSingleChartSpec(f.inputs);

    ASSERT_EQ(spec.labels.size(), 3u);
    EXPECT_EQ(spec.labels[2].text, "Lap 3");
    EXPECT_EQ(spec.labels[2].background, QColor(Qt::blue));
    std::vector<const ChartBand *> laps, zones;
    const ChartBand *selection = nullptr;
    // Sorts the bands by shape: on the time axis one of no width is a lap line and a wider one is
    // the selection, while a band on another axis is a zone. The selection must therefore have two
    // different ends, or it would be counted as a lap line.
    for (const ChartBand &b : spec.bands) {
        if (b.axis == kPrimaryXAxis && b.from == b.to)
            laps.push_back(&b);
        else if (b.axis == kPrimaryXAxis)
            selection = &b;
        else
            zones.push_back(&b);
    }
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(laps[0]->from, double(f.data.firstMs())); // also at the first lap's start
    EXPECT_EQ(laps[1]->borderWidth, 2);
    EXPECT_NEAR(laps[1]->border.alphaF(), 0.5, 0.01);
    ASSERT_NE(selection, nullptr);
    EXPECT_GT(selection->from, selection->to); // in the order held
    EXPECT_EQ(selection->borderWidth, 1);
    // The bands stay on the left axis although hr is on the right; the sixth zone is grey.
    ASSERT_EQ(zones.size(), f.athlete.heartRateZones.size());
    EXPECT_EQ(zones[0]->axis, kPrimaryYAxis);
    EXPECT_EQ(zones[0]->label, f.athlete.heartRateZones[0].name);
    // An alpha of 51 out of 255 is an opacity of 20 %.
    EXPECT_EQ(zones.back()->color, QColor(0x9E, 0x9E, 0x9E, 51));
}

TEST(SessionChartSpecs, TheColumnOfChartsInvertsPaceAndGivesEachChartItsOwnZones)
{
    SpecFixture f;
    f.inputs.showHrZones = true;
    f.inputs.showPaceZones = true;
    EXPECT_EQ(sessionPaceAxisMaximum(&f.athlete), 21); // the default pace zones end at 0.1
    EXPECT_EQ(sessionPaceAxisMaximum(nullptr), 20);

    const ChartSpec pace = sessionVariableChartSpec(f.inputs, "pace");
    const ChartAxis *y = pace.axis(kPrimaryYAxis);
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->inverted);
    EXPECT_EQ(y->minimum, 0);
    EXPECT_EQ(y->maximum, 21);
    // The axis holds minutes per kilometre as a plain number, and the formatter turns it into
    // minutes and seconds.
    EXPECT_EQ(y->labelFormatter(6), "6:00");
    EXPECT_EQ(pace.series.at(0).opacity, 1.0);
    // Each chart of the column keeps its line 20 pixels in from both ends of the time axis.
    EXPECT_EQ(pace.axis(kPrimaryXAxis)->plotOffset, 20);
    EXPECT_EQ(sessionSingleChartSpec(f.inputs).axis(kPrimaryXAxis)->plotOffset, 0);
    // Lap lines and the selection lie on the time axis, so counting only the bands on the left
    // axis leaves the zones.
    const auto zoneBands = [](const ChartSpec &spec) {
        return std::count_if(spec.bands.begin(), spec.bands.end(), [](const ChartBand &b) { return b.axis == kPrimaryYAxis; });
    };
    EXPECT_EQ(zoneBands(pace), qsizetype(f.athlete.paceZones.size()));
    EXPECT_EQ(zoneBands(sessionVariableChartSpec(f.inputs, "hr")), qsizetype(f.athlete.heartRateZones.size()));
    // Both zone switches are on, yet speed has no zones of its own and gets no bands.
    EXPECT_EQ(zoneBands(sessionVariableChartSpec(f.inputs, "speed")), 0);
    EXPECT_FALSE(sessionVariableChartSpec(f.inputs, "speed").axis(kPrimaryYAxis)->inverted);
    EXPECT_EQ(sessionVariableChartKey("hr"), "multi_graph_hr");
}

TEST(SessionChartSpecs, TrackballRowsReadTheirValueByKey)
{
    SessionChartData data;
    // The lap index counts from zero: 2 takes the third colour and reads as "Lap 3".
    SessionChartPoint a{.timestamp = 1000, .values = {}, .lapIndex = 2};
    // NaN stands for a missing value, so hr, which is not set afterwards, reads "N/A" while
    // speed's 12.34 is shown with one decimal.
    a.values.fill(std::nan(""));
    a.values[size_t(SessionVariable::Speed)] = 12.34;
    data.points = {a};
    const TrackballLabel label =
        sessionTrackballLabel(data, {Qt::red, Qt::green, Qt::blue}, {"hr", "speed"}, 1000, false, true);
    ASSERT_EQ(label.rows.size(), 3u);
    EXPECT_EQ(label.rows[0].name, "Lap 3");
    EXPECT_EQ(label.rows[0].iconColor, QColor(Qt::blue));
    EXPECT_EQ(label.rows[1].value, "N/A");
    EXPECT_EQ(label.rows[2].value, "12.3");
    // The header counts from the first point, not from the epoch: 1000 - 1000 is 0 ms.
    EXPECT_TRUE(label.header.startsWith("00:00:00"));

    // With no lap colours and the last two arguments swapped, the label has no lap row and the
    // values carry their units.
    const TrackballLabel compact = sessionTrackballLabel(data, {}, {"speed", "other"}, 1000, true, false);
    ASSERT_EQ(compact.rows.size(), 2u);
    EXPECT_EQ(compact.rows[0].value, "12.3 km/h");
    EXPECT_EQ(compact.rows[1].value, "N/A "); // no unit: the text ends with the blank
    // A time no point stands on has no lap row.
    EXPECT_EQ(sessionTrackballLabel(data, {}, {"hr"}, 1500, false, true).rows.size(), 1u);
}

TEST(SessionChartSpecs, CompactChartHasARightAxisOnlyForAVisibleVariableOnTheRight)
{
    SpecFixture f;
    const auto points = f.data.pointsBetween(f.data.firstMs(), f.data.firstMs() + 60000);
    EXPECT_EQ(sessionMiniChartSpec(points, {"hr", "speed"}, {}).axis("rightAxis"), nullptr);
    const ChartSpec spec = sessionMiniChartSpec(points, {"hr", "speed"}, {{"speed", YAxisSide::Right}});
    ASSERT_NE(spec.axis("rightAxis"), nullptr);
    // The series keep the order of the variables passed in, so index 1 is speed.
    EXPECT_EQ(spec.series[1].yAxis, "rightAxis");
    EXPECT_FALSE(spec.axis(kPrimaryXAxis)->visible);
}

TEST(SamplesGraph, ControllerAxisTitlesAndTooltipValues)
{
    SpecFixture f;
    const auto points = f.data.pointsBetween(f.data.firstMs(), f.data.lastMs());
    TrainingSessionSamplesGraphController state;
    // The side is set before the variables are initialised, because initialising must not reset a
    // side that was already chosen.
    state.setVariableAxisSide("speed", YAxisSide::Right);
    state.initializeVariables(samplesAvailableVariables(points));
    // Power and cadence are left out because the session has no samples for them.
    EXPECT_EQ(state.availableVariables(), (QStringList{"hr", "speed", "pace", "distance", "altitude"}));
    EXPECT_EQ(axisSideOf(state.axisSides(), "speed"), YAxisSide::Right); // kept
    ChartSpec spec = samplesGraphSpec(points, state);
    EXPECT_EQ(spec.axis(kPrimaryYAxis)->title, "Heart Rate (bpm)");
    EXPECT_EQ(spec.axis(kSecondaryYAxis)->title, "Speed (km/h)");
    // The right axis keeps its values 30 pixels in from both ends, as on the session's chart.
    EXPECT_EQ(spec.axis(kSecondaryYAxis)->plotOffset, 30);
    EXPECT_EQ(spec.axis(kPrimaryYAxis)->plotOffset, 0);
    EXPECT_EQ(spec.legend, ChartLegendPosition::Bottom); // the series' names under the chart

    // The tooltip: the time into the range on its first line, the clock time on the second.
    TrackballInfo info;
    // 65000 ms after the first point is 65 seconds, or 1 minute and 5 seconds, which gives
    // "00:01:05".
    info.x = double(points.front().timestamp + 65000);
    info.points.push_back(TrackballPoint{0, 1, info.x, 150});
    const TrackballLabel label = spec.trackball.labelBuilder(info);
    EXPECT_EQ(label.header, "00:01:05");
    EXPECT_EQ(label.subheader,
              QDateTime::fromMSecsSinceEpoch(qint64(info.x)).toString(QStringLiteral("HH:mm:ss")));

    // This controller lets every variable be hidden, unlike the session's, which keeps the last
    // visible one. The axes then fall back to general titles.
    for (const QString &v : state.availableVariables())
        state.toggleVariable(v);
    spec = samplesGraphSpec(points, state);
    EXPECT_TRUE(spec.series.empty());
    EXPECT_EQ(spec.axis(kPrimaryYAxis)->title, "Left Axis");
    EXPECT_EQ(spec.axis(kSecondaryYAxis)->title, "Right Axis");

    // The fraction of a minute becomes seconds: 0.5 x 60 is 30 and 0.25 x 60 is 15.
    EXPECT_EQ(samplesTooltipValue("pace", 5.5), "5:30/km");
    EXPECT_EQ(samplesTooltipValue("pace", 4.25), "4:15/km");
    // Heart rate is rounded to a whole number, distance goes from metres to kilometres, and an
    // unknown key gets one decimal and no unit.
    EXPECT_EQ(samplesTooltipValue("hr", 150.5), "151 bpm");
    EXPECT_EQ(samplesTooltipValue("distance", 2500), "2.50 km");
    EXPECT_EQ(samplesTooltipValue("other", 2), "2.0");
}
