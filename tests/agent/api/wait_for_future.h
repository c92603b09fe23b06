#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QSignalSpy>

namespace zavoriz {

// Lets the event loop run until the future has finished (its continuations run on this thread).
template <typename T>
bool waitForFuture(const QFuture<T> &future, int timeoutMs = 10000)
{
    QFutureWatcher<T> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return future.isFinished() || finished.wait(timeoutMs) || future.isFinished();
}

}  // namespace zavoriz
