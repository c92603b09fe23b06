#include "integrations/base_sync.h"

#include "activity/save_in_order.h"
#include "common_components/toast_service.h"
#include "integrations/sync/run_test_support.h"
#include "support/log_capture.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

class OuraRun : public ::testing::Test {
protected:
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    ToastService toasts;
    StepRecorder steps;
    ProgressRecorder reports;
    QList<Toast> shown;
    int sleepsPerWindow = 0;
    std::optional<QString> sleepFailure;
    int saved = 0;
    int activityFailingWindow = -1; // the window (from 0) whose activity step fails with activityError
    std::function<std::exception_ptr()> activityError;
    int activityCalls = 0;

    void SetUp() override
    {
        reports.attach(progress);
        QObject::connect(&toasts, &ToastService::toastRequested, &toasts, [this](const Toast &t) { shown << t; });
    }

    OuraSyncSteps ouraSteps()
    {
        OuraSyncSteps s;
        s.fetchSleep = [this](const QDateTime &start, const QDateTime &end, const QString &token) {
            steps.calls << QStringLiteral("sleep %1..%2 %3").arg(dayOf(start), dayOf(end), token);
            if (sleepFailure)
                return readyFuture(Result<ValueList>::failure(*sleepFailure));
            ValueList sleeps;
            for (int i = 0; i < sleepsPerWindow; ++i)
                sleeps.push_back(Value::map({{QStringLiteral("id"), QStringLiteral("s%1").arg(i)}}));
            return readyFuture(Result<ValueList>::success(sleeps));
        };
        s.saveSleep = [this](const Value &) {
            ++saved;
            return QtFuture::makeReadyFuture();
        };
        s.continuousHr = steps.range("hr");
        s.activity = [this, recorded = steps.range("activity")](const QDateTime &start, const QDateTime &end,
                                                                  const QString &token) {
            QFuture<void> call = recorded(start, end, token);
            if (activityCalls++ == activityFailingWindow)
                return failedFuture(activityError());
            return call;
        };
        s.tags = steps.range("tags");
        s.sensing = steps.range("sensing");
        s.stress = steps.range("stress");
        return s;
    }

    std::string run(const SyncDateRange &range, std::optional<QString> token = QStringLiteral("tok"))
    {
        return failureOf(ouraBaseSync(ouraSteps(), contextWith(progress, &toasts, token))(range));
    }
};

TEST_F(OuraRun, WindowsAreExactly28DaysBackFromTheEnd)
{
    EXPECT_EQ(ouraSyncWindows({at(2024, 2, 6), at(2024, 3, 5)}).size(), 1u);
    const auto two = ouraSyncWindows({at(2024, 2, 5), at(2024, 3, 5)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].second, at(2024, 3, 5));
    EXPECT_EQ(two[1].second, two[0].first);
    // The last window reaches 27 days before the range's start.
    EXPECT_EQ(two[1].first.secsTo(at(2024, 2, 5)), 27LL * 86400);
    EXPECT_TRUE(ouraSyncWindows({at(2024, 3, 5), at(2024, 3, 5)}).empty());
}

TEST_F(OuraRun, TwelveSleepsReportAfterRecordsOneSixElevenAndTwelve)
{
    sleepsPerWindow = 12;
    ASSERT_EQ(run({at(2024, 2, 6), at(2024, 3, 5)}), "");
    EXPECT_EQ(saved, 12);
    EXPECT_EQ(reports.containing(QStringLiteral("Saved ")),
              (QStringList{"oura sleep inProgress 1 Saved 1 sleep records", "oura sleep inProgress 6 Saved 6 sleep records",
                           "oura sleep inProgress 11 Saved 11 sleep records",
                           "oura sleep inProgress 12 Saved 12 sleep records"}));
    EXPECT_EQ(reports.reports.last(), QStringLiteral("oura sleep completed 12 Completed syncing 12 sleep records"));
}

TEST_F(OuraRun, TwentyNineDaysAreTwoWindowsWithEveryStepEach)
{
    ASSERT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("sleep")).size(), 2);
    for (const char *step : {"hr", "activity", "tags", "sensing", "stress"})
        EXPECT_EQ(steps.callsOf(QString::fromLatin1(step)).size(), 2) << step;
    EXPECT_EQ(steps.calls.first(), QStringLiteral("sleep 2024-02-06..2024-03-05 tok"));
    EXPECT_EQ(steps.calls.last(), QStringLiteral("stress 2024-01-09..2024-02-06 tok"));
}

TEST_F(OuraRun, AFailedSleepFetchIsShownAndTheWindowGoesOnButTheRangeIsNotStoredAsSynced)
{
    sleepFailure = QStringLiteral("Oura is down");
    ASSERT_EQ(run({at(2024, 2, 6), at(2024, 3, 5)}), "");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], (Toast{QStringLiteral("Error"), QStringLiteral("Oura is down"), SnackbarType::Error, 5000}));
    EXPECT_TRUE(reports.reports.contains(QStringLiteral("oura sleep failed 0 Failed to fetch sleep data: Oura is down")));
    EXPECT_EQ(steps.callsOf(QStringLiteral("stress")).size(), 1);
    // The nights of the range were never fetched: the next synchronisation asks for them again.
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
}

TEST_F(OuraRun, AFailedStressStepMarksOnlyStressAndTheRangeIsNotStoredAsSynced)
{
    steps.failing = QStringLiteral("stress");
    ASSERT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("sleep")).size(), 2);   // the next window still runs
    EXPECT_TRUE(reports.reports.contains(QStringLiteral("oura stress failed 0 Failed to sync stress data: step failed")));
    EXPECT_EQ(reports.containing(QStringLiteral("Activity summaries sync completed for this period")).size(),
              2);
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
}

TEST_F(OuraRun, AFailingJointStepEndsTheRunAfterAllFourEnded)
{
    LogCapture log;
    steps.failing = QStringLiteral("activity");
    EXPECT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "step failed");
    EXPECT_EQ(steps.callsOf(QStringLiteral("sensing")).size(), 1);   // started together with it
    EXPECT_TRUE(steps.callsOf(QStringLiteral("stress")).isEmpty());
    EXPECT_EQ(progress.progress(QStringLiteral("oura"), DomainType::Sleep)->statusMessage,
              std::optional<QString>(QStringLiteral("Oura sync failed: step failed")));
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error syncing Oura data: step failed")));
}

struct ActivityFailureCase {
    const char *name;
    std::function<std::exception_ptr()> error; // what the newest window's activity step fails with
    const char *report;                        // the activity entry's report
};

class OuraRunActivityFailure : public OuraRun, public ::testing::WithParamInterface<ActivityFailureCase> {};

TEST_P(OuraRunActivityFailure, FailsTheStepAndTheRangeIsNotStoredAsSynced)
{
    activityFailingWindow = 0;
    activityError = GetParam().error;
    ASSERT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("stress")).size(), 2);   // the window and the next one go on
    EXPECT_TRUE(reports.reports.contains(QString::fromUtf8(GetParam().report)));
    // The second window's activity step succeeded: that window's step is done.
    EXPECT_EQ(reports.containing(QStringLiteral("Activity summaries sync completed for this period")).size(), 1);
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OuraRunActivityFailure,
    ::testing::Values(ActivityFailureCase{"documentsNotSaved",
                                          [] {
                                              return std::make_exception_ptr(DocumentsNotSavedError(
                                                  "1 of 3 activity summaries were not saved"));
                                          },
                                          "oura activity failed 0 Failed to save activity summaries: 1 of 3 "
                                          "activity summaries were not saved"},
                      ActivityFailureCase{"fetchRefused",
                                          [] {
                                              return std::make_exception_ptr(FetchFailedError(
                                                  "Your Oura connection has expired. Please reconnect."));
                                          },
                                          "oura activity failed 0 Failed to fetch activity summaries: Your "
                                          "Oura connection has expired. Please "
                                          "reconnect."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OuraRun, WithoutATokenNothingIsFetched)
{
    EXPECT_EQ(run({at(2024, 2, 6), at(2024, 3, 5)}, std::nullopt), "No Bearer token found. Please sign in.");
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_EQ(reports.reports, QStringList{"oura sleep failed 0 No Bearer token found. Please sign in."});
    EXPECT_FALSE(progress.isSyncing());
}

}  // namespace
