#pragma once

#include "planning/templates/training_session_template.h"
#include "settings/athlete_settings/athlete_settings.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

// What the template intensity graph draws, computed from a template's steps without widgets:
// the unit choices, the chart points (repetitions unrolled), the intensity axis, the value
// labels, the legend and the tooltip. Pure functions; any thread.

// The intensity units the graph can show, in the alphabetical order of their keys.
enum class GraphUnit { HeartRate, Pace, Power, Rpe };

QString graphUnitKey(GraphUnit unit);                                  // "heartRate", "pace", "power", "rpe"
QString graphUnitDisplayName(GraphUnit unit, SpeedUnit speedUnit);     // "Heart Rate (bpm)", "Pace (min/mi)", ...
QColor graphUnitColor(GraphUnit unit);                                 // red, blue, orange, green

// The unit a new step list starts with: heart rate when any top-level step has a heart-rate
// kind of target, else power, else pace, else heart rate.
GraphUnit preferredGraphUnit(const std::vector<WorkoutStep> &steps);
// The units the top-level targets ask for (heart rate alone when none), sorted by key.
std::vector<GraphUnit> offeredGraphUnits(const std::vector<WorkoutStep> &steps);

// One plotted time.
struct TemplateChartPoint {
    double timeMinutes = 0;
    std::optional<double> intensity;
    std::optional<double> intensityMin;
    std::optional<double> intensityMax;
    QString stepName;
    IntensityClass intensityClass = IntensityClass::Active;
};

// A target number in the selected unit; none when the pair does not convert. Heart-rate zones
// are zero-based indexes (0 draws at 120 bpm); paces (seconds per kilometre) become minutes
// per kilometre or mile; a pace zone is the middle of the athlete's zone as held (decimal
// minutes) or a fixed pace by index.
std::optional<double> convertTargetNumber(double x, IntensityUnit unit, GraphUnit selected,
                                          const AthleteSettings *athlete);

// The points of the steps: a point every half minute of a step and one at its end, each step
// starting where the previous ended; a stepCount repetition draws its children that many times
// (any other repetition once). At most maxPoints points: the rest of a huge tree is left out.
std::vector<TemplateChartPoint> buildTemplateChartPoints(const std::vector<WorkoutStep> &steps, GraphUnit selected,
                                                         const AthleteSettings *athlete, size_t maxPoints = 20000);

struct IntensityAxisRange {
    double minimum = 0;
    double maximum = 0;
};
// The range of the intensity axis, or none when no point has a value (the axis chooses).
// Reaches down to the athlete's first heart-rate zone (or fastest pace zone bound) when lower.
std::optional<IntensityAxisRange> intensityAxisRange(const std::vector<TemplateChartPoint> &points, GraphUnit selected,
                                                     const AthleteSettings *athlete);

// "m:ss" of decimal minutes (5.5 is 5:30).
QString formatPaceMinutes(double minutes);
// A value as the labels and tooltip show it: m:ss for pace, else rounded to a whole number.
QString formatGraphValue(double value, GraphUnit unit);

struct TemplateValueLabel {
    double timeMinutes = 0;
    double intensity = 0;
    QString text;
};
// One label for every other group of points of equal step name and intensity (first, third,
// ...), in the middle of the group's time span, at its intensity.
std::vector<TemplateValueLabel> templateValueLabels(const std::vector<TemplateChartPoint> &points, GraphUnit selected);

struct TemplateLegendEntry {
    QString name;
    IntensityClass intensityClass = IntensityClass::Active;
};
// Every step name once, depth first, each step before its children; unnamed steps are left out.
std::vector<TemplateLegendEntry> templateLegendEntries(const std::vector<WorkoutStep> &steps);

// Time bands of the intensity classes: consecutive points' spans, neighbours of one class merged.
struct TemplatePhaseBand {
    double fromMinutes = 0;
    double toMinutes = 0;
    IntensityClass intensityClass = IntensityClass::Active;
};
std::vector<TemplatePhaseBand> templatePhaseBands(const std::vector<TemplateChartPoint> &points);

// "mm:ss" below an hour, "h:mm:ss" from an hour on, of a time in minutes.
QString formatGraphTime(double minutes);

// The tooltip of time `time`: "Time: ...", "Step: <name of the last point not after it>", then
// "<series>: <value>" for each given series value.
struct TemplateTooltipValue {
    QString seriesName;
    double value = 0;
};
QStringList templateTooltipLines(const std::vector<TemplateChartPoint> &points, double time,
                                 const std::vector<TemplateTooltipValue> &values, GraphUnit selected);

// The n-th (from 0) zone band colour of each kind; grey from the sixth zone on.
QColor heartRateZoneBandColor(size_t index);
QColor paceZoneBandColor(size_t index);

}  // namespace zavoriz
