/*
 * Lays out a settings page as one column inside a vertically scrolling area and colours it from
 * the current theme. The column ends in a stretch item that takes up the spare height, and widgets
 * and gaps are inserted just before it, so short pages stay at the top. Colours are read when the
 * style is refreshed, not when the page paints.
 */
#include "settings/mobile/ios_settings_scroll_view.h"

#include "app/theme/theme_colors.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"

#include <QVBoxLayout>

namespace zavoriz {

IosSettingsScrollView::IosSettingsScrollView(const QList<QWidget *> &children, QWidget *parent)
    : QScrollArea(parent), m_content(new QWidget), m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("iosSettingsContent"));
    m_column->setContentsMargins(0, 16, 0, 16);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    setWidget(m_content);
    setChildren(children);
    refreshKitStyle();
}

QColor IosSettingsScrollView::background()
{
    return currentTheme().dark ? QColor(Qt::black) : QColor(0xF2, 0xF2, 0xF7);
}

void IosSettingsScrollView::addChild(QWidget *child)
{
    // With two widgets and the stretch the count is 3, so the new widget goes in at index 2 and
    // the stretch moves to 3.
    m_column->insertWidget(m_column->count() - 1, child);
}

void IosSettingsScrollView::addGap(int height)
{
    m_column->insertSpacing(m_column->count() - 1, height);
}

void IosSettingsScrollView::setChildren(const QList<QWidget *> &children)
{
    clearLayoutLater(m_column);
    // The stretch has to be back before the loop, because addChild() inserts in front of the last
    // item.
    m_column->addStretch(1);
    for (QWidget *child : children)
        addChild(child);
}

void IosSettingsScrollView::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    const QString background = cssColor(IosSettingsScrollView::background());
    setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }"
                                 "#iosSettingsContent { background: %1; }"
                                 "QScrollBar:vertical { width: 3px; margin: 3px 0; background: transparent; }"
                                 "QScrollBar::handle:vertical { min-height: 18px; border-radius: 1px; background: %2; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
                      .arg(background, cssColor(withOpacity(t.onSurface, 0.4))));
}

} // namespace zavoriz
