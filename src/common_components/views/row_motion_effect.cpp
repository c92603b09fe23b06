/*
 * Keeps a fade, a scale and an offset, and paints the widget's own picture through them, so only
 * the drawing moves and the widget's geometry stays as laid out.
 */
#include "common_components/views/row_motion_effect.h"

#include <QPainter>
#include <QPixmap>

namespace zavoriz {

void RowMotionEffect::setMotion(double opacity, double scale, double shift)
{
    setMotion(opacity, scale, QPointF(0, shift));
}

void RowMotionEffect::setMotion(double opacity, double scale, const QPointF &offset)
{
    m_opacity = opacity;
    m_scale = scale;
    m_offset = offset;
    update();
}

void RowMotionEffect::setClipToWidget(bool clip)
{
    m_clip = clip;
    update();
}

void RowMotionEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    if (pixmap.isNull())
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    // Set before the transform, so the clip stays at the resting area.
    if (m_clip)
        painter->setClipRect(QRectF(QPointF(offset), size), Qt::IntersectClip);
    painter->setOpacity(painter->opacity() * m_opacity);
    // The last transform acts first: centre to the origin, scale, then back plus m_offset, so at
    // scale 0.5 an offset of 10 still moves 10.
    painter->translate(centre + m_offset);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace zavoriz
