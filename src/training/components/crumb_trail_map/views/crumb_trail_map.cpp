/*
 * Draws a route in a widget that fills its box and shrinks to zero size when there are no points.
 * crumbTrailPoints works out the pixels again at each paint, so a resize leaves no stale geometry
 * behind. setTrail asks shouldRepaint first, then stores the new trail and colour, adjusts the
 * size limits and calls update, after which Qt delivers paintEvent. The trail is held through a
 * shared pointer to const data, so storing it copies no points.
 */
#include "training/components/crumb_trail_map/views/crumb_trail_map.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zavoriz {

std::vector<QPointF> crumbTrailPoints(const std::vector<CrumbTrailLocation> &locations, const QSizeF &size)
{
    std::vector<QPointF> points;
    if (locations.empty())
        return points;
    double minLat = locations.front().lat, maxLat = minLat;
    double minLng = locations.front().lng, maxLng = minLng;
    for (const CrumbTrailLocation &l : locations) {
        minLat = std::min(minLat, l.lat);
        maxLat = std::max(maxLat, l.lat);
        minLng = std::min(minLng, l.lng);
        maxLng = std::max(maxLng, l.lng);
    }
    const double dLat = maxLat - minLat;
    const double dLng = maxLng - minLng;
    const double w = size.width();
    const double h = size.height();
    // An axis without extent yields infinity, so the other axis decides. In a 100 by 50 box, 2
    // degrees of longitude and 1 of latitude give min(50, 50) = 50, then 40 after the factor, so x
    // runs from 10 to 90.
    double scale = std::min(dLng > 0 ? w / dLng : INFINITY, dLat > 0 ? h / dLat : INFINITY);
    if (!std::isfinite(scale))
        scale = 0; // no extent: every point in the middle
    scale *= 0.8;
    points.reserve(locations.size());
    for (const CrumbTrailLocation &l : locations) {
        const double x = (l.lng - minLng) * scale + (w - dLng * scale) / 2;
        // Widget y grows downwards while latitude grows northwards, hence the subtraction from h.
        const double y = h - ((l.lat - minLat) * scale + (h - dLat * scale) / 2);
        points.emplace_back(x, y);
    }
    return points;
}

CrumbTrailMap::CrumbTrailMap(CrumbTrail locations, QColor color, double lineWidth, QWidget *parent)
    : QWidget(parent), m_locations(std::move(locations)), m_color(std::move(color)), m_lineWidth(lineWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (!m_locations || m_locations->empty())
        setFixedSize(0, 0);
}

bool CrumbTrailMap::shouldRepaint(const CrumbTrail &locations, const QColor &color) const
{
    return locations != m_locations || color != m_color;
}

void CrumbTrailMap::setTrail(CrumbTrail locations, QColor color)
{
    if (!shouldRepaint(locations, color))
        return;
    m_locations = std::move(locations);
    m_color = std::move(color);
    if (!m_locations || m_locations->empty())
        setFixedSize(0, 0);
    else {
        // setFixedSize(0, 0) pins both the minimum and the maximum, so both must be lifted or the
        // widget would stay at zero size after an empty trail.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    update();
}

QSize CrumbTrailMap::sizeHint() const { return m_locations && !m_locations->empty() ? QSize(100, 50) : QSize(0, 0); }

void CrumbTrailMap::paintEvent(QPaintEvent *)
{
    ++m_paints;
    if (!m_locations || m_locations->empty())
        return;
    const std::vector<QPointF> points = crumbTrailPoints(*m_locations, size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.setPen(QPen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF4CAF50u));
    painter.drawEllipse(points.front(), 6, 6);
    // With a single point both dots share one spot, and the red one, drawn last, covers the green.
    painter.setBrush(QColor(0xFFF44336u));
    painter.drawEllipse(points.back(), 6, 6);
}

} // namespace zavoriz

#include "moc_crumb_trail_map.cpp"
