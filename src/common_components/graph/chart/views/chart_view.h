#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/chart_controller.h"
#include "common_components/graph/chart/chart_spec.h"

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zavoriz {

// The width and opacity a series' line is drawn with (ChartView::restyleLines).
struct ChartLineRestyle {
    double lineWidth = 2.0;
    double opacity = 1.0;
};

// Draws a ChartSpec with QCustomPlot in the theme's colours and fonts (both themes; it redraws
// on a theme switch): axes with date, duration and text tickers, every series kind of
// ChartSeriesKind (stacks and 100% stacks formed per x, range and stacked areas as channel
// fills, columns on date axes with rounded corners), data labels, trend lines, a heatmap, and
// a trackball that follows the pointer: a vertical line, tracers on the points at the nearest
// x position and a label painted from the chart description's label builder. The trackball can also be
// shown and hidden from code (ChartTrackball), and chart points turned into pixels
// (ChartSeriesController), which is what GraphTrackballSync uses.
//
// A chart never keeps series between two descriptions: setSpec replaces everything. UI thread.
//
//   auto *chart = new ChartView(parent);
//   chart->setSpec(description);
//   connect(chart, &ChartView::pointTapped, this, [](int series, int point, QPoint global) { ... });
class ChartView final : public QWidget, public KitControl, public ChartSeriesController, public ChartTrackball {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    const ChartSpec &spec() const;
    // The range an axis shows now (in its coordinates); nullopt for an unknown axis.
    std::optional<std::pair<double, double>> axisRange(const QString &axisName) const;
    bool isAxisVisible(const QString &axisName) const;
    // The tick labels an axis shows now (after the last draw).
    QStringList tickLabels(const QString &axisName) const;
    // The font of the axis' tick labels (a default font for an unknown axis).
    QFont tickLabelFont(const QString &axisName) const;
    // The QCustomPlot widget inside (pointer events are delivered to it).
    QWidget *plotWidget() const;
    // The number of QCustomPlot plottables drawn (several per series for markers, fills...).
    int plottableCount() const;

    // Draws the description; its series with an animation grow in (ChartSeries::animationMs).
    void setSpec(ChartSpec spec);
    // Gives the series' lines new widths and opacities (one entry per series of the description,
    // in its order) and repaints, keeping all else as drawn: the axes and their ranges, the other
    // plot objects, the trackball. Far cheaper than setSpec for a highlight. False, with nothing
    // changed, when the count differs from the description's or a series whose style changes
    // draws more than a plain line (markers, trend lines, a fill or columns carry its opacity
    // too): setSpec draws those.
    bool restyleLines(const std::vector<ChartLineRestyle> &styles);
    void refreshKitStyle() override;

    // ChartSeriesController
    std::optional<QPointF> pointToPixel(double x, double y,
                                        const QString &xAxis = QString::fromLatin1(kPrimaryXAxis),
                                        const QString &yAxis = QString::fromLatin1(kPrimaryYAxis)) const override;
    std::optional<QPointF> pixelToPoint(QPointF pixel,
                                        const QString &xAxis = QString::fromLatin1(kPrimaryXAxis),
                                        const QString &yAxis = QString::fromLatin1(kPrimaryYAxis)) const override;
    std::optional<QPointF> nearestPointPixel(double x) const override;

    // The points the trackball groups at the x position nearest to `x` (empty without points).
    TrackballInfo trackballInfoAt(double x) const;
    // The pixel of one point as drawn (the top of a stacked segment, the high of a range).
    std::optional<QPointF> drawnPointPixel(int series, int point) const;
    // The names of bands that the last drawing showed (names that would have covered another
    // band's are left out).
    QStringList drawnBandLabels() const;
    // The legend's entries (series name and colour) as shown; empty without a legend.
    std::vector<std::pair<QString, QColor>> legendEntries() const;
    QWidget *legendWidget() const;
    // Whether the series drawn by the last setSpec are still growing in.
    bool isAnimating() const;
    // The milliseconds the growth is timed with (a steady clock; tests pass their own).
    void setAnimationClock(std::function<qint64()> clock);

    // ChartTrackball
    void showTrackballAt(QPointF pixel) override;
    void hideTrackball() override;
    bool isTrackballVisible() const;
    const TrackballInfo &trackballInfo() const;
    const TrackballLabel &trackballLabel() const;
    // Where the trackball's label box stands in the plot widget (empty while none shows).
    QRectF trackballLabelBox() const;
    // The labels of the found points, one each (a trackball with a point label builder).
    const std::vector<TrackballLabel> &trackballPointLabels() const;
    // Where those labels' boxes stand in the plot widget, in the same order.
    std::vector<QRectF> trackballPointLabelBoxes() const;

signals:
    // A press near a plotted point (within 10 pixels, or inside a column).
    void pointTapped(int series, int point, QPoint globalPosition);
    // Every press on the chart, left or right button.
    void chartTapped(QPointF pixel, QPoint globalPosition, Qt::MouseButton button);
    // The pointer moved the trackball (not sent for showTrackballAt).
    void trackballMoved(const ChartTrackballMove &move);
    // Once per stay of the pointer on the plot: at its entry, or at its first move there when the
    // window system reported no entry.
    void pointerEntered();
    void pointerLeft();
    // The series of the last setSpec have grown to their values.
    void animationFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace zavoriz
