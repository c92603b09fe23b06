/*
 * Checks that a debouncer keeps only the newest action and runs it after the delay, at once on a
 * flush, or not at all after a cancel. Two tests replace the timer by one fired by hand, so no
 * time passes; the last uses the real timer and an event loop.
 */
#include "utils/debouncer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace zavoriz {
namespace {

class ManualTimer final : public DebounceTimer {
public:
    void start(int delayMs, std::function<void()> action) override
    {
        lastDelay = delayMs;
        m_action = std::move(action);
    }
    void stop() override { m_action = nullptr; }
    bool isActive() const override { return bool(m_action); }
    void fire()
    {
        // The action is taken out before it runs, so the timer is already inactive during the call
        // and an action that starts it again is not wiped afterwards.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    }
    int lastDelay = 0;

private:
    std::function<void()> m_action;
};

TEST(Debouncer, RunsOnlyTheLastActionOfABurst)
{
    auto timer = std::make_unique<ManualTimer>();
    // The debouncer takes ownership of the timer, so this pointer is valid only while the
    // debouncer lives.
    ManualTimer *t = timer.get();
    Debouncer debouncer(500, std::move(timer));
    QStringList ran;
    debouncer.run([&] { ran << "first"; });
    debouncer.run([&] { ran << "second"; });
    EXPECT_EQ(t->lastDelay, 500);
    EXPECT_TRUE(ran.isEmpty());
    t->fire();
    EXPECT_EQ(ran, QStringList{"second"});
    EXPECT_FALSE(debouncer.isPending());
}

TEST(Debouncer, FlushRunsThePendingActionAtOnceAndOnlyOnce)
{
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *t = timer.get();
    Debouncer debouncer(500, std::move(timer));
    int runs = 0;
    debouncer.flush();   // nothing pending
    debouncer.run([&] { ++runs; });
    debouncer.flush();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(t->isActive());
    t->fire();
    EXPECT_EQ(runs, 1);
    debouncer.run([&] { ++runs; });
    debouncer.cancel();
    t->fire();
    EXPECT_EQ(runs, 1);
}

TEST(Debouncer, QtTimerFiresOnTheEventLoop)
{
    Debouncer debouncer(5);
    QEventLoop loop;
    int runs = 0;
    debouncer.run([&] {
        ++runs;
        loop.quit();
    });
    // Ends the loop after 5 s if the action never runs; the count is then 0 and the test fails
    // instead of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zavoriz
