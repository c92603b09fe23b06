/*
 * Mirrors the controller's window list as frames over a page. Frame callbacks work out a new
 * rectangle and hand it to the controller instead of moving the frame; render(), run on
 * windowsChanged, reads the list back and creates, moves, shows, stacks or drops frames to match.
 * The list's order is the stacking order, and its last window is the active one.
 */
#include "common_components/window/views/zavoriz_window_manager_widget.h"

#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/zavoriz_window_manager_controller.h"

#include <QPropertyAnimation>
#include <QSet>

namespace zavoriz {

ZavorizWindowManagerWidget::ZavorizWindowManagerWidget(ZavorizWindowManagerController &controller, QWidget *page,
                                                       QWidget *parent)
    : QWidget(parent), m_controller(controller), m_page(page)
{
    if (page)
        page->setParent(this);
    connect(&controller, &ZavorizWindowManagerController::windowsChanged, this, &ZavorizWindowManagerWidget::render);
    // Picks up windows the controller already holds, for which no signal will come.
    render();
}

ZavorizResizableWindow *ZavorizWindowManagerWidget::frameOf(const QString &id) const
{
    return m_frames.value(id);
}

void ZavorizWindowManagerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
    m_controller.setMainSize(QSizeF(size()));
}

// The callbacks capture the id and look the index up on each call, because an index can change
// while the frame lives.
ZavorizResizableWindow *ZavorizWindowManagerWidget::makeFrame(const QString &id, QWidget *content, const QString &title)
{
    ZavorizWindowManagerController *controller = &m_controller;
    ZavorizResizableWindow::Callbacks callbacks;
    callbacks.close = [controller, id] { controller->removeDetailViewWindow(controller->indexOf(id)); };
    callbacks.hide = [controller, id] { controller->hideDetailViewWindow(controller->indexOf(id)); };
    callbacks.snap = [this, controller, id](SnapPosition position) {
        controller->updateDetailViewPosition(controller->indexOf(id), snapRectangle(position, QSizeF(size())), true);
    };
    callbacks.drag = [this, controller, id](double dx, double dy) {
        const int index = controller->indexOf(id);
        if (index < 0)
            return;
        // The step starts from the controller's rectangle, not the frame's geometry, which is
        // rounded to whole pixels and lags behind during an animation.
        controller->updateDetailViewPosition(index, dragRectangle(controller->getDetailViewPosition(index), dx, dy, QSizeF(size())));
    };
    callbacks.resize = [this, controller, id](double dx, double dy, ResizeDirection direction) {
        const int index = controller->indexOf(id);
        if (index < 0)
            return;
        // An empty result means the step is refused, and the window keeps its rectangle.
        if (const auto next = resizeRectangle(controller->getDetailViewPosition(index), dx, dy, direction, QSizeF(size())))
            controller->updateDetailViewPosition(index, *next);
    };
    callbacks.tap = [controller, id] {
        // A click in the window that is already last asks for nothing, which also absorbs repeated
        // taps from one click.
        if (controller->indexOf(id) >= 0 && controller->windows().last().id != id)
            controller->focusWindow(id);
    };
    auto *frame = new ZavorizResizableWindow(title, content, true, false, std::move(callbacks), this);
    frame->setObjectName(id);
    return frame;
}

// Drops frames whose window is gone first, then walks the list from bottom to top. Safe to run
// repeatedly: a frame already in place is not moved again.
void ZavorizWindowManagerWidget::render()
{
    const QList<ZavorizDetailViewWindow> &windows = m_controller.windows();
    QSet<QString> alive;
    for (const ZavorizDetailViewWindow &window : windows)
        alive.insert(window.id);
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (!alive.contains(it.key())) {
            if (QPropertyAnimation *animation = m_animations.take(it.key()))
                animation->stop();
            // render() can run from within a callback of this very frame, such as its close
            // button, so the deletion waits for the event loop.
            if (it.value())
                it.value()->deleteLater();
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < windows.size(); ++i) {
        const ZavorizDetailViewWindow &window = windows.at(i);
        ZavorizResizableWindow *frame = m_frames.value(window.id);
        if (!frame) {
            // Content that is gone or is no widget gives null, and the frame then draws nothing.
            auto *content = qobject_cast<QWidget *>(window.content.data());
            frame = makeFrame(window.id, content, window.title);
            // A new frame starts at its target, so it opens without an animation.
            frame->setGeometry(window.position.toRect());
            m_frames.insert(window.id, frame);
        }
        frame->setTitle(m_controller.getUniqueWindowTitle(i));
        frame->setActive(i == windows.size() - 1);
        const QRect target = window.position.toRect();
        QPropertyAnimation *running = m_animations.value(window.id);
        // An animation already heading for the same target is left running; restarting it on each
        // signal would begin its 200 ms anew.
        if (frame->geometry() != target && (!running || running->endValue().toRect() != target)) {
            if (running)
                running->stop();
            if (window.animate && frame->isVisible()) {
                auto *animation = new QPropertyAnimation(frame, "geometry", frame);
                animation->setDuration(kAnimationMs);
                animation->setEasingCurve(QEasingCurve::InOutCubic);
                animation->setStartValue(frame->geometry());
                animation->setEndValue(target);
                // The animation deletes itself when it stops, and the QPointer in m_animations
                // then reads as null, meaning none is running.
                animation->start(QAbstractAnimation::DeleteWhenStopped);
                m_animations.insert(window.id, animation);
            } else {
                frame->setGeometry(target);
            }
        }
        // Hidden windows keep their content mounted, only invisible.
        frame->setVisible(window.visible);
        // Raising in list order leaves the last window on top, and each frame pulls its shadow
        // along just below itself.
        frame->raise();
    }
}

} // namespace zavoriz

#include "moc_zavoriz_window_manager_widget.cpp"
