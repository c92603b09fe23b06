#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "core/graph_axis_side.h"
#include "settings/athlete_settings/athlete_settings.h"
#include "training/components/graph/session_chart_points.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace zavoriz {

// The side of each variable key ("hr", ...) and zone key ("hr_zones", "pace_zones",
// "power_zones"); a key without an entry is on the left.
using SessionAxisSides = std::map<QString, YAxisSide>;
YAxisSide axisSideOf(const SessionAxisSides &sides, const QString &key);

// The band colours of heart-rate and pace zones by zone number (1 to 5).
const std::map<int, QColor> &sessionHrZoneColors();
const std::map<int, QColor> &sessionPaceZoneColors();

// The colour of a variable's line: its training variable colour, except "distance" in the single
// chart, which is blue (the single chart also draws "pace" at 80% opacity).
QColor sessionSeriesColor(const QString &variable, bool singleChart);

// The chart keys of the trackball synchronisation: one chart per variable is
// "multi_graph_<variable>", the compact chart of a range "<graphId>_mini".
QString sessionVariableChartKey(const QString &variable);

// What every chart of one session's page is drawn from.
struct SessionChartInputs {
    const SessionChartData *data = nullptr;
    QStringList availableVariables; // in the fixed order
    QStringList hiddenVariables;
    SessionAxisSides axisSides;
    std::vector<qint64> lapStarts;  // by lap index
    std::vector<QColor> lapColors;  // by lap index
    std::optional<qint64> selectionStart;
    std::optional<qint64> selectionEnd;
    QColor primary;                 // the theme's primary colour (the selection band)
    bool showHrZones = false;
    bool showPaceZones = false;
    const AthleteSettings *athlete = nullptr;

    QStringList visibleVariables() const;
    qint64 sessionStartMs() const { return data ? data->firstMs() : 0; }
};

// The lap starts of a session in lap order.
std::vector<qint64> sessionLapStarts(const TrainingSession &session);

// The x-axis layers: a 2-pixel line at each lap start in the lap's colour (alpha 0.5), then the
// selected range in the primary colour (fill at 0.2, a 1-pixel border), in the order it is held.
std::vector<ChartBand> sessionLapAndSelectionBands(const SessionChartInputs &inputs);
// "Lap 1", "Lap 2", ... at each lap start, white on the lap's colour.
std::vector<ChartLabel> sessionLapLabels(const SessionChartInputs &inputs);
// The zone bands of the primary y axis: heart-rate zones (opacity 0.2) while shown, then pace
// zones (0.3); zones without a colour are grey at 0.2.
std::vector<ChartBand> sessionZoneBands(const SessionChartInputs &inputs, bool hr, bool pace,
                                        const QString &axis = QString::fromLatin1(kPrimaryYAxis));

// The trackball label at time `x`: the elapsed time and the clock time, the lap (a dot in its
// colour) when a point stands at exactly that time, and one row per variable with its value
// read by key from that point (one decimal; "N/A" without a value). With units for the compact
// chart.
TrackballLabel sessionTrackballLabel(const SessionChartData &data, const std::vector<QColor> &lapColors,
                                     const QStringList &variables, double x, bool withUnits, bool withLap);

// The single chart: every visible variable on the left axis or, by its side, on the right one
// ("secondaryYAxis", present when any side entry is right); zone bands on the left axis; the
// legend below the plot. Its lines grow in over 100 ms.
ChartSpec sessionSingleChartSpec(const SessionChartInputs &inputs);
// The chart of one variable of the column of charts; pace runs downwards from 0 to the last
// pace zone's upper bound rounded up plus 20 (20 without zones), labelled "<n>:00"; the legend
// to the right of the plot. Its line grows in over 100 ms.
ChartSpec sessionVariableChartSpec(const SessionChartInputs &inputs, const QString &variable);
// The compact chart of a range's points: no time axis, a left axis and, when a visible
// variable is on the right, "rightAxis"; no legend. Its lines grow in over 200 ms.
ChartSpec sessionMiniChartSpec(std::span<const SessionChartPoint> points, const QStringList &visibleVariables,
                               const SessionAxisSides &axisSides);

// The pace axis maximum of the column of charts.
double sessionPaceAxisMaximum(const AthleteSettings *athlete);

} // namespace zavoriz
