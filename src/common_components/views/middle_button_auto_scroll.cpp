/*
 * Scrolls an area vertically while the pointer is away from the point where the middle button went
 * down. The event filter on the viewport records anchor and pointer and starts or stops the timer;
 * each tick turns their vertical distance into a scroll step. Both points are in viewport
 * coordinates, so scrolling does not shift them.
 */
#include "common_components/views/middle_button_auto_scroll.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace zavoriz {

MiddleButtonAutoScroll::MiddleButtonAutoScroll(QAbstractScrollArea *area)
    : QObject(area), m_area(area), m_timer(new QTimer(this))
{
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &MiddleButtonAutoScroll::tick);
    area->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and scrolling goes on after a
    // short middle click.
    area->viewport()->setMouseTracking(true);
}

int MiddleButtonAutoScroll::stepFor(int distance)
{
    if (std::abs(distance) < deadZone)
        return 0;
    // A distance of 9 gives 0, 10 gives 2, and -12 gives -2.
    return int(std::lround(0.2 * distance));
}

void MiddleButtonAutoScroll::tick()
{
    if (!m_active)
        return;
    QScrollBar *bar = m_area->verticalScrollBar();
    bar->setValue(bar->value() + stepFor(m_pointer.y() - m_anchor.y()));
}

bool MiddleButtonAutoScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // While scrolling, a press of any button only ends it and does not reach the content.
        if (m_active) {
            stop();
            return true;
        }
        if (mouse->button() != Qt::MiddleButton || m_area->verticalScrollBar()->maximum() <= 0)
            break;
        m_anchor = m_pointer = mouse->position().toPoint();
        m_active = true;
        m_movedAway = false;
        m_area->viewport()->setCursor(Qt::SizeVerCursor);
        m_timer->start();
        return true;
    }
    case QEvent::MouseMove:
        if (m_active) {
            m_pointer = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (std::abs(m_pointer.y() - m_anchor.y()) > deadZone)
                m_movedAway = true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_active && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
            if (m_movedAway)
                stop();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MiddleButtonAutoScroll::stop()
{
    m_active = false;
    m_timer->stop();
    m_area->viewport()->unsetCursor();
}

}  // namespace zavoriz

#include "moc_middle_button_auto_scroll.cpp"
