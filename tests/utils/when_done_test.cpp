/*
 * Checks how finished, failed and cancelled futures reach their users: through a callback tied to
 * an owner object, through the log, or as an Outcome value. The tests drive the futures with
 * QtConcurrent or with a QPromise they finish or drop themselves, then let the event loop run
 * before they look at the effect. The log tests read back the real log file, which the fixture
 * places in a temporary folder. The last test covers background work that itself waits for other
 * background work.
 */
#include "utils/when_done.h"
#include "utils/future_outcome.h"

#include "app/await_future.h"
#include "support/test_support.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QPromise>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace zavoriz {
namespace {

// Reads the file anew on each call, so it can be polled while another thread is still logging. A
// file that cannot be opened gives empty text.
QString logText()
{
    QFile file(LogManager::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each test gets its own log folder, so messages from one cannot satisfy another. The logger is
// shut down in TearDown, while the folder still exists; the member is destroyed after that.
class WhenDone : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LogManager::initialize(m_dir.path())); }
    void TearDown() override { LogManager::shutdown(); }
    QTemporaryDir m_dir;
};

TEST_F(WhenDone, CallsBackWithTheResultOnTheOwnersThread)
{
    QObject owner;
    int got = 0;
    Qt::HANDLE thread = nullptr;
    QFuture<int> future = QtConcurrent::run([] { return 41 + 1; });
    QFutureWatcher<int> *watcher = whenDone(future, &owner, [&](int value) {
        got = value;
        thread = QThread::currentThreadId();
    });
    QSignalSpy finished(watcher, &QFutureWatcherBase::finished);
    testing::awaitFuture(future);
    // The callback arrives through the event loop of the owner's thread, so a finished future
    // alone is not enough: the pending events must be handled first.
    QCoreApplication::processEvents();
    EXPECT_EQ(got, 42);
    EXPECT_EQ(thread, QThread::currentThreadId());
}

TEST_F(WhenDone, NeverCallsBackAfterTheOwnerIsGone)
{
    QPromise<int> promise;
    promise.start();
    bool called = false;
    {
        // The owner dies at the end of this block while the promise is still open, so the result
        // below comes too late for it.
        QObject owner;
        whenDone(promise.future(), &owner, [&](int) { called = true; });
    }
    promise.addResult(1);
    promise.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(WhenDone, FailedFutureIsLoggedAndSkipsTheCallback)
{
    QObject owner;
    bool called = false;
    QFuture<void> future = QtConcurrent::run([] { throw std::runtime_error("disk full"); });
    whenDone(future, &owner, [&] { called = true; });
    // Waiting rethrows the task's exception here; it is swallowed so that the test can go on to
    // the log.
    try {
        future.waitForFinished();
    } catch (...) {
    }
    QCoreApplication::processEvents();
    // A second round handles what was posted while the first one ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    // The text of the exception is appended after the general message, at error level.
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR async A background task failed | error: disk full")))
        << logText().toStdString();
}

TEST_F(WhenDone, LogFailuresLogsAnUnawaitedFailure)
{
    // The return type is spelled out because a body that just throws would otherwise give a
    // QFuture<void>.
    QFuture<int> future = QtConcurrent::run([]() -> int { throw std::runtime_error("no such row"); });
    logFailures(future, QStringLiteral("Saving the session"));
    try {
        future.waitForFinished();
    } catch (...) {
    }
    // The handler runs on the thread that finished the future, right after it.
    EXPECT_TRUE(QTest::qWaitFor([] { return logText().contains(QStringLiteral("no such row")); }, 10000));
    EXPECT_TRUE(logText().contains(QStringLiteral("Saving the session failed | error: no such row")));
}

// A future nobody waits on may end cancelled (its producer went away, as at shutdown): nothing
// reads the result it does not have, and the log stays quiet about it.
TEST_F(WhenDone, LogFailuresLetsACancelledFutureGoQuietly)
{
    QPromise<int> cancelled;
    cancelled.start();
    logFailures(cancelled.future(), QStringLiteral("Counting the laps"));
    // Destroying an unfinished QPromise cancels its future, which is how a producer that went away
    // looks to the waiting side.
    auto dropped = std::make_unique<QPromise<int>>();
    dropped->start();
    // The continuation never runs for a cancelled future; its own future ends cancelled as well,
    // and that is the one being watched.
    logFailures(dropped->future().then([](int laps) { return laps + 1; }), QStringLiteral("Counting the laps again"));
    cancelled.future().cancel();
    cancelled.finish();
    dropped.reset();
    QCoreApplication::processEvents();
    // The first label is the beginning of the second, so this one check covers both futures.
    EXPECT_FALSE(logText().contains(QStringLiteral("Counting the laps"))) << logText().toStdString();
}

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

// A future that ends cancelled (its producer went away, as at shutdown) settles to a failure;
// results and exceptions settle as before.
TEST(Settle, GivesTheResultTheErrorOrTheCancellation)
{
    QPromise<int> cancelled;
    // Settling is set up before the promise even starts, so the outcome has to follow from the
    // later cancellation.
    QFuture<Outcome<int>> settledCancel = settle(cancelled.future());
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    settledCancel.waitForFinished();
    // Checked first because result() needs a stored result: the settled future must hold one
    // although its source has none.
    ASSERT_EQ(settledCancel.resultCount(), 1);
    EXPECT_FALSE(settledCancel.result().ok());
    EXPECT_FALSE(settledCancel.result().error.isEmpty());

    QPromise<void> cancelledVoid;
    // The same for void, where there is no value and just the outcome tells success from failure.
    QFuture<Outcome<void>> settledVoid = settle(cancelledVoid.future());
    cancelledVoid.start();
    cancelledVoid.future().cancel();
    cancelledVoid.finish();
    settledVoid.waitForFinished();
    ASSERT_EQ(settledVoid.resultCount(), 1);
    EXPECT_FALSE(settledVoid.result().ok());

    QFuture<Outcome<int>> failed = settle(QtConcurrent::run([]() -> int { throw std::runtime_error("disk gone"); }));
    failed.waitForFinished();
    EXPECT_FALSE(failed.result().ok());
    EXPECT_TRUE(failed.result().error.contains(QStringLiteral("disk gone"))) << failed.result().error.toStdString();

    QFuture<Outcome<int>> done = settle(QtConcurrent::run([] { return 7; }));
    done.waitForFinished();
    // The value is dereferenced below, so a failed outcome has to stop the test here.
    ASSERT_TRUE(done.result().ok());
    EXPECT_EQ(*done.result().value, 7);
}

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

// Work that waits on the global pool's work runs on the waiting pool, so it finishes even where
// the global pool has a single worker: several at once, each waiting for two pieces of work.
TEST(WaitingPool, WorkThatWaitsFinishesWhenTheGlobalPoolHasOneWorker)
{
    // Placed first so that the limit of one worker holds while the work below is queued and run.
    testing::OneWorkerGlobalPool oneWorker;
    QList<QFuture<int>> waiting;
    for (int i = 0; i < 3; ++i) {
        // Each piece blocks in result() on two others. On the global pool the first piece could
        // occupy the single worker while the work it waits for stays queued.
        waiting.push_back(runWaitingInBackground<int>([i] {
            QFuture<int> a = runInBackground<int>([i] { return i; });
            QFuture<int> b = runInBackground<int>([] { return 10; });
            return a.result() + b.result();
        }));
    }
    for (int i = 0; i < 3; ++i) {
        // The wait is bounded, so a deadlock shows as a failure after ten seconds; calling
        // result() straight away would hang instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting[i].isFinished(); }, 10000))
            << "work " << i << " never finished";
        EXPECT_EQ(waiting[i].result(), 10 + i);
    }

    // The exception keeps its type on the way out: result() rethrows it as std::invalid_argument.
    QFuture<int> failing = runWaitingInBackground<int>([]() -> int { throw std::invalid_argument("no such day"); });
    EXPECT_THROW(failing.result(), std::invalid_argument);
}

}  // namespace
}  // namespace zavoriz
