/*
 * Checks how an Oura run cuts a date range into windows and what the different step failures do to
 * the rest of the run. The newest window is worked off first; within a window sleep comes first,
 * then heart rate, activity, tags and sensing run together, and stress comes last. Fetch and save
 * errors let the run go on, while a plain error from a joint step ends it; in both cases no sync
 * time is stored. Tests set the failure members before run(), since the fake steps read them while
 * it is going on.
 */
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
    // Declared before progress because progress is constructed from it, and members are
    // initialised in declaration order.
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    ToastService toasts;
    StepRecorder steps;
    ProgressRecorder reports;
    QList<Toast> shown;
    // Number of records each sleep fetch returns, so a range of two windows yields twice as many.
    int sleepsPerWindow = 0;
    std::optional<QString> sleepFailure;
    int saved = 0;
    // The joint step ("hr", "activity" or "tags") that fails with stepError in the newest window.
    QString failingStep;
    // Must be set whenever failingStep names a step, because that step calls it and calling an
    // empty std::function throws.
    std::function<std::exception_ptr()> stepError;

    void SetUp() override
    {
        reports.attach(progress);
        QObject::connect(&toasts, &ToastService::toastRequested, &toasts, [this](const Toast &t) { shown << t; });
    }

    // Sensing and stress come straight from the recorder and fail through steps.failing; heart
    // rate, activity and tags can also be made to fail once through failingStep. Each call of
    // ouraSteps() gives those three fresh counters, so a new run starts again at its newest
    // window.
    OuraSyncSteps ouraSteps()
    {
        OuraSyncSteps s;
        s.fetchSleep = [this](const QDateTime &start, const QDateTime &end, const QString &token) {
            steps.calls << QStringLiteral("sleep %1..%2 %3").arg(dayOf(start), dayOf(end), token);
            // The failure travels inside the Result of a future that finished normally, unlike the
            // joint steps, whose futures themselves fail.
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
        s.continuousHr = failingInTheNewestWindow(QStringLiteral("hr"));
        s.activity = failingInTheNewestWindow(QStringLiteral("activity"));
        s.tags = failingInTheNewestWindow(QStringLiteral("tags"));
        s.sensing = steps.range("sensing");
        s.stress = steps.range("stress");
        return s;
    }

    // Windows run newest first, so a step's first call belongs to the newest window. For the range
    // 2024-02-05 to 2024-03-05 with failingStep "hr", the call for 2024-02-06..2024-03-05 fails
    // with stepError, and the one for 2024-01-09..2024-02-06 returns the recorder's own future.
    ProviderRangeStep failingInTheNewestWindow(const QString &name)
    {
        // The counter sits behind a shared pointer so that the non-mutable lambda can raise it and
        // copies of the std::function count the same calls.
        return [this, name, recorded = steps.range(name), calls = std::make_shared<int>(0)](
                   const QDateTime &start, const QDateTime &end, const QString &token) {
            // Recorded before the check, so callsOf counts a failed call as well.
            QFuture<void> call = recorded(start, end, token);
            if ((*calls)++ == 0 && failingStep == name)
                return failedFuture(stepError());
            return call;
        };
    }

    // An empty string means that the run reached its end, not that its steps all succeeded:
    // several tests expect it although a step failed, and look at the reports and the sync time
    // instead.
    std::string run(const SyncDateRange &range, std::optional<QString> token = QStringLiteral("tok"))
    {
        return failureOf(ouraBaseSync(ouraSteps(), contextWith(progress, &toasts, token))(range));
    }
};

// 2024 is a leap year, so 6 February to 5 March is 28 days and fits one window. One day more adds
// a second window that is again 28 days long, 9 January to 6 February, instead of covering just
// the day left over. The two windows share their boundary, and a range whose start equals its end
// gives none.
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

// Reports come at the first record and at every fifth one after it, which gives 1, 6 and 11;
// record 12 is outside that series and is reported because it is the last.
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
    // The recorder keeps the calls in order, so the first and last entries show that sleep opens
    // the newest window and stress closes the older one.
    EXPECT_EQ(steps.calls.first(), QStringLiteral("sleep 2024-02-06..2024-03-05 tok"));
    EXPECT_EQ(steps.calls.last(), QStringLiteral("stress 2024-01-09..2024-02-06 tok"));
}

// The failed fetch surfaces as a toast and a failed sleep report, not as an error of the run. The
// range is a single window, so one stress call shows that the window was worked through to its
// last step.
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

// A plain error from the stress step stays within that step, while the same kind of error from a
// joint step ends the run. Both windows therefore still report their activity summaries as
// completed.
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

// The range has two windows, yet sensing is called once and stress not at all: the failure ends
// the run before the newest window's stress step and before the second window starts. The failure
// of the run as a whole is written to the sleep entry.
TEST_F(OuraRun, AFailingJointStepEndsTheRunAfterAllFourEnded)
{
    // Has to exist before the run whose messages it is to capture.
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

struct JointStepFailureCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char *name;
    const char *step;                          // the joint step that fails in the newest window
    std::function<std::exception_ptr()> error; // what it fails with
    const char *report;                        // the step's report for that window
    const char *completed;                     // the step's report for a window where it succeeded
};

// Adds the case parameter to OuraRun, so the parameterised test reuses its fake steps and run().
class OuraRunJointStepFailure : public OuraRun, public ::testing::WithParamInterface<JointStepFailureCase> {};

TEST_P(OuraRunJointStepFailure, FailsTheStepAndTheRangeIsNotStoredAsSynced)
{
    failingStep = QString::fromLatin1(GetParam().step);
    stepError = GetParam().error;
    // Two windows are needed to see both outcomes in one run: the newest produces the failure
    // report, the older one the completed report.
    ASSERT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("stress")).size(), 2);   // the window and the next one go on
    EXPECT_TRUE(reports.reports.contains(QString::fromUtf8(GetParam().report)))
        << reports.reports.join('\n').toStdString();
    // The second window's step succeeded: that window's step is done.
    EXPECT_EQ(reports.containing(QString::fromUtf8(GetParam().completed)).size(), 1);
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
}

// The error type decides the wording: DocumentsNotSavedError is reported as "Failed to save",
// FetchFailedError as "Failed to fetch". The heart-rate case expects its report under sensing, not
// under an entry of its own.
INSTANTIATE_TEST_SUITE_P(
    Failures, OuraRunJointStepFailure,
    ::testing::Values(JointStepFailureCase{"activityDocumentsNotSaved", "activity",
                                           [] {
                                               return std::make_exception_ptr(DocumentsNotSavedError(
                                                   "1 of 3 activity summaries were not saved"));
                                           },
                                           "oura activity failed 0 Failed to save activity summaries: 1 of 3 "
                                           "activity summaries were not saved",
                                           "Activity summaries sync completed for this period"},
                      JointStepFailureCase{"activityFetchRefused", "activity",
                                           [] {
                                               return std::make_exception_ptr(FetchFailedError(
                                                   "Your Oura connection has expired. Please reconnect."));
                                           },
                                           "oura activity failed 0 Failed to fetch activity summaries: Your "
                                           "Oura connection has expired. Please "
                                           "reconnect.",
                                           "Activity summaries sync completed for this period"},
                      JointStepFailureCase{"heartRateFetchRefused", "hr",
                                           [] {
                                               return std::make_exception_ptr(FetchFailedError(
                                                   "Your Oura connection has expired. Please reconnect."));
                                           },
                                           "oura sensing failed 0 Failed to fetch continuous HR data: Your "
                                           "Oura connection has expired. Please reconnect.",
                                           "Continuous HR sync completed for this period"}),
    [](const auto &info) { return std::string(info.param.name); });

// The tag failure is looked for in the log instead of the progress reports. Two stress calls show
// that both windows were worked through.
TEST_F(OuraRun, ARefusedTagFetchLeavesTheRangeUnsyncedAndTheRunGoesOn)
{
    LogCapture log;
    failingStep = QStringLiteral("tags");
    stepError = [] { return std::make_exception_ptr(FetchFailedError("Oura is down")); };
    ASSERT_EQ(run({at(2024, 2, 5), at(2024, 3, 5)}), "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("stress")).size(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch Oura tags: Oura is down")));
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("oura")));
}

// Heart rate and sensing share one progress entry: a failed heart-rate fetch stays its last word
// for the window, after the sensing step's own completion.
TEST_F(OuraRun, AFailedHeartRateFetchIsTheSensingEntrysLastReportOfItsWindow)
{
    failingStep = QStringLiteral("hr");
    stepError = [] { return std::make_exception_ptr(FetchFailedError("Oura is down")); };
    // The range is exactly one window. With a second one, the older window's successful heart-rate
    // and sensing steps would report to the same entry afterwards and replace the message checked
    // here.
    ASSERT_EQ(run({at(2024, 2, 6), at(2024, 3, 5)}), "");
    EXPECT_EQ(progress.progress(QStringLiteral("oura"), DomainType::Sensing)->statusMessage,
              std::optional<QString>(QStringLiteral("Failed to fetch continuous HR data: Oura is down")));
}

// The missing token is noticed before the first step, but it still leaves one failed report on the
// sleep entry, and the run must not stay marked as syncing.
TEST_F(OuraRun, WithoutATokenNothingIsFetched)
{
    EXPECT_EQ(run({at(2024, 2, 6), at(2024, 3, 5)}, std::nullopt), "No Bearer token found. Please sign in.");
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_EQ(reports.reports, QStringList{"oura sleep failed 0 No Bearer token found. Please sign in."});
    EXPECT_FALSE(progress.isSyncing());
}

}  // namespace
