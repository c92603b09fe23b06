#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

namespace zavoriz {

// Runs this thread's event loop until the future has finished: for work whose steps continue
// on this thread (controllers, tools, benchmarks of them). It sleeps in the loop, so it spends
// no CPU time polling. Not for the UI thread of a running view: a nested loop there lets other
// events in.
template <typename T>
void awaitFuture(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

} // namespace zavoriz
