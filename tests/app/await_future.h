#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <type_traits>

namespace zavoriz::testing {

// Runs the event loop of the calling thread until `future` finishes (or `limitMs` passes, a
// safety net against hangs), then returns its result. For futures whose work needs this
// thread's event loop, such as the HTTP client's.
template <typename T>
T awaitFuture(QFuture<T> future, int limitMs = 30000)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if (!future.isFinished()) {
        ADD_FAILURE() << "the future did not finish within " << limitMs << " ms";
        if constexpr (!std::is_void_v<T>)
            return T{};
        else
            return;
    }
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

}  // namespace zavoriz::testing
