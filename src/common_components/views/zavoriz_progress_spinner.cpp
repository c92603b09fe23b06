/*
 * Paints a turning arc: a timer advances the start angle and each repaint draws three quarters of
 * a circle from there.
 */
#include "common_components/views/zavoriz_progress_spinner.h"

#include "common_components/theme/theme_colors.h"

#include <QPainter>
#include <QPen>

namespace zavoriz {

ZavorizProgressSpinner::ZavorizProgressSpinner(int size, qreal strokeWidth, QColor color, QWidget *parent)
    : QWidget(parent), m_size(size), m_stroke(strokeWidth), m_color(color)
{
    setFixedSize(size, size);
    startTimer(50);
}

void ZavorizProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color.isValid() ? m_color : currentTheme().primary, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen's width falls outside the arc's path, so the path moves inward to avoid
    // clipping.
    const qreal inset = m_stroke / 2.0 + 0.5;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start makes the
    // turn clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void ZavorizProgressSpinner::timerEvent(QTimerEvent *)
{
    if (!isVisible())
        return;
    // Twelve steps of 50 ms make one turn in about 600 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

} // namespace zavoriz

#include "moc_zavoriz_progress_spinner.cpp"
