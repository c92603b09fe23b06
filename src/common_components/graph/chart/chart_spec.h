#pragma once

#include "utils/huge_page_allocator.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// The chart kit's description of one chart: its axes, its series and its trackball. A view
// builds a ChartSpec from its data at every build and hands it to ChartView::setSpec, which
// draws it with QCustomPlot; nothing of a chart is kept between two descriptions. Plain data (colours
// and callbacks only), so core code builds and tests descriptions without widgets.
//
// Coordinates: a date-time axis carries milliseconds since the epoch, a category axis the
// category's index (0, 1, ...), a numeric axis the value itself. NaN means "no value".
//
//   ChartSpec chart;
//   chart.axes = {ChartAxis::dateTime(kPrimaryXAxis, "MMM dd"), ChartAxis::numeric(kPrimaryYAxis)};
//   ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, "hr", Qt::red);
//   line.points = {{t0, 60}, {t1, 62}};
//   chart.series.push_back(line);
//   chartView->setSpec(chart);

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline bool hasValue(double v) { return std::isfinite(v); }

// The axis names the graphs use; series refer to their axes by name.
inline constexpr const char *kPrimaryXAxis = "primaryXAxis";
inline constexpr const char *kSecondaryXAxis = "secondaryXAxis";
inline constexpr const char *kPrimaryYAxis = "primaryYAxis";
inline constexpr const char *kSecondaryYAxis = "secondaryYAxis";

enum class ChartAxisKind { Numeric, DateTime, Category };
enum class ChartAxisSide { Bottom, Top, Left, Right };
// The step of date-time ticks; Auto picks the unit from the visible span. Weeks stand on
// Mondays. Without an interval a unit whose steps are too short for the span moves on to the
// next larger one (weeks excepted).
enum class DateIntervalType { Auto, Seconds, Minutes, Hours, Days, Months, Years, Weeks };

// A line style: width 0 draws nothing. Dashes are on/off lengths in pixels (empty: solid).
struct ChartLineStyle {
    double width = 1.0;
    QColor color;                 // invalid: the theme's divider colour at 20% opacity
    QVector<qreal> dashes;
    bool operator==(const ChartLineStyle &) const = default;
};

struct ChartAxis {
    QString name;
    ChartAxisKind kind = ChartAxisKind::Numeric;
    ChartAxisSide side = ChartAxisSide::Bottom;
    bool visible = true;
    QString title;

    // Date-time axes: label pattern (DateFormatter syntax, in the default locale unless
    // labelLocaleName is set), tick unit and step (0: chosen from the span).
    QString labelFormat;
    QString labelLocaleName;
    DateIntervalType intervalType = DateIntervalType::Auto;
    double interval = 0;

    // Fixed ends of the range; open ends follow the data.
    std::optional<double> minimum;
    std::optional<double> maximum;
    // What the axis spans while no series has a point on it (none: a span of its own choosing);
    // fixed ends still win.
    std::optional<std::pair<double, double>> rangeWithoutData;
    // Larger values drawn nearer the start (a vertical axis grows downwards).
    bool inverted = false;
    // Extra room at the open ends (5% of the span; a category axis gets half a slot).
    bool rangePadding = true;
    // Pixels kept free between each end of the axis and the range it shows (its values start
    // that far in from the plot's edges), whatever the chart's size.
    double plotOffset = 0;

    double labelRotation = 0;           // degrees, negative turns the text up to the left
    int labelPixelSize = 0;             // size of the tick labels; 0: the kit's small label
    bool hideOverlappingLabels = false;
    ChartLineStyle majorGrid;           // width 0: no grid lines
    double lineWidth = 1.0;             // the axis line
    double tickLength = 5.0;

    // Replaces the text of each tick label (the value in the axis' coordinates).
    std::function<QString(double)> labelFormatter;
    // Numeric axes: the tick steps to choose from, smallest first (seconds of a clock, say);
    // the smallest whose labels fit the axis is taken. Empty: round decimal steps.
    std::vector<double> tickSteps;
    // Category axes: the labels by index.
    QStringList categories;
    bool labelsBetweenTicks = true;

    static ChartAxis numeric(const QString &name, ChartAxisSide side = ChartAxisSide::Left);
    static ChartAxis dateTime(const QString &name, const QString &labelFormat,
                              ChartAxisSide side = ChartAxisSide::Bottom);
    static ChartAxis category(const QString &name, QStringList categories,
                              ChartAxisSide side = ChartAxisSide::Bottom);
    bool isHorizontal() const { return side == ChartAxisSide::Bottom || side == ChartAxisSide::Top; }
};

enum class ChartSeriesKind {
    Line,
    Spline,              // natural cubic spline through the points
    StepLine,            // horizontal then vertical, the step at each point
    Column,
    Area,                // filled down to 0
    RangeArea,           // filled between each point's high and low
    Scatter,
    StackedColumn,       // series of one stack group pile up per x
    StackedColumn100,    // ... scaled so each x position sums to 100
    StackedArea,
    StackedArea100,
};

bool isStackedKind(ChartSeriesKind kind);
bool isPercentStackedKind(ChartSeriesKind kind);
bool isColumnKind(ChartSeriesKind kind);

// What an empty point (y is NaN) does to a line or area: break it, or be left out so the
// line joins its neighbours.
enum class EmptyPointMode { Gap, Drop };

enum class MarkerShape { None, Circle, Diamond, Square };

struct ChartMarker {
    MarkerShape shape = MarkerShape::None;
    double size = 0;              // width and height in pixels
    double borderWidth = 0;
    QColor fill;                  // invalid: the point's colour
    QColor border;                // invalid: the point's colour
    bool operator==(const ChartMarker &) const = default;
};

struct ChartPoint {
    double x = kNoValue;
    double y = kNoValue;
    double high = kNoValue;       // range areas
    double low = kNoValue;
    QColor color;                 // invalid: the series colour
};
// A series' points: a million of them (weeks of one-second samples) are tens of megabytes, kept
// in huge pages.
using ChartPoints = std::vector<ChartPoint, HugePageAllocator<ChartPoint>>;

// A line computed from a series' points and drawn over it.
struct ChartTrendLine {
    enum class Kind { Linear, MovingAverage };
    Kind kind = Kind::Linear;
    int period = 2;               // points averaged by a moving average
    QColor color;
    double width = 2.0;
    QVector<qreal> dashes;
    int animationMs = 0; // grows in from the axis' base like a series (0: drawn at once)
};

struct ChartSeries {
    QString name;
    ChartSeriesKind kind = ChartSeriesKind::Line;
    QColor color;
    double lineWidth = 2.0;
    QVector<qreal> dashes;
    double opacity = 1.0;
    QColor fill;                  // areas, columns: invalid means the series colour
    QColor border;                // areas, columns: invalid means no border
    double borderWidth = 0;
    ChartMarker marker;
    EmptyPointMode emptyPoints = EmptyPointMode::Gap;

    // Columns: the share of the slot (the smallest distance between two x values, one unit
    // on a category axis) a column covers, the gap kept on either side, rounded corners.
    double columnWidth = 0.8;
    double columnSpacing = 0;
    double cornerRadius = 0;
    int stackGroup = 0;           // stacked series of one group pile up together

    QString xAxis = QString::fromLatin1(kPrimaryXAxis);
    QString yAxis = QString::fromLatin1(kPrimaryYAxis);

    ChartPoints points;
    std::vector<ChartTrendLine> trendLines;

    bool visible = true;
    bool inLegend = true; // listed by the chart's legend (when it has one)
    // Drawn by ChartView::setSpec, the series grows from its value axis' base line to its values
    // over this time (0: drawn at once). Later redraws (a resize, a theme switch) do not animate.
    int animationMs = 0;
    bool tooltip = false;         // hovering a point shows ChartSpec::tooltipBuilder's text
    bool inTrackball = true;      // listed by the trackball
    // Every value was given as a whole number (a count such as steps), so a label prints it
    // without decimals; a real that happens to be whole is not one.
    bool wholeNumbers = false;
    bool tappable = true;         // reported by ChartView::pointTapped
    // Data labels: the text drawn at each point (empty: none).
    std::function<QString(int pointIndex)> dataLabel;

    static ChartSeries ofKind(ChartSeriesKind kind, const QString &name, const QColor &color);
};

// The grid of a heatmap: one coloured cell with a text per row and column.
struct ChartHeatmap {
    QStringList rowNames;
    QStringList columnNames;
    std::vector<std::vector<QString>> texts;     // [row][column]
    std::vector<std::vector<QColor>> colors;
    std::vector<std::vector<bool>> bold;
};

// What the trackball found at one x position: for each listed series the point nearest to
// that x (series and point index into ChartSpec::series), in series order.
struct TrackballPoint {
    int series = -1;
    int point = -1;
    double x = kNoValue;
    double y = kNoValue;
    double high = kNoValue;
    double low = kNoValue;
};
struct TrackballInfo {
    double x = kNoValue;          // the x position (the first found point's x)
    std::vector<TrackballPoint> points;
};

// The text of a trackball label: a header line and one row per series. The view paints it in
// a box next to the trackball line (icon glyphs use the Material icons font).
struct TrackballLabelRow {
    QChar icon;                   // null: a filled circle in iconColor
    QColor iconColor;
    QString name;
    QString value;
    QString secondValue;          // range areas: the low value
    QColor valueColor;            // invalid: the label's text colour
};
struct TrackballLabel {
    QString header;
    QString subheader; // a second line under the header, in small italic text
    std::vector<TrackballLabelRow> rows;
    bool showIcons = true; // false: the rows without their series' dot or icon
    bool isEmpty() const { return header.isEmpty() && subheader.isEmpty() && rows.empty(); }
};

struct ChartTrackballSpec {
    bool enabled = false;
    bool showLine = true;
    QColor lineColor;             // invalid: the divider colour at 50%
    ChartMarker marker;           // drawn on each found point
    int hideDelayMs = 1000;       // after the pointer leaves
    QColor labelBackground;       // invalid: the theme's card colour at 95%
    // One label for all found points (labelBuilder), or, with pointLabelBuilder, one label of
    // its own beside each found point.
    std::function<TrackballLabel(const TrackballInfo &)> labelBuilder;
    std::function<TrackballLabel(const TrackballPoint &)> pointLabelBuilder;
};

// Where a chart lists its series (colour and name): below the plot (wrapping rows) or to its
// right (one per line); either scrolls when the entries do not fit.
enum class ChartLegendPosition { None, Bottom, Right };

// A filled band across the plot between two values of one axis (a zone of a vertical axis, a
// span of a horizontal one), drawn under the series, with an optional small label at its start.
struct ChartBand {
    QString axis = QString::fromLatin1(kPrimaryYAxis);
    double from = kNoValue;
    double to = kNoValue;
    QColor color;
    QString label;
    QColor labelColor;            // invalid: the theme's text colour
    // A border around the band (width 0: none); a band of no width is drawn as a line of
    // that width, which marks one instant of a time axis.
    QColor border;
    double borderWidth = 0;
};

// A text in a filled box at a chart point, drawn over the series.
struct ChartLabel {
    double x = kNoValue;
    double y = kNoValue;
    QString text;
    QColor textColor;             // invalid: the theme's text colour
    QColor background;            // invalid: no box
    bool bold = false;
    double pointSize = 9;
    QString xAxis = QString::fromLatin1(kPrimaryXAxis);
    QString yAxis = QString::fromLatin1(kPrimaryYAxis);
    // Placed at the top edge of the plot (below it) instead of at `y`: a mark at one instant
    // of a time axis, whatever the values.
    bool atTop = false;
};

struct ChartSpec {
    std::vector<ChartAxis> axes;
    std::vector<ChartSeries> series;
    ChartTrackballSpec trackball;
    std::optional<ChartHeatmap> heatmap;    // drawn instead of series when set
    // Hover text of a point whose series has `tooltip` on; empty hides the tooltip.
    std::function<QString(int series, int point)> tooltipBuilder;
    double margin = 10;
    QColor background;            // invalid: transparent
    std::vector<ChartBand> bands;
    std::vector<ChartLabel> labels;
    ChartLegendPosition legend = ChartLegendPosition::None;

    const ChartAxis *axis(const QString &name) const;
    // Sets every series' animation to none (what a redraw of the same data draws).
    void clearAnimations();
};

}  // namespace zavoriz
