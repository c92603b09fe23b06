#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "common_components/graph/correlation_service.h"
#include "common_components/graph/tags/tag_display_mode.h"
#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"
#include "utils/time_utils.h"

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The graphs of dashboards and the metrics explorer, as data: each graph class (basic, range,
// scatter, stacked bar, stacked area, 100% stacked column and area) turns a configuration and
// its variables' rows into a chart description, legend labels, a correlation display and tags, which
// GraphView draws. Built anew at every build; nothing is kept. Pure apart from the clock and
// the local time zone; any thread.
//
// buildGraph (graph_model.cpp) hands the inputs to the builder of the graph class, one file
// each: basic_graph_builder.cpp (basic and range), scatter_graph_builder.cpp and
// stacked_graph_builder.cpp. What they share is in graph_operations.cpp, graph_axes.cpp,
// graph_trackball_texts.cpp and graph_correlation_display.cpp, and privately in
// graph_builder_support.h.

// What a graph is built from.
struct GraphInputs {
    GraphConfiguration configuration;
    VariablesWithData variablesWithData;
    std::optional<QDateTime> queryStartDate;
    std::optional<QDateTime> queryEndDate;
    // The range the user chose, for graphs drawn without query bounds (the metrics explorer's):
    // what a date-time x axis spans while there is no data.
    std::optional<DateTimeRange> chosenRange;
    QString userDateFormat;     // the settings' date pattern; empty: none
    QSizeF chartSize{800, 400}; // the chart area, for the label thresholds
    double screenWidth = 1600;  // for the tag marker size
    bool animate = false;
    QDateTime now = QDateTime::currentDateTime();
};

// One legend label: a colour square and a name over max/avg/min, one block per range variable.
struct LegendBlock {
    QString name;
    QString max;
    QString average;
    QString min;
};
struct LegendLabel {
    QColor color;
    QString name;
    bool isRange = false;
    std::vector<LegendBlock> blocks;
};

struct CorrelationDisplay {
    enum class Kind { None, Message, TwoMetric, Heatmap };
    Kind kind = Kind::None;
    QString message;
    QString title;
    QString pairText;    // "<a> ↔ <b>: "
    QString coefficient; // "r = 0.912"
    QString words;       // " (Very strong positive)"
    ChartHeatmap heatmap;
};

struct GraphBuild {
    ChartSpec chart;
    QString message; // shown instead of the chart
    QString hint;    // laid over the chart
    bool showLegend = false;
    std::vector<LegendLabel> legend;
    CorrelationDisplay correlation;
    bool showTags = false;
    TagDisplayConfiguration tagConfig;
    std::vector<TagDisplayData> tags;
    // Tag days to chart points: each row's day and the (x, y) of the point to place tags at.
    std::vector<std::pair<qint64, QPointF>> tagAnchors;
    // Basic graphs: the chart's first series are the variables' series; entry i is the index
    // into variablesWithData of series i's record (a point tap on it opens that day's menu).
    std::vector<int> variableSeries;
};

// What of a graph its chart area decides: whether the x axis labels fit (150 high or more) and
// the y axis labels (200 wide or more). Two sizes with the same room build the same graph.
struct ChartLabelRoom {
    bool xLabels = false;
    bool yLabels = false;
    bool operator==(const ChartLabelRoom &) const = default;
};
ChartLabelRoom chartLabelRoom(QSizeF chartSize);

// The graph of the configuration's base graph type (range draws as basic).
GraphBuild buildGraph(const GraphInputs &inputs);
GraphBuild buildBasicGraph(const GraphInputs &inputs);
GraphBuild buildScatterGraph(const GraphInputs &inputs);
enum class SeriesType { StackedColumn, StackedColumn100, StackedArea, StackedArea100 };
GraphBuild buildStackedGraph(const GraphInputs &inputs, SeriesType type);
// The legend rows of the 100% stacked column graph, which its correlation display reads: per
// variable one row per calendar day of the rows that carry the variable (whatever the x axis),
// the day's total under "<variable>.sum" and "<variable>"; rows without a date form one day dated
// `now`. Rows sorted by day.
LegendSeriesData dailyTotalsByVariable(const ValueList &rows, const std::vector<ZavorizVariable> &variables,
                                       const QDateTime &now);

// The chart height of the frame: the legend shows from 200 high; the chart gets the rest.
struct GraphFrameLayout {
    bool legend = false;
    double available = 0;
    double minimumChartHeight = 0;
};
GraphFrameLayout graphFrameLayout(double height, bool showLegend);

// Palettes: the 20 default series colours and the 18 Material colours of stacked categories
// (indexes wrap).
const std::vector<QColor> &defaultColors();
QColor categoryColor(int index);

// Operations the graph classes share.
double getAverage(const QString &key, const ValueList &rows); // 3 decimals; 0 without values
std::vector<ChartTrendLine> getTrendLines(const ZavorizVariable &variable);
// Running totals "<v>.cumulative" for every variable, rows sorted by date, when any variable
// is cumulative; otherwise the rows unchanged.
ValueList createAdditionalCumulativeDataPoints(const ValueList &rows,
                                               const std::vector<ZavorizVariable> &variables);
Value calculateIntermediateGroupedByValue(const ValueList &values, CalculationType type);
double calculateMarkerSize(double screenWidth);
std::optional<double> calculateYAxisMinimum(const ValueList &rows,
                                            const std::vector<ZavorizVariable> &variables);
// The same over several lists of rows taken as one (none is copied).
std::optional<double> calculateYAxisMinimumOverLists(const std::vector<const ValueList *> &rowLists,
                                                     const std::vector<ZavorizVariable> &variables);
QColor getPointColor(const ZavorizVariable &variable, const Value &row, const QColor &base);
QString seriesName(const ZavorizVariable &variable);

// Axes by x-axis type.
// Lets a date-time x axis without data span the query's range (from the start of the period
// the range starts in); nothing on a category axis or without both ends.
void showQueryRangeWithoutData(ChartAxis &axis, GraphXAxisType type, const std::optional<QDateTime> &start,
                               const std::optional<QDateTime> &end);
// The same with the graph's query bounds, else the range the user chose.
void showRangeWithoutData(ChartAxis &axis, const GraphInputs &in);
ChartAxis getXAxis(GraphXAxisType type, const std::optional<QDateTime> &queryStartDate,
                   const std::optional<QDateTime> &queryEndDate, const QString &userDateFormat,
                   bool normalizeYearsToSameYear, bool compressTimeline);
ChartAxis getSecondaryXAxis(GraphXAxisType type, bool compressTimeline, bool normalizeYearsToSameYear,
                            const std::optional<QDateTime> &queryEndDate,
                            const std::optional<QDateTime> &queryStartDate, const QString &userDateFormat);
int calculateWeekInterval(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);
QString weekAxisLabel(double ms, bool normalizeYearsToSameYear);

// Trackball texts.
QString getDateTextForTrackball(const QDateTime &date, GraphXAxisType type, bool normalizeYearsToSameYear,
                                const QString &userDateFormat);
QString formatWeekLabel(const QDateTime &date, const QString &userDateFormat);
QString formatTrackballValue(double value, bool isInteger);
// The icon of a series kind in the trackball and legend.
QChar getIconForSeries(ChartSeriesKind kind);
// The grouped label of one trackball position: the x as a date (or category) text, then one row
// per found point of `series` (zero and missing values left out; a range names both ends).
TrackballLabel getLabelForTrackball(const TrackballInfo &info, const std::vector<ChartSeries> &series,
                                    const QStringList &categories, GraphXAxisType type,
                                    bool normalizeYearsToSameYear, const QString &userDateFormat);

// The label of one trackball point: the x as a date (or category) text and the series' row
// with its value (both ends of a range).
TrackballLabel getLabelForFloatingTrackball(const TrackballPoint &point, const ChartSeries &series,
                                            const QStringList &categories, GraphXAxisType type,
                                            bool normalizeYearsToSameYear, const QString &userDateFormat);

// The correlation display of legend rows.
CorrelationDisplay buildCorrelationDisplay(const LegendSeriesData &rows, CorrelationMode mode,
                                           const QStringList &selectedMetrics);

inline constexpr const char *kNoDataText =
    "No data to display. Check your filters, timerange and variable confgurations.";

} // namespace zavoriz
