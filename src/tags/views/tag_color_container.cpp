/*
 * Paints a round colour swatch, reading the colour text once at construction and keeping a fixed
 * size.
 */
#include "tags/views/tag_color_container.h"

#include "common_components/theme/theme_colors.h"
#include "tags/tag_color.h"

#include <QPainter>

namespace zavoriz {

TagColorContainer::TagColorContainer(const QString &color, int diameter, QWidget *parent)
    : QWidget(parent), m_color(readSwatchColor(color)), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

void TagColorContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(currentTheme().onSurface, 0.15), 1));
    p.setBrush(m_color);
    // The half-pixel inset keeps the 1 px outline fully inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace zavoriz

#include "moc_tag_color_container.cpp"
