// A failure handler on a chain that may be cancelled: the handler answers the cancellation as a
// failure (Qt's own onFailed would read the missing result and crash), answers exceptions as
// before, and lets a result through.
#include "utils/recover_failure.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

namespace zavoriz {
namespace {

// The ways a step of a chain ends without an answer.
struct CancellationCase {
    const char *name;
    // Gives a future of the step and, through `end`, what makes it end cancelled.
    std::function<QFuture<int>(std::function<void()> &end)> start;
};

class RecoverFailureCancelled : public ::testing::TestWithParam<CancellationCase> {};

TEST_P(RecoverFailureCancelled, AnswersTheCancellationThroughTheHandler)
{
    std::function<void()> end;
    QFuture<int> step = GetParam().start(end);
    QString seen;
    QFuture<QString> text = recoverFailure(step.then([](int value) { return QString::number(value); }),
                                           [&seen](const std::exception &e) {
                                               seen = QString::fromUtf8(e.what());
                                               return QStringLiteral("fallback");
                                           });
    end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.isFinished(); }, 10000));
    ASSERT_EQ(text.resultCount(), 1);
    EXPECT_EQ(text.result(), QStringLiteral("fallback"));
    EXPECT_EQ(seen, QStringLiteral("The work was cancelled"));
}

QFuture<int> droppedUnfinished(std::function<void()> &end)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    end = [promise]() mutable { promise.reset(); };
    return future;
}

QFuture<int> cancelledByItsProducer(std::function<void()> &end)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    end = [promise] {
        promise->future().cancel();
        promise->finish();
    };
    return promise->future();
}

INSTANTIATE_TEST_SUITE_P(Causes, RecoverFailureCancelled,
                         ::testing::Values(CancellationCase{"a_promise_dropped_unfinished",
                                                            &droppedUnfinished},
                                           CancellationCase{"a_cancelled_promise", &cancelledByItsProducer}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RecoverFailure, AnExceptionReachesTheHandlerAndAResultPassesThrough)
{
    QFuture<int> failed = recoverFailure(
        QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("disk gone"))),
        [](const std::exception &e) { return int(QString::fromUtf8(e.what()).size()); });
    failed.waitForFinished();
    EXPECT_EQ(failed.result(), 9);

    bool handled = false;
    QFuture<int> done = recoverFailure(QtConcurrent::run([] { return 7; }), [&handled] {
        handled = true;
        return -1;
    });
    done.waitForFinished();
    EXPECT_EQ(done.result(), 7);
    EXPECT_FALSE(handled);
}

TEST(RecoverFailure, AHandlerOfAnotherTypeLeavesTheCancellationAsAFailure)
{
    QPromise<int> promise;
    promise.start();
    QFuture<int> narrow = recoverFailure(promise.future(), [](const std::logic_error &) { return 0; });
    // A plain failure handler after it sees the cancellation as an exception, not a result.
    QFuture<int> after = narrow.onFailed([](const WorkCancelled &) { return 3; });
    promise.future().cancel();
    promise.finish();
    after.waitForFinished();
    EXPECT_EQ(after.result(), 3);
}

TEST(RecoverFailure, WithAContextTheHandlerRunsOnItsThread)
{
    QObject context;
    Qt::HANDLE ranOn = nullptr;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> answered = recoverFailure(promise->future(), &context, [&ranOn] {
        ranOn = QThread::currentThreadId();
        return 5;
    });
    QFuture<void> dropped = QtConcurrent::run([p = std::move(promise)]() mutable { p.reset(); });
    dropped.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.isFinished(); }, 10000));
    EXPECT_EQ(answered.result(), 5);
    EXPECT_EQ(ranOn, QThread::currentThreadId());
}

} // namespace
} // namespace zavoriz
