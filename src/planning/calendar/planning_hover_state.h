#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace zavoriz {

// Which calendar day the pointer is over on the planning page. Reports come at pointer-event
// rate; one that follows the last accepted update within 16 ms is held and applied when that
// window ends (the last one wins), so no stale day stays highlighted. UI thread; owned by the
// planning page.
class PlanningPageHoverState final : public QObject {
    Q_OBJECT
public:
    // `clock` gives milliseconds of a steady clock (a test's own; by default a monotonic timer).
    explicit PlanningPageHoverState(QObject *parent = nullptr, std::function<qint64()> clock = {});

    const std::optional<QDateTime> &hoveredDate() const { return m_hoveredDate; }
    bool isDisposed() const { return m_disposed; }

    // The day under the pointer (local midnight), or none when it left the days.
    void onCalendarDayHover(const std::optional<QDateTime> &date);
    // No day, at once.
    void clearHover();
    // Every later report is ignored.
    void dispose();

    static constexpr qint64 throttleMs = 16;

signals:
    void hoveredDateChanged();

private:
    void apply(const std::optional<QDateTime> &date);

    std::function<qint64()> m_clock;
    QElapsedTimer m_steady;
    std::optional<QDateTime> m_hoveredDate;
    std::optional<qint64> m_lastUpdate;
    std::optional<std::optional<QDateTime>> m_pending;
    QTimer m_pendingTimer;
    bool m_disposed = false;
};

}  // namespace zavoriz
