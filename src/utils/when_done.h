#pragma once

#include "utils/recover_failure.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace zavoriz {

// Logs at ERROR that a future ended in an exception (used by whenDone and logFailures).
void reportFutureFailure(const QString &what, const QString &error);
// The text of an exception, looking inside the wrapper QtConcurrent puts around non-Qt ones.
QString describeException(std::exception_ptr error);

// Runs fn(error, done) on `owner`'s thread when `future` finishes, unless `owner` was destroyed
// first: `error` is the exception the future ended in, or null. For callers that handle a
// failure themselves (whenDone logs it and skips the callback).
template <typename T, typename Fn>
QFutureWatcher<T> *whenSettled(const QFuture<T> &future, QObject *owner, Fn &&fn)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, fn = std::forward<Fn>(fn)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> done = watcher->future();
                         std::exception_ptr error;
                         try {
                             done.waitForFinished(); // already finished: rethrows a stored exception
                         } catch (...) {
                             error = std::current_exception();
                         }
                         fn(error, done);
                     });
    watcher->setFuture(future);
    return watcher;
}

// Runs fn(result) (or fn() for QFuture<void>) on `owner`'s thread when `future` finishes, unless
// `owner` was destroyed first: the watcher belongs to the owner and dies with it, so the
// callback never runs on a dead view. Use it in views, dialogs and anything closable where
// nothing waits on what the callback returns (thenIn() where something does). A future that
// fails is logged and fn is not called; a cancelled future (or one without a result) does not
// call fn either.
//
//   whenDone(repository.loadLaps(id), this, [this](QList<Lap> laps) { m_laps = laps; render(); });
template <typename T, typename Fn>
QFutureWatcher<T> *whenDone(const QFuture<T> &future, QObject *owner, Fn &&fn)
{
    return whenSettled(future, owner,
                       [fn = std::forward<Fn>(fn)](std::exception_ptr error, const QFuture<T> &done) mutable {
                           if (error) {
                               reportFutureFailure(QStringLiteral("A background task"), describeException(error));
                               return;
                           }
                           if (done.isCanceled())
                               return;
                           if constexpr (std::is_void_v<T>) {
                               fn();
                           } else {
                               if (done.resultCount() == 0)
                                   return;
                               fn(done.result());
                           }
                       });
}

// Runs onValue(result) (onValue() for QFuture<void>) or onError(text) on `owner`'s thread when
// the future ends, unless the owner is gone by then. A future without a result, or an onValue
// that throws, is an error.
template <typename T, typename OnValue, typename OnError>
QFutureWatcher<T> *whenSettled(const QFuture<T> &future, QObject *owner, OnValue onValue, OnError onError)
{
    return whenSettled(future, owner,
                       [onValue = std::move(onValue), onError = std::move(onError)](
                           std::exception_ptr error, const QFuture<T> &done) mutable {
                           if (error)
                               return onError(describeException(error));
                           try { // a callback that throws reports as the failure
                               if constexpr (std::is_void_v<T>) {
                                   onValue();
                               } else {
                                   if (done.resultCount() == 0)
                                       return onError(QStringLiteral("no result"));
                                   onValue(done.result());
                               }
                           } catch (...) {
                               onError(describeException(std::current_exception()));
                           }
                       });
}

// For a future nobody waits on: its failure is logged at ERROR with `what` ("Saving settings").
// A cancelled one (its producer went away, as at shutdown) is no failure of its own and goes
// unlogged.
template <typename T>
void logFailures(const QFuture<T> &future, const QString &what)
{
    // The handler runs inside the catch block, so the exception is the current one.
    recoverFailure(future, [what]() {
        try {
            throw;
        } catch (const WorkCancelled &) {
        } catch (...) {
            reportFutureFailure(what, describeException(std::current_exception()));
        }
        if constexpr (!std::is_void_v<T>)
            return T{};
    });
}

}  // namespace zavoriz
