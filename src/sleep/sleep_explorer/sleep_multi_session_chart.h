#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

namespace zavoriz {

// The chart description of the workbench's comparison graph, made from the provider's state at
// every change: the series as the provider gives them, the x axis of the mode, the y axes of
// the selected variables and their sides, and the trackball text. Plain data, so it is built
// and checked without widgets.

// The low and high end of the value axes over every point of the series: 10% of the span added
// on both sides, the low end kept at 0 when the values are not negative; 0 to 100 without any
// value.
std::pair<double, double> sleepGraphValueRange(const std::vector<SleepGraphSeries> &series);

// "Deep", "Light", "REM", "Awake" for 1 to 4 (truncated), "Unknown" for anything else.
QString sleepGraphPhaseName(double value);

// The variable's axis title: "Hr", "Hrv", "Breathing", "Hypnogram".
QString sleepGraphVariableTitle(const QString &variable);

// gridColor: the theme's divider colour (drawn at 20%).
ChartSpec sleepMultiSessionChartSpec(const SleepMultiSessionGraphProvider &provider, const QColor &gridColor);

// The trackball's text for the points found at one x position of a chart of these series: the time (and,
// from the start, the clock time of the first series' sample in brackets), then
// "<series>:" and the value per point (a phase name for hypnogram series).
TrackballLabel sleepGraphTrackballLabel(SleepXAxisDisplayMode mode, const std::vector<SleepGraphSeries> &series,
                                        const TrackballInfo &info);

}  // namespace zavoriz
