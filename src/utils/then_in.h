#pragma once

#include "utils/fulfil_promise.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavoriz {

// future.then(context, fn) and future.onFailed(context, fn) without the two faults Qt 6.4 has in
// them. Its context form checks the context through a QPointer on the thread that finishes the
// future and then posts the continuation to it: a context destroyed on its own thread in between
// leaves an event for a dead object in the queue. And a continuation hung on a future that
// another thread is finishing at that moment can run twice (the second time on a moved-from
// promise, which crashes). Here the post and the context's destruction take one lock, and the
// continuation is hung so that a second run does nothing.
//
// Otherwise they are Qt's forms: fn runs on the context's thread (at once when the future has
// already finished and this is that thread, within the finishing call when it finishes there),
// takes what then() or onFailed() would give it, and the returned future holds its outcome; once
// the context is gone, fn never runs and the future is cancelled. Unlike Qt's then(), a function
// that returns a future gives thenIn() that future's outcome, without an unwrap(): Qt's unwrap()
// hangs a continuation on the inner future, which a worker may be finishing.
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

// Calls fn(future) once the future has finished, on the thread that finishes it (at once when it
// has). Qt 6.4 runs a continuation hung on a future that another thread is just finishing twice,
// and its own continuations crash the second time; this one is hung through the same slot but
// runs once.
struct ContinuationSlot : QFutureInterfaceBase {
    using Continuation = std::function<void(const QFutureInterfaceBase &)>;
    static void hang(const QFutureInterfaceBase &target, Continuation continuation)
    {
        using Set = void (QFutureInterfaceBase::*)(Continuation);
        QFutureInterfaceBase shared(target);
        (shared.*static_cast<Set>(&ContinuationSlot::setContinuation))(std::move(continuation));
    }
};

template <typename T, typename Fn> void onFinished(const QFuture<T> &future, Fn fn)
{
    // Taken out on the first run, so what fn holds goes with it even while Qt keeps the slot.
    struct Once {
        std::mutex lock;
        std::optional<Fn> fn;
    };
    auto once = std::make_shared<Once>();
    once->fn.emplace(std::move(fn));
    ContinuationSlot::hang(QFutureInterfaceBase::get(future), [once](const QFutureInterfaceBase &parent) {
        std::optional<Fn> taken;
        {
            const std::lock_guard guard(once->lock);
            if (once->fn) {
                taken.emplace(std::move(*once->fn));
                once->fn.reset();
            }
        }
        if (taken)
            (*taken)(QFutureInterface<T>(parent).future());
    });
}

// Calls handler(future) once the future has finished, on the context's thread: at once when it
// has and this is that thread, within the finishing call when the future finishes there (as Qt
// does), else through the context's event queue. Once the context is gone the handler never
// runs: the context's destruction and the post take one lock, so the handler is posted before
// the context goes (and removed with its events) or not at all.
template <typename T, typename Handler> struct ContextRelay {
    std::mutex lock;
    QObject *context = nullptr;
    bool settled = false; // run, or the context is gone
    QMetaObject::Connection watch;
    Handler handler;

    ContextRelay(QObject *c, Handler h) : context(c), handler(std::move(h)) {}

    static void run(const std::shared_ptr<ContextRelay> &relay, const QFuture<T> &done)
    {
        {
            const std::lock_guard guard(relay->lock);
            if (relay->settled)
                return;
            relay->settled = true;
        }
        QObject::disconnect(relay->watch);
        relay->handler(done);
    }
    static void deliver(const std::shared_ptr<ContextRelay> &relay, const QFuture<T> &done)
    {
        std::unique_lock guard(relay->lock);
        if (relay->settled)
            return;
        if (relay->context->thread() == QThread::currentThread()) {
            guard.unlock();
            run(relay, done);
            return;
        }
        QMetaObject::invokeMethod(relay->context, [relay, done] { run(relay, done); }, Qt::QueuedConnection);
    }
};

template <typename T, typename Handler> void whenFinishedIn(const QFuture<T> &future, QObject *context, Handler handler)
{
    if (future.isFinished() && context->thread() == QThread::currentThread()) {
        handler(future);
        return;
    }
    using Relay = ContextRelay<T, Handler>;
    auto relay = std::make_shared<Relay>(context, std::move(handler));
    // The context's destruction only marks the relay; the handler (and the promise it holds) goes
    // when the last hold on the relay does, as Qt's own continuation would.
    relay->watch = QObject::connect(context, &QObject::destroyed, [relay] {
        const std::lock_guard guard(relay->lock);
        relay->settled = true;
    });
    onFinished(future, [relay](const QFuture<T> &done) { Relay::deliver(relay, done); });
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

    // Whether `done` ends the step without fn: its failure or cancellation handed on.
    // As Qt's: a function that takes the future sees its failure, one that takes its value does
    // not run and the failure is handed on; a cancelled future runs neither.
    template <typename Out> static bool endsWithout(const QFuture<T> &done, QPromise<Out> &out)
    {
        if (std::exception_ptr error = failureOf(done)) {
            if constexpr (takesFuture)
                return false;
            out.setException(error);
            out.finish();
            return true;
        }
        bool none = done.isCanceled();
        if constexpr (!std::is_void_v<T> && !takesFuture)
            none = none || done.resultCount() == 0;
        if (none) {
            cancel(out);
            return true;
        }
        return false;
    }
    static FnResult call(Fn &fn, const QFuture<T> &done)
    {
        if constexpr (takesFuture)
            return fn(done);
        else if constexpr (std::is_void_v<T>)
            return fn();
        else
            return fn(resultOf(done));
    }

    // What Qt's then(fn) does once `done` has finished.
    static void runPlain(Fn &fn, const QFuture<T> &done, QPromise<FnResult> &out)
    {
        if (!endsWithout(done, out))
            fulfilPromise(out, [&] { return call(fn, done); });
    }

    // The same, a returned future's outcome handed on once it finishes on the context's thread.
    static void run(Fn &fn, const QFuture<T> &done, const std::shared_ptr<QPromise<R>> &out, QObject *context)
    {
        if constexpr (!Nested<FnResult>::future) {
            runPlain(fn, done, *out);
        } else {
            if (endsWithout(done, *out))
                return;
            QFuture<R> nested;
            try {
                nested = call(fn, done);
            } catch (...) {
                out->setException(std::current_exception());
                out->finish();
                return;
            }
            whenFinishedIn(nested, context, [out](const QFuture<R> &finished) { handOn(finished, *out); });
        }
    }
};

template <typename T, typename Fn> struct FailedStep {
    using R = T;
    using Caught = typename FirstParameter<std::decay_t<Fn>>::type;

    // What onFailed(fn) does once `done` has finished: fn runs inside the handler of the
    // exception, so std::current_exception() is the future's.
    static void runPlain(Fn &fn, const QFuture<T> &done, QPromise<T> &out)
    {
        std::exception_ptr error = failureOf(done);
        if (!error)
            return handOn(done, out);
        try {
            std::rethrow_exception(error);
        } catch (std::conditional_t<std::is_void_v<Caught>, int, Caught> e) {
            if constexpr (std::is_void_v<Caught>) {
                out.setException(error); // not reached: an int is never thrown here
                out.finish();
            } else {
                fulfilPromise(out, [&] { return fn(e); });
            }
        } catch (...) {
            if constexpr (std::is_void_v<Caught>) {
                fulfilPromise(out, [&] { return fn(); });
            } else {
                out.setException(error);
                out.finish();
            }
        }
    }
    static void run(Fn &fn, const QFuture<T> &done, const std::shared_ptr<QPromise<T>> &out, QObject *)
    {
        runPlain(fn, done, *out);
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

// future.then(fn) and future.onFailed(fn), continuations without a context: fn runs on the
// thread that finishes the future (at once when it has), takes what Qt's forms would give it,
// and the returned future holds its outcome. Unlike Qt's, they run once when hung on a future
// that another thread is just finishing.
namespace detail {

// Runs Step::runPlain on the thread that finishes `future`, into the returned future.
template <typename Step, typename Out, typename T, typename Fn>
QFuture<Out> continuePlain(const QFuture<T> &future, Fn fn)
{
    auto out = std::make_shared<QPromise<Out>>();
    out->start();
    QFuture<Out> result = out->future();
    onFinished(future,
               [out, fn = std::move(fn)](const QFuture<T> &done) mutable { Step::runPlain(fn, done, *out); });
    return result;
}

} // namespace detail

template <typename T, typename Fn> auto andThen(const QFuture<T> &future, Fn &&fn)
{
    using Step = detail::ThenStep<T, std::decay_t<Fn>>;
    return detail::continuePlain<Step, typename Step::FnResult>(future,
                                                                std::decay_t<Fn>(std::forward<Fn>(fn)));
}

template <typename T, typename Fn> QFuture<T> ifFailed(const QFuture<T> &future, Fn &&fn)
{
    using Step = detail::FailedStep<T, std::decay_t<Fn>>;
    return detail::continuePlain<Step, T>(future, std::decay_t<Fn>(std::forward<Fn>(fn)));
}

// future.then(pool, fn), and future.then(QtFuture::Launch::Async, fn) through andThenAsync() (the
// global pool): fn runs on a worker of the pool once the future has finished, takes what Qt's
// forms would give it, and the returned future holds its outcome (a returned future stays
// nested, as with andThen(): unwrapped() it). A failure fn would not see, or a cancellation, is
// handed on without taking a worker. Unlike Qt's, it runs once when hung on a future that another
// thread is just finishing.
//
//   return unwrapped(andThenAsync(readFirst(), [](const Rows &rows) { return readSecond(rows); }));
template <typename T, typename Fn> auto andThenOn(const QFuture<T> &future, QThreadPool *pool, Fn &&fn)
{
    using Step = detail::ThenStep<T, std::decay_t<Fn>>;
    using Out = typename Step::FnResult;
    auto out = std::make_shared<QPromise<Out>>();
    out->start();
    QFuture<Out> result = out->future();
    detail::onFinished(
        future, [out, pool, fn = std::decay_t<Fn>(std::forward<Fn>(fn))](const QFuture<T> &done) mutable {
            if (Step::endsWithout(done, *out))
                return;
            pool->start([out, done, fn = std::move(fn)]() mutable {
                fulfilPromise(*out, [&]() -> Out { return Step::call(fn, done); });
            });
        });
    return result;
}

template <typename T, typename Fn> auto andThenAsync(const QFuture<T> &future, Fn &&fn)
{
    return andThenOn(future, QThreadPool::globalInstance(), std::forward<Fn>(fn));
}

// future.unwrap() for a future of a future, the inner one continued through andThen().
template <typename X> QFuture<X> unwrapped(const QFuture<QFuture<X>> &outer)
{
    auto out = std::make_shared<QPromise<X>>();
    out->start();
    QFuture<X> result = out->future();
    andThen(outer, [out](const QFuture<QFuture<X>> &done) {
        if (std::exception_ptr error = detail::failureOf(done)) {
            out->setException(error);
            out->finish();
        } else if (done.isCanceled() || done.resultCount() == 0) {
            detail::cancel(*out);
        } else {
            andThen(detail::resultOf(done), [out](const QFuture<X> &inner) { detail::handOn(inner, *out); });
        }
    });
    return result;
}

} // namespace zavoriz
