/*
 * Stacks settings sections in a scrolling column and draws a thin scroll bar that fades with use.
 * Each movement of the bar goes through onScrolled(), which fades the thumb in if needed and
 * restarts the hide timer; the timer's end fades it out. Both fades run on one animation, which
 * writes m_barOpacity and restyles the bar at each step. The column ends in a stretch that keeps
 * short pages at the top, and the insertions rely on it being last.
 */
#include "settings_pages/mobile/ios_settings_scroll_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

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
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_barOpacity = value.toDouble();
        styleScrollBar();
    });
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(hideAfterMs);
    connect(m_hide, &QTimer::timeout, this, [this] { fadeTo(0); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &IosSettingsScrollView::onScrolled);
    setChildren(children);
    refreshKitStyle();
}

void IosSettingsScrollView::onScrolled()
{
    // A fade already heading for 1 is left alone; restarting it at each scroll step would keep
    // pushing its end back.
    if (m_barOpacity < 1 && !(m_fade->state() == QAbstractAnimation::Running && m_fade->endValue().toDouble() == 1))
        fadeTo(1);
    // Starting a running timer restarts it: scrolling at 0 ms and again at 1000 ms begins the
    // fade-out at 2200 ms.
    m_hide->start();
}

void IosSettingsScrollView::fadeTo(double opacity)
{
    m_fade->stop();
    // Starts from the present opacity, so a fade reversed halfway, say at 0.5, turns round without
    // a jump.
    m_fade->setStartValue(m_barOpacity);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void IosSettingsScrollView::styleScrollBar()
{
    // The opacity scales a top alpha of 0.4: a half-finished fade at 0.5 draws the thumb at 0.2.
    const QColor thumb = withOpacity(currentTheme().onSurface, 0.4 * m_barOpacity);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 3px; margin: 3px 0; background: transparent; }"
                       "QScrollBar::handle:vertical { min-height: 18px; border-radius: 1px; background: %1; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
            .arg(cssColor(thumb)));
}

QColor IosSettingsScrollView::background()
{
    return currentTheme().dark ? QColor(Qt::black) : QColor(0xF2, 0xF2, 0xF7);
}

void IosSettingsScrollView::addChild(QWidget *child)
{
    // The index of the stretch: with two children and the stretch, count() is 3 and the new widget
    // goes in at 2, below the children.
    m_column->insertWidget(m_column->count() - 1, child);
}

void IosSettingsScrollView::addGap(int height)
{
    m_column->insertSpacing(m_column->count() - 1, height);
}

void IosSettingsScrollView::setChildren(const QList<QWidget *> &children)
{
    clearLayoutLater(m_column);
    // Clearing takes the stretch away too; it must be back before addChild() runs, which inserts
    // in front of the last item.
    m_column->addStretch(1);
    for (QWidget *child : children)
        addChild(child);
}

void IosSettingsScrollView::refreshKitStyle()
{
    const QString background = cssColor(IosSettingsScrollView::background());
    setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }"
                                 "#iosSettingsContent { background: %1; }")
                      .arg(background));
    styleScrollBar();
}

} // namespace zavoriz

#include "moc_ios_settings_scroll_view.cpp"
