/*
 * Turns an x coordinate into the points the trackball marks and shows them as a line, markers and
 * labels. A mouse pixel becomes a coordinate through trackAxis, trackballInfoAt gathers the points
 * at the nearest tracked x, and showTrackball places them, builds their labels with the spec's
 * callbacks and hands finished geometry to the overlay. The lookups index drawn and spec.series
 * with the same number, so the two must stay parallel.
 */
#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

using namespace chart_view_internal;

// Leaves trackInfo and trackLabel as they were, so trackballInfo() and trackballLabel() still give
// the last shown content while isTrackballVisible() is false.
void ChartView::Impl::setTrackballHidden()
{
    trackVisible = false;
    trackPointLabels.clear();
    overlay->clearTrackball();
}

// Works in two passes: the first finds the one x closest to the argument among the visible series
// in the trackball, the second collects the point each of them has at that x. A series with no
// point there is left out, and the result has no points when x has no value or no series can
// answer.
TrackballInfo ChartView::trackballInfoAt(double x) const
{
    TrackballInfo info;
    if (!hasValue(x))
        return info;
    double best = kNoValue;
    double bestDistance = std::numeric_limits<double>::infinity();
    auto nearestIndex = [](const std::vector<double> &xs, double target) -> int {
        if (xs.empty())
            return -1;
        // The search needs xs in ascending order. A tie goes to the smaller x: for {1, 2, 4} and
        // target 3 it lands on 4, both distances are 1, and the step back gives 2.
        auto it = std::lower_bound(xs.begin(), xs.end(), target);
        if (it == xs.end())
            return int(xs.size()) - 1;
        if (it != xs.begin() && std::abs(*(it - 1) - target) <= std::abs(*it - target))
            --it;
        return int(it - xs.begin());
    };
    for (size_t s = 0; s < m->drawn.size(); ++s) {
        const ChartSeries &series = m->spec.series[s];
        if (!series.visible || !series.inTrackball)
            continue;
        const DrawnSeries &d = m->drawn[s];
        const int index = nearestIndex(d.trackX, x);
        if (index < 0)
            continue;
        const double distance = std::abs(d.trackX[index] - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = d.trackX[index];
        }
    }
    if (!hasValue(best))
        return info;
    info.x = best;
    // Relative above 1 and absolute below it, so that rounding does not split one x between
    // series: at 2,000,000 values within 0.002 count as the same.
    const double tolerance = 1e-9 * std::max(1.0, std::abs(best));
    for (size_t s = 0; s < m->drawn.size(); ++s) {
        const ChartSeries &series = m->spec.series[s];
        if (!series.visible || !series.inTrackball)
            continue;
        const DrawnSeries &d = m->drawn[s];
        const int index = nearestIndex(d.trackX, best);
        if (index < 0 || std::abs(d.trackX[index] - best) > tolerance)
            continue;
        // index counts in trackX order; trackOrder leads back to the place in series.points, which
        // is what drawnPointPixel expects.
        const int pointIndex = d.trackOrder[index];
        const ChartPoint &p = series.points[pointIndex];
        info.points.push_back({int(s), pointIndex, p.x, p.y, p.high, p.low});
    }
    return info;
}

std::optional<QPointF> ChartView::drawnPointPixel(int series, int point) const
{
    if (series < 0 || series >= int(m->drawn.size()))
        return std::nullopt;
    const DrawnSeries &d = m->drawn[series];
    const ChartSeries &s = m->spec.series[series];
    if (point < 0 || point >= int(s.points.size()) || !d.xAxis || !hasValue(d.drawnY[point]))
        return std::nullopt;
    // Uses the column's offset and the drawn y, not the point's raw x and y, so that markers and
    // labels sit on what the chart shows.
    return QPointF(d.xAxis->coordToPixel(s.points[point].x + d.columnOffset),
                   d.yAxis->coordToPixel(d.drawnY[point]));
}

void ChartView::Impl::showTrackball(const TrackballInfo &info)
{
    // Nothing to show also means hiding what is up, so moving to an x without points removes the
    // old trackball.
    if (!spec.trackball.enabled || spec.heatmap || info.points.empty()) {
        setTrackballHidden();
        return;
    }
    trackInfo = info;
    trackLabel = spec.trackball.labelBuilder ? spec.trackball.labelBuilder(info) : TrackballLabel{};
    const double px = trackAxis->coordToPixel(info.x);

    const ChartMarker &marker = spec.trackball.marker;
    std::vector<TrackballOverlay::Marker> markers;
    if (marker.shape != MarkerShape::None) {
        for (const TrackballPoint &point : info.points) {
            const auto pixel = view->drawnPointPixel(point.series, point.point);
            if (!pixel)
                continue;
            const ChartSeries &series = spec.series[point.series];
            const QColor color = pointColor(series, series.points[point.point]);
            markers.push_back({.center = *pixel,
                               .size = marker.size,
                               .square = marker.shape == MarkerShape::Square,
                               .pen = linePen(marker.border.isValid() ? marker.border : color,
                                              std::max(marker.borderWidth, 1.0), {}),
                               .brush = marker.fill.isValid() ? marker.fill : currentTheme().surface});
        }
    }
    trackPointLabels.clear();
    std::vector<TrackballOverlay::PointLabel> pointLabels;
    if (spec.trackball.pointLabelBuilder)
        for (const TrackballPoint &point : info.points) {
            const auto pixel = view->drawnPointPixel(point.series, point.point);
            TrackballLabel label = spec.trackball.pointLabelBuilder(point);
            if (!pixel || label.isEmpty())
                continue;
            // Both lists grow together, so entry i of trackballPointLabels() belongs to box i of
            // trackballPointLabelBoxes(). The copy has to come before the move.
            trackPointLabels.push_back(label);
            pointLabels.push_back({*pixel, std::move(label)});
        }
    const QColor background = spec.trackball.labelBackground.isValid()
                                  ? spec.trackball.labelBackground
                                  : withOpacity(currentTheme().card, 0.95);
    overlay->setTrackball(
        spec.trackball.showLine ? std::optional<double>(px) : std::nullopt, plot->axisRect()->rect(),
        QPen(spec.trackball.lineColor.isValid() ? spec.trackball.lineColor : withOpacity(dividerColor(), 0.5),
             1),
        std::move(markers), trackLabel, px, background, std::move(pointLabels));
    trackVisible = true;
}

void ChartView::showTrackballAt(QPointF pixel)
{
    if (!m->spec.trackball.enabled || !m->trackAxis)
        return;
    // Stopped first so that a pending timeout cannot act on the trackball about to be shown.
    m->hideTimer.stop();
    m->showTrackball(trackballInfoAt(m->trackAxis->pixelToCoord(pixel.x())));
}

void ChartView::hideTrackball()
{
    if (!m->trackVisible)
        return;
    m->setTrackballHidden();
}

bool ChartView::isTrackballVisible() const
{
    return m->trackVisible;
}
const TrackballInfo &ChartView::trackballInfo() const
{
    return m->trackInfo;
}
const TrackballLabel &ChartView::trackballLabel() const
{
    return m->trackLabel;
}
QRectF ChartView::trackballLabelBox() const
{
    return m->overlay->labelBox();
}
const std::vector<TrackballLabel> &ChartView::trackballPointLabels() const
{
    return m->trackPointLabels;
}
std::vector<QRectF> ChartView::trackballPointLabelBoxes() const
{
    return m->overlay->pointLabelBoxes();
}

// With several series at the nearest x the one with the lowest index answers; if that point has no
// drawn position the result is empty, and later series are not tried.
std::optional<QPointF> ChartView::nearestPointPixel(double x) const
{
    const TrackballInfo info = trackballInfoAt(x);
    if (info.points.empty())
        return std::nullopt;
    return drawnPointPixel(info.points.front().series, info.points.front().point);
}

} // namespace zavoriz
