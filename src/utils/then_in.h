#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace zavoriz {

// future.then(context, fn) and future.onFailed(context, fn) that a context destroyed while the
// future runs cannot crash. Qt's own forms check the context through a QPointer on the thread
// that finishes the future and then post the continuation to it: a context destroyed on its own
// thread between the two leaves an event for a dead object in the queue. Here the post and the
// context's destruction take one lock, so the continuation is either posted before the context
// goes (and removed with its events) or not posted at all.
//
// Otherwise they are Qt's forms: fn runs on the context's thread (at once when the future
// finishes on it), takes what then() or onFailed() would give it, and the returned future holds
// its outcome; once the context is gone, fn never runs and the future is cancelled.
//
//   return thenIn(store.load(), this, [this](QList<Lap> laps) { m_laps = laps; return laps.size(); });

namespace detail {

template <typename F> struct FutureValue;
template <typename R> struct FutureValue<QFuture<R>> {
    using type = R;
};

// Hands the outcome of a finished future on to the promise: its result moved, its exception,
// or its cancellation.
template <typename R> void handOn(QFuture<R> from, QPromise<R> &to)
{
    try {
        from.waitForFinished(); // finished: rethrows a stored exception
    } catch (...) {
        to.setException(std::current_exception());
        to.finish();
        return;
    }
    if constexpr (!std::is_void_v<R>) {
        if (!from.isCanceled() && from.resultCount() > 0) {
            to.addResult(from.takeResult());
            to.finish();
            return;
        }
    } else if (!from.isCanceled()) {
        to.finish();
        return;
    }
    to.future().cancel();
    to.finish();
}

// Runs attach(parent) on the context's thread once `parent` has finished; attach hangs one of
// Qt's synchronous continuations on the finished future, which runs it there and then.
template <typename T, typename Attach> auto continueIn(QFuture<T> parent, QObject *context, Attach attach)
{
    using R = typename FutureValue<decltype(attach(std::declval<QFuture<T>>()))>::type;
    struct Step {
        std::mutex lock;
        QObject *context = nullptr;
        bool settled = false; // run, or the context is gone
        QMetaObject::Connection watch;
        Attach attach;
        QPromise<R> out;

        explicit Step(Attach a) : attach(std::move(a)) {}

        static void run(const std::shared_ptr<Step> &step, const QFuture<T> &done)
        {
            {
                const std::lock_guard guard(step->lock);
                if (step->settled)
                    return;
                step->settled = true;
            }
            QObject::disconnect(step->watch);
            handOn(step->attach(done), step->out);
        }
    };
    auto step = std::make_shared<Step>(std::move(attach));
    step->context = context;
    step->out.start();
    QFuture<R> result = step->out.future();
    // Destruction only marks the step: the promise is cancelled when the last hold on the step
    // goes, as Qt's own continuation is, so no continuation runs inside the context's destructor.
    step->watch = QObject::connect(context, &QObject::destroyed, [step] {
        const std::lock_guard guard(step->lock);
        step->settled = true;
    });
    parent.then(QtFuture::Launch::Sync, [step](const QFuture<T> &done) {
        std::unique_lock guard(step->lock);
        if (step->settled)
            return;
        if (step->context->thread() == QThread::currentThread()) {
            guard.unlock();
            Step::run(step, done);
            return;
        }
        QMetaObject::invokeMethod(
            step->context, [step, done] { Step::run(step, done); }, Qt::QueuedConnection);
    });
    return result;
}

} // namespace detail

template <typename T, typename Fn> auto thenIn(const QFuture<T> &future, QObject *context, Fn &&fn)
{
    return detail::continueIn(future, context, [fn = std::forward<Fn>(fn)](QFuture<T> done) mutable {
        return done.then(QtFuture::Launch::Sync, std::move(fn));
    });
}

template <typename T, typename Fn> QFuture<T> onFailedIn(const QFuture<T> &future, QObject *context, Fn &&fn)
{
    return detail::continueIn(future, context, [fn = std::forward<Fn>(fn)](QFuture<T> done) mutable {
        return done.onFailed(std::move(fn));
    });
}

} // namespace zavoriz
