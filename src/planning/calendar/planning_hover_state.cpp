/*
 * Limits how often the hovered day changes. A report outside the window goes straight to apply;
 * one inside it waits in m_pending for the single-shot timer.
 */
#include "planning/calendar/planning_hover_state.h"

namespace zavoriz {

PlanningPageHoverState::PlanningPageHoverState(QObject *parent, std::function<qint64()> clock)
    : QObject(parent), m_clock(std::move(clock))
{
    m_steady.start();
    if (!m_clock)
        m_clock = [this] { return m_steady.elapsed(); };
    m_pendingTimer.setSingleShot(true);
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] {
        if (!m_pending || m_disposed)
            return;
        const std::optional<QDateTime> date = *m_pending;
        m_pending.reset();
        apply(date);
    });
}

void PlanningPageHoverState::onCalendarDayHover(const std::optional<QDateTime> &date)
{
    if (m_disposed)
        return;
    const qint64 now = m_clock();
    if (m_lastUpdate && now - *m_lastUpdate < throttleMs) {
        // A change at 100 ms and a report at 106 start the timer with 10 ms. Later reports replace
        // the date but leave the timer running. The outer optional says whether a report waits,
        // the inner one whether it names a day.
        m_pending = date;
        if (!m_pendingTimer.isActive())
            m_pendingTimer.start(int(throttleMs - (now - *m_lastUpdate)));
        return;
    }
    m_pending.reset();
    m_pendingTimer.stop();
    apply(date);
}

void PlanningPageHoverState::apply(const std::optional<QDateTime> &date)
{
    // A repeated day opens no new window.
    if (date == m_hoveredDate)
        return;
    m_lastUpdate = m_clock();
    m_hoveredDate = date;
    emit hoveredDateChanged();
}

void PlanningPageHoverState::clearHover()
{
    m_pending.reset();
    m_pendingTimer.stop();
    m_hoveredDate.reset();
    emit hoveredDateChanged();
}

void PlanningPageHoverState::dispose()
{
    m_disposed = true;
    m_pending.reset();
    m_pendingTimer.stop();
}

}  // namespace zavoriz

#include "moc_planning_hover_state.cpp"
