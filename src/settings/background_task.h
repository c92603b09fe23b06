#pragma once

#include "utils/fulfil_promise.h"
#include "utils/serial_task_queue.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace zavoriz {

// Runs fn on the global thread pool and returns its result as a future. An exception thrown by
// fn fails the future with that same exception (result() rethrows it, onFailed sees its type).
template <typename Fn> auto runInBackground(Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    using T = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, fn = std::move(fn)]() mutable { fulfilPromise(*promise, fn); });
    return future;
}

// The same, but fn runs on the queue, after everything posted there before it: reads and writes
// of one file posted to one queue happen in the order they were asked.
template <typename Fn> auto runInQueue(SerialTaskQueue &queue, Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    using T = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    queue.post([promise, fn = std::move(fn)]() mutable { fulfilPromise(*promise, fn); });
    return future;
}

} // namespace zavoriz
