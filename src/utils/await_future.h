#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

#include <stdexcept>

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

// The result of the future, waited for without an event loop (for worker threads). A failed future
// throws its error; one that ends without a result (cancelled, its producer gone, as at the
// app's exit) throws a runtime_error with `what`, where result() would read a result that is
// not there.
template <typename T>
T resultOrThrow(QFuture<T> future, const char *what)
{
    future.waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        throw std::runtime_error(what);
    return future.result();
}

} // namespace zavoriz
