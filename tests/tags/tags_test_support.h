#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QSignalSpy>

namespace zavoriz::testing {

// Waits for a future that finishes on the UI thread (through whenDone or a watcher), letting the
// event loop run meanwhile. True when it finished within the time.
template <typename T>
bool finishes(const QFuture<T> &future, int timeoutMs = 10000)
{
    if (future.isFinished())
        return true;
    QFutureWatcher<T> watcher;
    QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return future.isFinished() || done.wait(timeoutMs) || future.isFinished();
}

} // namespace zavoriz::testing

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace zavoriz::testing {

// Runs the event loop until the condition holds (checked at every event and every 5 ms), or the
// time is up. True when it holds. Nothing sleeps: the loop waits for events.
inline bool eventually(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return condition();
}

} // namespace zavoriz::testing
