/*
 * Paints a themed page with a large title just above the vertical centre and a dimmer, wrapped
 * description below it. The two strings from the constructor are all the state; colours and fonts
 * come from the current theme at each paint, so a theme change needs only a repaint.
 */
#include "navigation/views/placeholder_page.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QPainter>

namespace zavoriz {

PlaceholderPage::PlaceholderPage(const QString &name, const QString &description, QWidget *parent)
    : QWidget(parent), m_name(name), m_description(description)
{
    setObjectName(name);
    setMinimumSize(120, 80);
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColors &t = currentTheme();
    p.fillRect(rect(), t.surface);
    const QRect area = rect().adjusted(16, 16, -16, -16);
    p.setPen(t.onSurface);
    p.setFont(textFont(TextStyle::LargeTitle, 0, 600));
    const QFontMetrics titleMetrics(p.font());
    // The title's box ends 4 pixels above this line and the description begins 4 below it.
    const int middle = area.center().y();
    p.drawText(QRect(area.left(), middle - titleMetrics.height() - 4, area.width(), titleMetrics.height()),
               Qt::AlignHCenter | Qt::AlignBottom, m_name);
    p.setPen(withOpacity(t.onSurface, 0.6));
    p.setFont(textFont(TextStyle::MediumBody));
    p.drawText(QRect(area.left(), middle + 4, area.width(), area.bottom() - middle - 4),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_description);
}

} // namespace zavoriz

#include "moc_placeholder_page.cpp"
