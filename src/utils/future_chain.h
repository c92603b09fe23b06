#pragma once

#include "utils/fulfil_promise.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace zavoriz {

// Small pieces for asynchronous work written as chains of futures on the UI thread.
//
//   return thenIn(fetch(), uiThread(), [](HttpResult r) { return save(r); }).unwrap();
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

// The workers for work that waits on other futures while it runs: a sync that awaits its
// requests and saves, a lookup that awaits its reads. The global pool has as many workers as
// the machine has cores, one on a one-core machine; work waiting there could hold every worker
// while what it waits for (a response's decoding, a settings read, a conversion of rows) is
// queued behind it, and wait forever. (Waiting on the future of a QtConcurrent::run that has not
// started runs it on the waiting thread instead; the future of a continuation or a promise
// cannot be run so.) These workers only wait, so they can be many, and the global pool stays
// free for the work they wait on.
inline QThreadPool &waitingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

// Runs work on a worker of the pool (the global pool unless given). Unlike QtConcurrent::run,
// the future fails with work's own exception (not a wrapper), so callers can tell errors apart
// by type. Work that waits on other futures runs on waitingPool().
template <typename T>
QFuture<T> runInBackground(std::function<T()> work, QThreadPool *pool = QThreadPool::globalInstance())
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    pool->start([promise, work = std::move(work)] { fulfilPromise(*promise, work); });
    return promise->future();
}

template <typename T>
QFuture<T> runWaitingInBackground(std::function<T()> work)
{
    return runInBackground<T>(std::move(work), &waitingPool());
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
// when the one before it finished; the first failure ends the loop and fails the future. Steps
// that finish at once are run in a plain loop and the whole run has one promise, so neither the
// stack nor a chain of futures grows with the count.
inline QFuture<void> forEachInTurn(int count, std::function<QFuture<void>(int index)> step)
{
    struct Loop {
        int count = 0;
        std::function<QFuture<void>(int)> step;
        QPromise<void> promise;

        // The exception a finished step holds, or none.
        static std::exception_ptr failureOf(QFuture<void> &done)
        {
            try {
                done.waitForFinished();
            } catch (...) {
                return std::current_exception();
            }
            if (done.isCanceled())
                return std::make_exception_ptr(std::runtime_error("a step was cancelled"));
            return {};
        }

        void fail(std::exception_ptr error)
        {
            promise.setException(error);
            promise.finish();
        }

        static void next(std::shared_ptr<Loop> loop, int index)
        {
            while (index < loop->count) {
                QFuture<void> current;
                try {
                    current = loop->step(index);
                } catch (...) {
                    loop->fail(std::current_exception());
                    return;
                }
                if (!current.isFinished()) {
                    thenIn(current, uiThread(), [loop, index](QFuture<void> done) {
                        if (std::exception_ptr error = failureOf(done))
                            loop->fail(error);
                        else
                            next(loop, index + 1);
                    });
                    return;
                }
                if (std::exception_ptr error = failureOf(current)) {
                    loop->fail(error);
                    return;
                }
                ++index;
            }
            loop->promise.finish();
        }
    };
    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->step = std::move(step);
    loop->promise.start();
    QFuture<void> done = loop->promise.future();
    Loop::next(loop, 0);
    return done;
}

// Waits for all the futures: finishes once every one has finished, failing with the first
// failure in list order (after all have ended).
inline QFuture<void> whenAllFinished(QList<QFuture<void>> futures)
{
    struct Join {
        QList<QFuture<void>> futures;
        int remaining = 0;
        QPromise<void> promise;
    };
    auto join = std::make_shared<Join>();
    join->futures = futures;
    join->remaining = int(futures.size());
    join->promise.start();
    QFuture<void> done = join->promise.future();
    const auto finishOne = [join] {
        if (--join->remaining > 0)
            return;
        for (QFuture<void> &future : join->futures) {
            try {
                future.waitForFinished();
            } catch (...) {
                join->promise.setException(std::current_exception());
                break;
            }
        }
        join->promise.finish();
    };
    if (futures.isEmpty())
        join->promise.finish();
    for (QFuture<void> &future : futures)
        thenIn(future, uiThread(), [finishOne](QFuture<void>) { finishOne(); });
    return done;
}

}  // namespace zavoriz
