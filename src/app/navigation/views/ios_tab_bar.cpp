/*
 * Draws a row of equal-width icon tabs and turns a mouse release into a call with the tab's index.
 * Painting and hit testing both go through tabRect(), so what is drawn and what reacts stay
 * aligned. A release leaves the highlight alone; it moves only through setSelectedTab().
 */
#include "app/navigation/views/ios_tab_bar.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

IOSTabBar::IOSTabBar(QList<ZavorizDestination> tabs, int selectedTab, std::function<void(int)> onTap,
                     QWidget *parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selected(selectedTab), m_onTap(std::move(onTap))
{
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

void IOSTabBar::setSelectedTab(int tab)
{
    if (m_selected == tab)
        return;
    m_selected = tab;
    update();
}

QRect IOSTabBar::tabRect(int tab) const
{
    // Guards the division below. The width is cut to whole pixels: 400 wide with 3 tabs gives 133
    // each, covering columns 0 to 398.
    if (m_tabs.isEmpty())
        return {};
    const int w = width() / int(m_tabs.size());
    return QRect(tab * w, 0, w, height());
}

void IOSTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &t = currentTheme();
    // A theme may leave surfaceContainerHighest unset; an invalid QColor then falls back to
    // surface.
    p.fillRect(rect(), t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
    p.fillRect(QRect(0, 0, width(), 1), withOpacity(t.outline, 0.2));
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool selected = i == m_selected;
        const int size = selected ? 20 : 16;
        const QRect r = tabRect(i);
        drawIconGlyph(p, QRectF(r.center().x() - size / 2.0, r.center().y() - size / 2.0, size, size),
                      m_tabs.at(i).icon, selected ? t.primary : withOpacity(t.onSurface, 0.6), size);
    }
}

void IOSTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            if (m_onTap)
                m_onTap(i);
            return;
        }
    }
}

IOSSwipeBackDetector::IOSSwipeBackDetector(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    // Adding the child to the layout makes this widget its Qt parent, which then deletes it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace zavoriz

#include "moc_ios_tab_bar.cpp"
