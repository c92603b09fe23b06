#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "common_components/graph/chart/views/chart_items.h"
#include "common_components/graph/chart/views/chart_legend.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/graph/chart/views/trackball_overlay.h"

#include <qcustomplot.h>

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

namespace chart_view_internal {

inline constexpr double kDayMs = 86'400'000.0;

// The values a series spans on one axis.
struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (hasValue(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    void add(const Extent &other)
    {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
    }
    bool valid() const { return low <= high; }
};

// What the view keeps of one series after drawing it.
struct DrawnSeries {
    QCPAxis *xAxis = nullptr;
    QCPAxis *yAxis = nullptr;
    QCPGraph *line = nullptr;    // the line of a line, step line or spline series
    std::vector<int> trackOrder; // points with a value, by x
    std::vector<double> trackX;  // their x, ascending
    std::vector<double> drawnY;  // per point: the y drawn (stack top, range high)
    std::vector<double> drawnBottom;
    double columnHalfWidth = 0; // columns: half the drawn width, in x units
    double columnOffset = 0;    // side-by-side columns: the shift of this series
    Extent xExtent, yExtent;    // what the drawn points span, for the axis ranges
};

} // namespace chart_view_internal

// What a ChartView holds; its parts are drawn by chart_view.cpp (set-up, rebuild),
// chart_view_axes.cpp, chart_view_series.cpp, chart_view_heatmap.cpp,
// chart_view_bands_and_labels.cpp, chart_view_trackball.cpp and chart_view_pointer.cpp.
struct ChartView::Impl {
    ChartView *view = nullptr;
    QCustomPlot *plot = nullptr;
    ChartSpec spec;
    std::map<QString, QCPAxis *> axes;
    std::vector<chart_view_internal::DrawnSeries> drawn;
    QCPAxis *trackAxis = nullptr;

    chart_view_internal::TrackballOverlay *overlay = nullptr;
    chart_view_internal::ChartLegend *legend = nullptr;
    TrackballInfo trackInfo;
    TrackballLabel trackLabel;
    std::vector<TrackballLabel> trackPointLabels;
    bool trackVisible = false;
    // Between the pointer's entry and its exit (an entry the window system did not report is
    // taken from the first move).
    bool pointerInside = false;
    QTimer hideTimer;
    // QCustomPlot places the ticks (and thins their labels) before it lays out the axis rect, so
    // a replot after a resize works from the old size: the size ticks were made for, and how
    // many replots in a row were queued to catch up with a new one.
    QSize tickedSize;
    int catchUpReplots = 0;
    chart_view_internal::DrawnLabels drawnLabels;
    chart_view_internal::DrawnLabels drawnBandLabels; // apart: a zone's name does not hide a value label

    // Series that grow in when setSpec draws them: the clock and its time at setSpec, a frame
    // every 16 ms, and the axes' ranges of the finished drawing, which stay while the series grow.
    bool animating = false;
    std::function<qint64()> animationClock;
    qint64 animationStart = 0;
    QTimer animationTimer;
    std::map<QCPAxis *, QCPRange> animationRanges;

    void rebuild();
    void startAnimation();
    void drawAnimationFrame();
    void stopAnimation();
    // How far series `s` has grown (1 when it does not animate or has finished), and how far
    // something growing for `ms` has.
    double growthOf(int s) const;
    double growthAfter(int ms) const;
    // The value the series of a value axis grow from: 0, or the end of the axis' range nearest it.
    double animationBase(QCPAxis *axis) const;
    void setUpAxes();
    QCPAxis *axisFor(const QString &name, bool horizontal) const;
    void drawSeries();
    void drawHeatmap();
    void fitRanges();
    // The fitted ranges of the axes with a plot offset, widened by that many pixels at each end
    // of the axis' present length; again after every layout of the plot.
    std::map<QCPAxis *, std::pair<QCPRange, double>> offsetRanges;
    // Unpadded axes whose upper end keeps 8 pixels for a marker: the room is taken again of the
    // axis' present length after every layout (a chart given its data before it was laid out
    // kept the room of its provisional size), until something else sets the axis' range.
    struct MarkerRoom {
        QCPRange fitted;  // without the room
        QCPRange applied; // as last set here
    };
    std::map<QCPAxis *, MarkerRoom> markerRooms;
    void applyPlotOffsets();
    // QCustomPlot leaves out a tick label that would cross the widget's edge: at a narrow width
    // a turned date label at the first tick reaches past the left edge and the axis loses its
    // first date. The plot's side margins grow until the first and last labels of each
    // horizontal axis fit whole; true when they changed (the plot is then laid out again).
    bool reserveRoomForEndLabels();
    QMargins baseMinimumMargins;
    void drawBandsAndLabels();
    // Whether a drawn line runs through the box (pixels): a band's name keeps clear of lines.
    bool lineCrosses(const QRectF &box) const;
    void showTrackball(const TrackballInfo &info);
    void setTrackballHidden();
    std::optional<std::pair<int, int>> hitPoint(QPointF pixel, bool forTooltip) const;
};

} // namespace zavoriz
