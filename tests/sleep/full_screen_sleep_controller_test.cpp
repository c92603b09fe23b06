/*
 * Checks how the controller loads the training sessions and daily activity for a night, with
 * loaders that answer when the test says so. Each setSleep() asks both loaders once, and the
 * requests are kept in order, so index 0 belongs to the first call and index 1 to the second. A
 * test can therefore answer late, out of order, with nothing or with an error. Where a change is
 * expected it waits for the signal; where none is expected it lets background work settle and then
 * checks that the state stayed the same.
 */
#include "sleep/full_screen_sleep_controller.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace zavoriz {
namespace {

// Loaders whose answers the test gives by hand, recording the ranges asked for.
struct ManualLoaders {
    std::vector<std::pair<QDateTime, QDateTime>> sessionRanges;
    std::vector<std::pair<QDateTime, QDateTime>> activityRanges;
    std::vector<std::shared_ptr<QPromise<std::vector<TrainingSession>>>> sessions;
    std::vector<std::shared_ptr<QPromise<std::vector<DailyActivity>>>> activities;

    // The loaders capture this, so the object must stay in place and outlive the controller. The
    // tests declare it before the controller, which is then destroyed first.
    FullScreenSleepController::Loaders loaders()
    {
        FullScreenSleepController::Loaders l;
        l.trainingSessions = [this](const QDateTime &from, const QDateTime &to) {
            sessionRanges.emplace_back(from, to);
            auto p = std::make_shared<QPromise<std::vector<TrainingSession>>>();
            // Marks the future as running before it is handed out; it stays unanswered until the
            // test finishes the promise.
            p->start();
            sessions.push_back(p);
            return p->future();
        };
        l.dailyActivity = [this](const QDateTime &from, const QDateTime &to) {
            activityRanges.emplace_back(from, to);
            auto p = std::make_shared<QPromise<std::vector<DailyActivity>>>();
            p->start();
            activities.push_back(p);
            return p->future();
        };
        return l;
    }
};

// Both steps are needed: the result alone does not complete the future, and the controller's
// handling waits for it to finish.
template <typename T>
void answer(QPromise<T> &promise, T value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

// Dated at midnight, which makes the requested range fall on whole days.
Sleep nightOf(const QDate &day)
{
    Sleep s;
    s.id = day.toString(Qt::ISODate);
    s.date = QDateTime(day, QTime(0, 0));
    return s;
}

TrainingSession sessionNamed(const QString &id)
{
    TrainingSession s;
    s.id = id;
    return s;
}

DailyActivity activityOf(const QString &integration)
{
    DailyActivity a;
    a.integration = integration;
    return a;
}

// For the night of 5 March the range runs from 4 March 00:00 to 5 March 00:00, the same for both
// loaders. Of the two activities in the answer, garmin comes first and is the one kept.
TEST(FullScreenSleepController, LoadsTheDayBeforeAndKeepsTheFirstActivity)
{
    ManualLoaders manual;
    FullScreenSleepController controller(manual.loaders());
    QSignalSpy sessionsChanged(&controller, &FullScreenSleepController::trainingSessionsChanged);
    QSignalSpy activityChanged(&controller, &FullScreenSleepController::dailyActivityChanged);
    controller.setSleep(nightOf(QDate(2024, 3, 5)));
    ASSERT_EQ(manual.sessionRanges.size(), 1u);
    EXPECT_EQ(manual.sessionRanges[0].first, QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
    EXPECT_EQ(manual.sessionRanges[0].second, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(manual.activityRanges, manual.sessionRanges);

    answer(*manual.activities[0], std::vector<DailyActivity>{activityOf("garmin"), activityOf("oura")});
    ASSERT_TRUE(activityChanged.wait(10000));
    ASSERT_TRUE(controller.dailyActivity());
    EXPECT_EQ(controller.dailyActivity()->integration, QStringLiteral("garmin"));
    EXPECT_TRUE(controller.trainingSessions().empty());   // answers come in any order

    answer(*manual.sessions[0], std::vector<TrainingSession>{sessionNamed("s1"), sessionNamed("s2")});
    ASSERT_TRUE(sessionsChanged.wait(10000));
    EXPECT_EQ(controller.trainingSessions().size(), 2u);
}

TEST(FullScreenSleepController, AnEmptyActivityAnswerKeepsTheShownOne)
{
    ManualLoaders manual;
    FullScreenSleepController controller(manual.loaders());
    QSignalSpy activityChanged(&controller, &FullScreenSleepController::dailyActivityChanged);
    controller.setSleep(nightOf(QDate(2024, 3, 5)));
    answer(*manual.activities[0], std::vector<DailyActivity>{activityOf("polar")});
    ASSERT_TRUE(activityChanged.wait(10000));
    // Setting the same night again still starts a new load, which is why there is a second
    // activity request to answer.
    controller.setSleep(nightOf(QDate(2024, 3, 5)));
    answer(*manual.activities[1], std::vector<DailyActivity>{});
    // Waiting for a signal would not work here, because an empty answer must leave things
    // unchanged.
    testing::settleBackgroundWork();   // the answer has been handled
    ASSERT_TRUE(controller.dailyActivity());
    EXPECT_EQ(controller.dailyActivity()->integration, QStringLiteral("polar"));
}

TEST(FullScreenSleepController, AnEarlierNightsLateAnswerIsDropped)
{
    ManualLoaders manual;
    FullScreenSleepController controller(manual.loaders());
    QSignalSpy sessionsChanged(&controller, &FullScreenSleepController::trainingSessionsChanged);
    controller.setSleep(nightOf(QDate(2024, 3, 5)));
    controller.setSleep(nightOf(QDate(2024, 3, 9)));
    // The newer night, 9 March, is answered first. The answer for 5 March then arrives last and
    // must not replace it, so arrival order alone cannot decide what is shown.
    answer(*manual.sessions[1], std::vector<TrainingSession>{sessionNamed("later")});
    ASSERT_TRUE(sessionsChanged.wait(10000));
    answer(*manual.sessions[0], std::vector<TrainingSession>{sessionNamed("earlier")});
    testing::settleBackgroundWork();   // the answer has been handled
    ASSERT_EQ(controller.trainingSessions().size(), 1u);
    EXPECT_EQ(controller.trainingSessions()[0].id, QStringLiteral("later"));
}

TEST(FullScreenSleepController, AFailedLoadLeavesTheListAsItWas)
{
    ManualLoaders manual;
    FullScreenSleepController controller(manual.loaders());
    QSignalSpy sessionsChanged(&controller, &FullScreenSleepController::trainingSessionsChanged);
    controller.setSleep(nightOf(QDate(2024, 3, 5)));
    // The error travels through the future and reaches the controller once the promise is
    // finished. It must be absorbed there: no change signal, and a list that is still empty.
    manual.sessions[0]->setException(std::make_exception_ptr(std::runtime_error("disk gone")));
    manual.sessions[0]->finish();
    testing::settleBackgroundWork();   // the answer has been handled
    EXPECT_EQ(sessionsChanged.count(), 0);
    EXPECT_TRUE(controller.trainingSessions().empty());
}

}  // namespace
}  // namespace zavoriz
