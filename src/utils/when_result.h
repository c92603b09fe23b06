#pragma once

#include "utils/when_done.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <exception>

namespace zavoriz {

// Like whenDone(), for views that show a failure themselves: on `owner`'s thread, onResult(result)
// when `future` ends with a result, else onError(text) with the text of its exception ("unknown
// error" for a future cancelled without one). Nothing runs once `owner` is gone.
template <typename T, typename OnResult, typename OnError>
QFutureWatcher<T> *whenResult(const QFuture<T> &future, QObject *owner, OnResult onResult, OnError onError)
{
    return whenSettled(future, owner,
                       [onResult = std::move(onResult), onError = std::move(onError)](
                           std::exception_ptr error, const QFuture<T> &done) mutable {
                           if (!error && done.resultCount() > 0)
                               onResult(done.result());
                           else
                               onError(describeException(error));
                       });
}

}  // namespace zavoriz
