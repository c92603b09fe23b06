#pragma once

#include <QFrame>
#include <QMouseEvent>

#include <functional>
#include <utility>

namespace zavoriz {

// A framed row of the planner's dialogs that runs its action on a primary click (no action: a
// plain frame with the ordinary cursor). UI thread.
class ClickableCard final : public QFrame {
public:
    ClickableCard(std::function<void()> onClick, QWidget *parent) : QFrame(parent), m_onClick(std::move(onClick))
    {
        if (m_onClick)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace zavoriz
