#pragma once

#include <QFuture>
#include <QObject>

#include "utils/then_in.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zavoriz {

// What a cancelled future stands for in recoverFailure: the work it waited for ended without an
// answer (a promise dropped unfinished, a database closed under it, a continuation whose context
// was destroyed).
class WorkCancelled : public std::runtime_error {
public:
    WorkCancelled() : std::runtime_error("The work was cancelled") {}
};

namespace detail {

// The future, a cancellation turned into a WorkCancelled failure (Qt calls no then() continuation
// on a cancelled future, and its failure handler reads the result a cancelled one lacks).
template <typename T> QFuture<T> cancelledAsFailure(const QFuture<T> &future)
{
    auto out = std::make_shared<QPromise<T>>();
    out->start();
    QFuture<T> result = out->future();
    onFinished(future, [out](const QFuture<T> &done) {
        bool cancelled = !failureOf(done) && done.isCanceled();
        if constexpr (!std::is_void_v<T>)
            cancelled = cancelled || (!failureOf(done) && done.resultCount() == 0);
        if (!cancelled)
            return handOn(done, *out);
        out->setException(std::make_exception_ptr(WorkCancelled()));
        out->finish();
    });
    return result;
}

} // namespace detail

// future.onFailed(handler) that also holds when the future is cancelled. Qt 6.4's failure
// handler passes on the result of a future that did not fail, and a cancelled future has none:
// reading it crashes (every `.then(...)` after a cancelled step is cancelled too). Here a
// cancellation reaches the handler as a WorkCancelled failure, so the handler's answer stands for
// it as for any failure. A handler for another exception type leaves WorkCancelled to the next
// handler: the returned future then fails with it (and a plain onFailed after it is safe).
//
//   QFuture<QString> error = recoverFailure(save().then([] { return QString(); }),
//                                           [](const std::exception &e) { return QString::fromUtf8(e.what());
//                                           });
//
// With a context the handler runs on the context's thread; once the context is gone it never runs
// and the future is cancelled.
template <typename T, typename Handler> QFuture<T> recoverFailure(QFuture<T> future, Handler &&handler)
{
    return ifFailed(detail::cancelledAsFailure(future), std::forward<Handler>(handler));
}

template <typename T, typename Handler>
QFuture<T> recoverFailure(QFuture<T> future, QObject *context, Handler &&handler)
{
    return onFailedIn(detail::cancelledAsFailure(future), context, std::forward<Handler>(handler));
}

} // namespace zavoriz
