#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QSignalSpy>

namespace zavoriz::testing {

// Waits for a future that finishes on the UI thread (through whenDone or a watcher), letting the
// event loop run meanwhile. True when it finished within the time.
template <typename T>
bool finishes(const QFuture<T> &future, int timeoutMs = 5000)
{
    if (future.isFinished())
        return true;
    QFutureWatcher<T> watcher;
    QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return future.isFinished() || done.wait(timeoutMs) || future.isFinished();
}

} // namespace zavoriz::testing
