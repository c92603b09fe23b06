// Continuations on a context object: they run on its thread with what Qt's then() and
// onFailed() would give them, once each, and a context destroyed while its futures finish on
// workers neither runs them nor leaves an event for a dead object behind.
#include "utils/then_in.h"

#include "app/await_future.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zavoriz {
namespace {

using testing::awaitFuture;

TEST(ThenIn, RunsOnTheContextsThreadWithWhatThenGives)
{
    QObject context;
    Qt::HANDLE ranOn = nullptr;
    QFuture<int> doubled = thenIn(QtConcurrent::run([] { return 21; }), &context, [&](int value) {
        ranOn = QThread::currentThreadId();
        return value * 2;
    });
    EXPECT_EQ(awaitFuture(doubled), 42);
    EXPECT_EQ(ranOn, QThread::currentThreadId());

    // A continuation that takes the future sees its failure; one that takes the value is skipped
    // and its future fails with the same exception.
    QString seen;
    QFuture<int> failing = runInBackground<int>([]() -> int { throw std::runtime_error("no disk"); });
    QFuture<QString> handled = thenIn(failing, &context, [&](QFuture<int> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception &e) {
            seen = QString::fromUtf8(e.what());
        }
        return seen;
    });
    EXPECT_EQ(awaitFuture(handled), QStringLiteral("no disk"));
    bool skipped = true;
    QFuture<void> passed = thenIn(runInBackground<int>([]() -> int { throw std::runtime_error("gone"); }),
                                  &context, [&](int) { skipped = false; });
    awaitFuture(onFailedIn(passed, &context,
                           [&](const std::runtime_error &e) { seen = QString::fromUtf8(e.what()); }));
    EXPECT_TRUE(skipped);
    EXPECT_EQ(seen, QStringLiteral("gone"));

    // A function that returns a future gives that future's outcome.
    QFuture<int> nested =
        thenIn(QtFuture::makeReadyFuture(), &context, [] { return QtConcurrent::run([] { return 7; }); });
    EXPECT_EQ(awaitFuture(nested), 7);
    QFuture<int> failedInside = thenIn(QtFuture::makeReadyFuture(), &context, [] {
        return runInBackground<int>([]() -> int { throw std::runtime_error("inner"); });
    });
    EXPECT_EQ(awaitFuture(onFailedIn(failedInside, &context, [](const std::runtime_error &) { return -2; })),
              -2);
}

TEST(ThenIn, ContinuedFromAWorkerItRunsOnTheContextsThread)
{
    QObject context;
    Qt::HANDLE ranOn = nullptr;
    QFuture<int> continued = QtConcurrent::run([&] {
                                 return thenIn(QtConcurrent::run([] { return 5; }), &context, [&](int value) {
                                     ranOn = QThread::currentThreadId();
                                     return value + 1;
                                 });
                             }).result();
    EXPECT_EQ(awaitFuture(continued), 6);
    EXPECT_EQ(ranOn, QThread::currentThreadId());
}

TEST(ThenIn, AFinishedFutureOnTheContextsThreadRunsAtOnce)
{
    QObject context;
    bool ran = false;
    QFuture<void> done = thenIn(QtFuture::makeReadyFuture(3), &context, [&](int) { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(done.isFinished());
}

TEST(ThenIn, ACancelledFutureCancelsTheContinuedOnesWithoutRunningThem)
{
    QObject context;
    bool ran = false;
    auto first = std::make_shared<QPromise<int>>();
    auto second = std::make_shared<QPromise<int>>();
    first->start();
    second->start();
    QFuture<void> continued = thenIn(first->future(), &context, [&](QFuture<int>) { ran = true; });
    QFuture<int> recovered = onFailedIn(second->future(), &context, [] { return -1; });
    QThreadPool::globalInstance()->start([first, second] {
        for (const auto &promise : {first, second}) {
            promise->future().cancel();
            promise->finish();
        }
    });
    awaitFuture(continued);
    awaitFuture(QFuture<void>(recovered)); // a cancelled future has no result to hand out
    EXPECT_FALSE(ran);
    EXPECT_TRUE(continued.isCanceled());
    EXPECT_TRUE(recovered.isCanceled());
}

TEST(ThenIn, OnFailedInPassesAResultAndRecoversAFailure)
{
    QObject context;
    EXPECT_EQ(awaitFuture(onFailedIn(QtConcurrent::run([] { return 5; }), &context, [] { return -1; })), 5);
    EXPECT_EQ(awaitFuture(onFailedIn(runInBackground<int>([]() -> int { throw std::logic_error("bad"); }),
                                     &context, [](const std::logic_error &) { return -1; })),
              -1);
}

TEST(ThenIn, AContextDestroyedFirstNeverRunsItAndCancelsTheFuture)
{
    QPromise<int> promise;
    promise.start();
    bool ran = false;
    QFuture<void> continued;
    {
        QObject context;
        continued = thenIn(promise.future(), &context, [&](int) { ran = true; });
    }
    promise.addResult(1);
    promise.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(continued.isCanceled());

    // The same when the future has finished on a worker and the continuation waits in the
    // context's queue.
    auto *context = new QObject;
    auto later = std::make_shared<QPromise<int>>();
    later->start();
    continued = thenIn(later->future(), context, [&](int) { ran = true; });
    QThreadPool::globalInstance()->start([later] {
        later->addResult(2);
        later->finish();
    });
    QThreadPool::globalInstance()->waitForDone();
    delete context;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(continued.isCanceled());
}

// Contexts destroyed while workers finish their futures, many times over: with Qt's own
// then(context, ...) some continuations are posted to contexts already gone and the event loop
// crashes on them.
TEST(ThenIn, ContextsDestroyedWhileWorkersFinishLeaveNoEventBehind)
{
    std::atomic<int> ran = 0;
    QList<QFuture<void>> continued;
    for (int round = 0; round < 2000; ++round) {
        auto *context = new QObject;
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        continued.append(thenIn(promise->future(), context, [&ran](int) { ++ran; }));
        QThreadPool::globalInstance()->start([promise] {
            promise->addResult(1);
            promise->finish();
        });
        if (round % 2)
            QThread::yieldCurrentThread();
        delete context;
        if (round % 50 == 0)
            QCoreApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);
    for (const QFuture<void> &f : continued)
        EXPECT_TRUE(f.isCanceled());
}

// Futures that workers finish while they are being continued: Qt's own continuations, hung on
// a future in the middle of finishing, can run twice and crash on their moved-from promise.
TEST(ThenIn, AFutureFinishingWhileItIsContinuedRunsItsContinuationOnce)
{
    QObject context;
    int ran = 0;
    constexpr int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        auto go = std::make_shared<std::atomic<bool>>(false);
        QThreadPool::globalInstance()->start([promise, go] {
            while (!go->load()) {
            }
            promise->addResult(1);
            promise->finish();
        });
        go->store(true);
        for (volatile int spin = 0; spin < round % 300; spin = spin + 1) {
        }
        QFuture<void> continued = onFailedIn(thenIn(promise->future(), &context, [&ran](int) { ++ran; }), &context,
                                             [](const std::exception &) {});
        while (!continued.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(ran, rounds);
}

// Continuations on a pool's workers, as Qt's then(pool, ...) and then(Launch::Async, ...).
TEST(AndThenOn, RunsOnAWorkerOfThePoolWithWhatThenGives)
{
    QThreadPool pool;
    QThread *ranOn = nullptr;
    int busy = 0;
    QFuture<int> doubled = andThenOn(QtFuture::makeReadyFuture(21), &pool, [&](int value) {
        ranOn = QThread::currentThread();
        busy = pool.activeThreadCount();
        return value * 2;
    });
    EXPECT_EQ(awaitFuture(doubled), 42);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(busy, 1);

    QThread *asyncOn = nullptr;
    EXPECT_EQ(awaitFuture(andThenAsync(QtConcurrent::run([] { return 4; }),
                                       [&](int value) {
                                           asyncOn = QThread::currentThread();
                                           return value + 1;
                                       })),
              5);
    EXPECT_NE(asyncOn, QThread::currentThread());

    // A function that takes the future sees its failure; one that takes the value is skipped and
    // its future fails with the same exception; one that throws fails its future.
    QFuture<QString> seen =
        andThenOn(runInBackground<int>([]() -> int { throw std::runtime_error("no disk"); }), &pool,
                  [](QFuture<int> done) {
                      try {
                          done.waitForFinished();
                      } catch (const std::exception &e) {
                          return QString::fromUtf8(e.what());
                      }
                      return QString();
                  });
    EXPECT_EQ(awaitFuture(seen), QStringLiteral("no disk"));
    std::atomic<bool> skipped = true;
    QFuture<int> passed = andThenOn(runInBackground<int>([]() -> int { throw std::runtime_error("gone"); }),
                                    &pool, [&](int value) {
                                        skipped = false;
                                        return value;
                                    });
    EXPECT_EQ(
        awaitFuture(ifFailed(passed, [](const std::runtime_error &e) { return int(std::strlen(e.what())); })),
        4);
    EXPECT_TRUE(skipped.load());
    QFuture<void> thrown =
        andThenOn(QtFuture::makeReadyFuture(), &pool, [] { throw std::logic_error("bad"); });
    EXPECT_EQ(
        awaitFuture(ifFailed(andThen(thrown, [] { return 0; }), [](const std::logic_error &) { return -1; })),
        -1);

    // A returned future stays nested until unwrapped.
    QFuture<int> nested = unwrapped(
        andThenOn(QtFuture::makeReadyFuture(), &pool, [] { return QtConcurrent::run([] { return 7; }); }));
    EXPECT_EQ(awaitFuture(nested), 7);
}

TEST(AndThenOn, ACancelledFutureCancelsTheContinuedOneWithoutRunningIt)
{
    QThreadPool pool;
    std::atomic<bool> ran = false;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<void> continued = andThenOn(promise->future(), &pool, [&](QFuture<int>) { ran = true; });
    QThreadPool::globalInstance()->start([promise] {
        promise->future().cancel();
        promise->finish();
    });
    awaitFuture(continued);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(continued.isCanceled());
}

// Hung on futures that workers are just finishing, each continuation runs once.
TEST(AndThenOn, AFutureFinishingWhileItIsContinuedRunsItsContinuationOnce)
{
    QThreadPool pool;
    std::atomic<int> ran = 0;
    constexpr int rounds = 5000;
    for (int round = 0; round < rounds; ++round) {
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        auto go = std::make_shared<std::atomic<bool>>(false);
        QThreadPool::globalInstance()->start([promise, go] {
            while (!go->load()) {
            }
            promise->addResult(1);
            promise->finish();
        });
        go->store(true);
        for (volatile int spin = 0; spin < round % 300; spin = spin + 1) {
        }
        awaitFuture(andThenOn(promise->future(), &pool, [&ran](int) { ++ran; }));
    }
    pool.waitForDone();
    EXPECT_EQ(ran.load(), rounds);
}

} // namespace
} // namespace zavoriz
