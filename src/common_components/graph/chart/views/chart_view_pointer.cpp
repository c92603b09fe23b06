#include "common_components/graph/chart/views/chart_view_impl.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zavoriz {

using namespace chart_view_internal;

namespace {

constexpr double kTapRadius = 10.0;

} // namespace

std::optional<std::pair<int, int>> ChartView::Impl::hitPoint(QPointF pixel, bool forTooltip) const
{
    std::optional<std::pair<int, int>> best;
    double bestDistance = kTapRadius;
    for (int s = int(spec.series.size()) - 1; s >= 0; --s) {
        const ChartSeries &series = spec.series[s];
        const DrawnSeries &d = drawn[s];
        if (!series.visible || !d.xAxis || (forTooltip ? !series.tooltip : !series.tappable))
            continue;
        for (int i : d.trackOrder) {
            const ChartPoint &p = series.points[i];
            const double px = d.xAxis->coordToPixel(p.x + d.columnOffset);
            if (isColumnKind(series.kind)) {
                const double halfPixels =
                    std::abs(d.xAxis->coordToPixel(p.x + d.columnOffset + d.columnHalfWidth) - px);
                const double top = d.yAxis->coordToPixel(d.drawnY[i]);
                const double bottom =
                    d.yAxis->coordToPixel(hasValue(d.drawnBottom[i]) ? d.drawnBottom[i] : 0.0);
                if (std::abs(pixel.x() - px) <= halfPixels && pixel.y() >= std::min(top, bottom) - 2 &&
                    pixel.y() <= std::max(top, bottom) + 2)
                    return std::make_pair(s, i);
                continue;
            }
            const double py = d.yAxis->coordToPixel(d.drawnY[i]);
            const double distance = std::hypot(px - pixel.x(), py - pixel.y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = std::make_pair(s, i);
            }
        }
    }
    return best;
}

bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m->plot)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        m->overlay->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
        break;
    case QEvent::Enter:
        m->hideTimer.stop();
        m->pointerInside = true;
        emit pointerEntered();
        break;
    case QEvent::Leave:
        m->pointerInside = false;
        if (m->trackVisible)
            m->hideTimer.start(std::max(0, m->spec.trackball.hideDelayMs));
        QToolTip::hideText();
        emit pointerLeft();
        break;
    case QEvent::MouseMove: {
        // A chart shown under a resting pointer (a panel that appears where a drag ended) gets
        // no entry from the window system; its first move is the entry.
        // (A drag held on the chart keeps sending moves from outside it: those are no entry.)
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF pos = mouse->position();
        if (!m->pointerInside && m->plot->rect().contains(pos.toPoint())) {
            m->pointerInside = true;
            m->hideTimer.stop();
            emit pointerEntered();
        }
        if (m->spec.trackball.enabled && m->trackAxis &&
            m->plot->axisRect()->rect().contains(pos.toPoint())) {
            m->hideTimer.stop();
            const TrackballInfo info = trackballInfoAt(m->trackAxis->pixelToCoord(pos.x()));
            m->showTrackball(info);
            ChartTrackballMove move;
            move.info = info;
            if (!info.points.empty()) {
                const TrackballPoint &first = info.points.front();
                move.hasPoint = true;
                move.x = first.x;
                move.y = first.y;
                move.pixel = drawnPointPixel(first.series, first.point).value_or(pos);
            }
            emit trackballMoved(move);
        }
        if (m->spec.tooltipBuilder) {
            const auto hit = m->hitPoint(pos, true);
            const QString text = hit ? m->spec.tooltipBuilder(hit->first, hit->second) : QString();
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(mouse->globalPosition().toPoint(), text, m->plot);
        }
        break;
    }
    case QEvent::Wheel:
        // No chart zooms or pans: the wheel goes on to the page the chart stands in (QCustomPlot
        // would take every wheel event and stop the page's scrolling under the pointer).
        event->ignore();
        return true;
    case QEvent::ContextMenu:
        // Kept here as QCustomPlot kept it: a right press on a chart is the chart's own.
        event->accept();
        return true;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF pos = mouse->position();
        const QPoint global = mouse->globalPosition().toPoint();
        if (const auto hit = m->hitPoint(pos, false))
            emit pointTapped(hit->first, hit->second, global);
        emit chartTapped(pos, global, mouse->button());
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavoriz
