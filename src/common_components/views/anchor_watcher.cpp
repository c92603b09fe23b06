/*
 * Calls back when an anchor widget moves, resizes or is hidden, by filtering the events of the
 * anchor and its parents.
 */
#include "common_components/views/anchor_watcher.h"

#include <QEvent>

#include <utility>

namespace zavoriz {

AnchorWatcher::AnchorWatcher(std::function<void()> moved, std::function<void()> hidden, QObject *parent)
    : QObject(parent), m_moved(std::move(moved)), m_hidden(std::move(hidden))
{
}

AnchorWatcher::~AnchorWatcher()
{
    stop();
}

void AnchorWatcher::watch(QWidget *anchor)
{
    stop();
    QWidget *window = anchor ? anchor->window() : nullptr;
    // A widget gets no Move event when only a parent moves, so the parents are watched too. The
    // window is left out, since its moves do not change the anchor's place inside it.
    for (QWidget *w = anchor; w && w != window; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.emplace_back(w);
    }
}

void AnchorWatcher::stop()
{
    for (const QPointer<QWidget> &watched : std::exchange(m_watched, {}))
        if (watched)
            watched->removeEventFilter(this);
}

bool AnchorWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (m_moved)
            m_moved();
        break;
    case QEvent::Hide:
        if (m_hidden)
            m_hidden();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavoriz
