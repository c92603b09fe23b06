#pragma once

#include "common_components/graph/chart/chart_spec.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace zavoriz {

// The computations behind the chart kit: ticks of date-time axes, duration labels, stacking,
// splines and trend lines. Pure functions of their arguments (date ticks read the local time
// zone); any thread.

// Tick positions (ms since the epoch) from `fromMs` to `toMs`, both included when they fall on
// a tick. Ticks stand on local calendar boundaries: whole minutes, hours, local midnights,
// first days of months, first days of years; steps are calendar steps (a day is a calendar
// day across a daylight-saving change; steps of whole weeks stand on Mondays). `interval` is
// the step in units of `type`; 0 (or Auto) picks a step that gives at most `maxTicks` ticks.
// Never more than 1000 ticks.
std::vector<double> dateTicks(double fromMs, double toMs, DateIntervalType type, double interval,
                              int maxTicks);

// The unit Auto picks for a span: seconds below 2 minutes, minutes below 2 hours, hours below
// 3 days, days below 4 months, months below 4 years, years above.
DateIntervalType autoDateIntervalType(double spanMs);

// A duration in seconds as a label: "H:MM:SS" from an hour on, "M:SS" below ("-" in front when
// negative; fractions dropped): 3723 gives "1:02:03", 75 gives "1:15".
QString formatDurationLabel(double seconds);

// Stacking of series that share x values (matched exactly). For each series and point the
// bottom and top of its segment. Positive values pile up from 0, negative values down from 0,
// each series on the series before it; a point without a value (NaN) gets NaN for both and
// adds nothing. With `percent`, each value is first divided by the sum of the absolute values
// of all series at its x, times 100; where that sum is 0 every segment is 0 high.
struct StackedSegments {
    std::vector<std::vector<double>> bottom;   // [series][point]
    std::vector<std::vector<double>> top;
};
StackedSegments stackSeries(const std::vector<const ChartPoints *> &series, bool percent);

// The polyline of a natural cubic spline through the points with a value, in x order, with
// `samplesPerSegment` points per interval. Points without a value split the curve: each run
// gets its own spline, and a NaN point stands between runs (so a line drawn from the result
// breaks there). Runs of one or two points come back as they are.
std::vector<QPointF> splinePolyline(const std::vector<QPointF> &points, int samplesPerSegment = 12);

// Least-squares line through the points with a value; nullopt below 2 points or when every x
// is equal. Gives the line's ends at the smallest and largest x.
std::optional<std::pair<QPointF, QPointF>> linearTrend(const std::vector<QPointF> &points);

// Moving average over `period` consecutive points with a value: one point per full window,
// at the x of the window's last point.
std::vector<QPointF> movingAverage(const std::vector<QPointF> &points, int period);

// The smallest distance between two distinct x values (the slot of a column); `fallback` when
// fewer than two distinct values exist.
double smallestXStep(const ChartPoints &points, double fallback);

}  // namespace zavoriz
