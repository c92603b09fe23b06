#pragma once

#include "utils/fulfil_promise.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace zavoriz {

// future.then(context, fn) and future.onFailed(context, fn) without the two faults Qt 6.4 has in
// them. Its context form checks the context through a QPointer on the thread that finishes the
// future and then posts the continuation to it: a context destroyed on its own thread in between
// leaves an event for a dead object in the queue. And any continuation hung on a future that
// another thread is finishing at that moment can be run twice (the second time on a moved-from
// promise, which crashes). Here no continuation is hung on the future: a watcher that belongs
// to the context hears that it finished, on the context's thread, and dies with the context.
//
// Otherwise they are Qt's forms: fn runs on the context's thread (at once when the future has
// already finished and this is that thread), takes what then() or onFailed() would give it, and
// the returned future holds its outcome; once the context is gone, fn never runs and the future
// is cancelled. Unlike Qt's then(), a function that returns a future gives thenIn() that
// future's outcome, without an unwrap(): Qt's unwrap() hangs a continuation on the inner future,
// which a worker may be finishing.
//
//   return thenIn(store.load(), this, [this](QList<Lap> laps) { m_laps = laps; return laps.size(); });

namespace detail {

// The first parameter of a callable object or function (void when it takes none).
template <typename F> struct FirstParameter : FirstParameter<decltype(&F::operator())> {};
template <typename R> struct FirstParameter<R (*)()> {
    using type = void;
};
template <typename R, typename A, typename... More> struct FirstParameter<R (*)(A, More...)> {
    using type = A;
};
template <typename R, typename C> struct FirstParameter<R (C::*)()> {
    using type = void;
};
template <typename R, typename C> struct FirstParameter<R (C::*)() const> {
    using type = void;
};
template <typename R, typename C, typename A, typename... More> struct FirstParameter<R (C::*)(A, More...)> {
    using type = A;
};
template <typename R, typename C, typename A, typename... More> struct FirstParameter<R (C::*)(A, More...) const> {
    using type = A;
};

// The exception a finished future ended in, or none.
template <typename T> std::exception_ptr failureOf(const QFuture<T> &done)
{
    try {
        QFuture<T>(done).waitForFinished(); // finished: rethrows a stored exception
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

template <typename R> void cancel(QPromise<R> &out)
{
    out.future().cancel();
    out.finish();
}

// The stored result of a finished future, without a copy.
template <typename T> const T &resultOf(const QFuture<T> &done)
{
    return QFutureInterface<T>(QFutureInterfaceBase::get(done)).resultReference(0);
}

// Calls handler(future) on the context's thread once the future has finished: at once when it
// has and this is that thread, else when a watcher that belongs to the context hears it. Once
// the context is gone the handler never runs; it is dropped with the watcher.
template <typename T, typename Handler>
void whenFinishedIn(const QFuture<T> &future, QObject *context, Handler handler)
{
    if (future.isFinished() && context->thread() == QThread::currentThread()) {
        handler(future);
        return;
    }
    auto *watcher = new QFutureWatcher<T>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future());
                     });
    watcher->setFuture(future);
    if (context->thread() == QThread::currentThread()) {
        watcher->setParent(context);
    } else {
        watcher->moveToThread(context->thread());
        QObject::connect(context, &QObject::destroyed, watcher, [watcher] { delete watcher; });
    }
}

// Hands the outcome of a finished future on to the promise.
template <typename X> void handOn(const QFuture<X> &from, QPromise<X> &to)
{
    if (std::exception_ptr error = failureOf(from)) {
        to.setException(error);
        to.finish();
    } else if constexpr (std::is_void_v<X>) {
        if (from.isCanceled())
            return cancel(to);
        to.finish();
    } else {
        if (from.isCanceled() || from.resultCount() == 0)
            return cancel(to);
        to.addResult(resultOf(from));
        to.finish();
    }
}

template <typename R> struct Nested {
    static constexpr bool future = false;
    using type = R;
};
template <typename X> struct Nested<QFuture<X>> {
    static constexpr bool future = true;
    using type = X;
};

template <typename T, typename Fn> struct ThenStep {
    static constexpr bool takesFuture = std::is_invocable_v<Fn &, QFuture<T>>;
    static auto resultType()
    {
        if constexpr (takesFuture)
            return std::invoke_result<Fn &, QFuture<T>>{};
        else if constexpr (std::is_void_v<T>)
            return std::invoke_result<Fn &>{};
        else
            return std::invoke_result<Fn &, const T &>{};
    }
    using FnResult = typename decltype(resultType())::type;
    // A function that returns a future hands that future's outcome on.
    using R = typename Nested<FnResult>::type;

    // What then(fn) does once `done` has finished.
    static void run(Fn &fn, const QFuture<T> &done, const std::shared_ptr<QPromise<R>> &out, QObject *context)
    {
        const auto call = [&]() -> FnResult {
            if constexpr (takesFuture)
                return fn(done);
            else if constexpr (std::is_void_v<T>)
                return fn();
            else
                return fn(resultOf(done));
        };
        if constexpr (!takesFuture) {
            if (std::exception_ptr error = failureOf(done)) {
                out->setException(error);
                out->finish();
                return;
            }
            if (done.isCanceled())
                return cancel(*out);
            if constexpr (!std::is_void_v<T>) {
                if (done.resultCount() == 0)
                    return cancel(*out);
            }
        }
        if constexpr (Nested<FnResult>::future) {
            QFuture<R> nested;
            try {
                nested = call();
            } catch (...) {
                out->setException(std::current_exception());
                out->finish();
                return;
            }
            whenFinishedIn(nested, context, [out](const QFuture<R> &finished) { handOn(finished, *out); });
        } else {
            fulfilPromise(*out, call);
        }
    }
};

template <typename T, typename Fn> struct FailedStep {
    using R = T;
    using Caught = typename FirstParameter<std::decay_t<Fn>>::type;

    // What onFailed(fn) does once `done` has finished: fn runs inside the handler of the
    // exception, so std::current_exception() is the future's.
    static void run(Fn &fn, const QFuture<T> &done, const std::shared_ptr<QPromise<T>> &out, QObject *)
    {
        std::exception_ptr error = failureOf(done);
        if (!error)
            return handOn(done, *out);
        try {
            std::rethrow_exception(error);
        } catch (std::conditional_t<std::is_void_v<Caught>, int, Caught> e) {
            if constexpr (std::is_void_v<Caught>) {
                out->setException(error); // not reached: an int is never thrown here
                out->finish();
            } else {
                fulfilPromise(*out, [&] { return fn(e); });
            }
        } catch (...) {
            if constexpr (std::is_void_v<Caught>) {
                fulfilPromise(*out, [&] { return fn(); });
            } else {
                out->setException(error);
                out->finish();
            }
        }
    }
};

// Runs Step::run on the context's thread once `future` has finished, unless the context is gone
// (its promise, dropped unfinished, cancels the returned future).
template <typename Step, typename T, typename Fn>
QFuture<typename Step::R> continueIn(const QFuture<T> &future, QObject *context, Fn fn)
{
    auto out = std::make_shared<QPromise<typename Step::R>>();
    out->start();
    QFuture<typename Step::R> result = out->future();
    whenFinishedIn(future, context, [out, context, fn = std::move(fn)](const QFuture<T> &done) mutable {
        Step::run(fn, done, out, context);
    });
    return result;
}

} // namespace detail

template <typename T, typename Fn> auto thenIn(const QFuture<T> &future, QObject *context, Fn &&fn)
{
    using Step = detail::ThenStep<T, std::decay_t<Fn>>;
    return detail::continueIn<Step>(future, context, std::decay_t<Fn>(std::forward<Fn>(fn)));
}

template <typename T, typename Fn> QFuture<T> onFailedIn(const QFuture<T> &future, QObject *context, Fn &&fn)
{
    using Step = detail::FailedStep<T, std::decay_t<Fn>>;
    return detail::continueIn<Step>(future, context, std::decay_t<Fn>(std::forward<Fn>(fn)));
}

} // namespace zavoriz
