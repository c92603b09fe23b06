#pragma once

#include <QObject>
#include <QPoint>

class QAbstractScrollArea;
class QTimer;

namespace zavoriz {

// Middle-button auto-scroll of a vertical scroll area: pressing the middle button sets an
// anchor at the pointer; while the pointer is 10 pixels or more above or below it, the content
// scrolls every 15 ms by 0.2 times that distance, towards the pointer. It ends at the next
// button press, or when the middle button is released after the pointer has been more than 10
// pixels away. Owned by the scroll area it serves; UI thread.
class MiddleButtonAutoScroll final : public QObject {
    Q_OBJECT
public:
    explicit MiddleButtonAutoScroll(QAbstractScrollArea *area);

    static constexpr int deadZone = 10;
    static constexpr int tickMs = 15;
    // Pixels to scroll in one tick for a pointer `distance` pixels below (positive) the anchor.
    static int stepFor(int distance);

    bool isActive() const { return m_active; }
    // One tick, as the timer runs it.
    void tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    QAbstractScrollArea *m_area;
    QTimer *m_timer;
    QPoint m_anchor;
    QPoint m_pointer;
    bool m_active = false;
    bool m_movedAway = false;
};

}  // namespace zavoriz
