#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace zavoriz {

// Small pieces for asynchronous work written as chains of futures on the UI thread.
//
//   return fetch().then(uiThread(), [](HttpResult r) { return save(r); }).unwrap();
//
// uiThread() is the application object: it outlives every chain, so a continuation given it
// always runs, on the UI thread.
inline QObject *uiThread()
{
    return QCoreApplication::instance();
}

// A future that already holds the value. (QtFuture::makeReadyFuture takes a QList as a list
// of results, not as one value; this never does.)
template <typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// A future that already failed with the exception.
template <typename T = void>
QFuture<T> failedFuture(std::exception_ptr error)
{
    return QtFuture::makeExceptionalFuture<T>(std::move(error));
}

// A future that finishes on the UI thread after the pause (at once for none).
inline QFuture<void> pauseFor(std::chrono::milliseconds pause)
{
    if (pause.count() <= 0)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(pause, uiThread(), [promise] { promise->finish(); });
    return promise->future();
}

// Runs step(0), step(1), ... step(count - 1) one after another on the UI thread, each started
// when the one before it finished; the first failure ends the loop and fails the future.
inline QFuture<void> forEachInTurn(int count, std::function<QFuture<void>(int index)> step)
{
    struct Loop {
        int count;
        std::function<QFuture<void>(int)> step;
        static QFuture<void> from(std::shared_ptr<Loop> loop, int index)
        {
            if (index >= loop->count)
                return QtFuture::makeReadyFuture();
            QFuture<void> current;
            try {
                current = loop->step(index);
            } catch (...) {
                return failedFuture(std::current_exception());
            }
            return current.then(uiThread(), [loop, index] { return from(loop, index + 1); }).unwrap();
        }
    };
    return Loop::from(std::make_shared<Loop>(Loop{count, std::move(step)}), 0);
}

}  // namespace zavoriz
