/*
 * Runs the Polar sync with steps that only note their calls, so no network or database takes part.
 * A fixture builds the six steps, hands them with a progress controller and a token to
 * polarBaseSync, and then looks at three things: the noted calls, the progress reports and the
 * stored last sync time. The cases cover the split of a range into chunks, the order of steps
 * within a chunk, and the two ways a step can fail: one ends the run, the other marks only its own
 * domain as failed. The last tests check the texts that errors turn into for the user.
 */
#include "integrations/polar/polar_sync.h"

#include "common_components/toast_service.h"
#include "providers/api_error_handler.h"
#include "integrations/sync/run_test_support.h"
#include "support/log_capture.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

class PolarRun : public ::testing::Test {
protected:
    // Must stay above the controller, which is built from it: members are constructed in the order
    // they are declared.
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    StepRecorder steps;
    ProgressRecorder reports;

    // Attaching before any run means the recorder also gets the first report.
    void SetUp() override { reports.attach(progress); }

    // The steps are filled in by position, so this order has to match the fields of
    // PolarSyncSteps. Training takes no arguments and activity only the token; the other four get
    // a date range too. Each lambda points back to the fixture's recorder.
    PolarSyncSteps polarSteps()
    {
        return {steps.range("sleep"),   steps.range("cardio"),       steps.plain("training"),
                steps.range("sensing"), steps.withToken("activity"), steps.range("hr247")};
    }
    // Gives the text of the run's failure, or an empty string when it succeeds. Passing
    // std::nullopt as the token plays a signed-out user.
    std::string run(const SyncDateRange &range, std::optional<QString> token = QStringLiteral("tok"))
    {
        return failureOf(polarBaseSync(polarSteps(), contextWith(progress, nullptr, token))(range));
    }
};

TEST_F(PolarRun, AYearIsFourteenChunksNewestFirst)
{
    // These dates are 365 days apart, since 29 February 2024 lies between them. Thirteen chunks of
    // 28 days cover 364, and the one day left over makes the fourteenth, 2023-03-06 to 2023-03-07.
    const auto chunks = polarSyncChunks({at(2023, 3, 6), at(2024, 3, 5)});
    // Stops here on a wrong count, because front() and back() need a list that is not empty.
    ASSERT_EQ(chunks.size(), 14u);
    EXPECT_EQ(dayOf(chunks.front().first), QStringLiteral("2024-02-06"));
    EXPECT_EQ(dayOf(chunks.front().second), QStringLiteral("2024-03-05"));
    EXPECT_EQ(dayOf(chunks.back().first), QStringLiteral("2023-03-06"));
    // Going back in time, each chunk ends exactly where the newer one before it starts, so no time
    // is left out between them.
    for (size_t i = 1; i < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].second, chunks[i - 1].first);
    // Exactly 28 days: one full chunk, with no empty second one behind it.
    EXPECT_EQ(polarSyncChunks({at(2024, 2, 6), at(2024, 3, 5)}).size(), 1u);
    // Both times fall on one date, so there is no whole day to cover and no chunk at all.
    EXPECT_TRUE(polarSyncChunks({at(2024, 3, 5, 1), at(2024, 3, 5, 23)}).empty());
}

TEST_F(PolarRun, EachChunkRunsItsStepsInOrderAndTrainingOnlyWithTheNewest)
{
    ASSERT_EQ(run({at(2024, 2, 4), at(2024, 3, 5)}), ""); // 30 days: two chunks
    // The newest chunk comes first and has all six steps; the older one, two days long, has five
    // because training is left out. Activity is noted without dates, so its two entries look the
    // same.
    EXPECT_EQ(steps.calls,
              (QStringList{"sleep 2024-02-06..2024-03-05 tok", "cardio 2024-02-06..2024-03-05 tok",
                           "training", "sensing 2024-02-06..2024-03-05 tok", "activity tok",
                           "hr247 2024-02-06..2024-03-05 tok", "sleep 2024-02-04..2024-02-06 tok",
                           "cardio 2024-02-04..2024-02-06 tok", "sensing 2024-02-04..2024-02-06 tok",
                           "activity tok", "hr247 2024-02-04..2024-02-06 tok"}));
    // While running, the count is finished chunks out of all chunks, and it is kept for each
    // domain.
    EXPECT_TRUE(
        reports.reports.contains(QStringLiteral("polar sleep inProgress 1/2 Chunk 1/2 completed for sleep")));
    // No step here is named stress, yet the run reports that domain and completes it with the full
    // chunk count.
    EXPECT_TRUE(reports.reports.contains(
        QStringLiteral("polar stress completed 2/2 All stress data synced successfully")));
    EXPECT_FALSE(progress.isSyncing());
    EXPECT_TRUE(progress.lastSyncTime(QStringLiteral("polar")));
}

TEST_F(PolarRun, ARangeWithinOneDayOnlyStartsAndFinishes)
{
    // The range gives no chunks, so no step runs and nothing is reported. The run still counts as
    // a success and stores its sync time.
    ASSERT_EQ(run({at(2024, 3, 5, 1), at(2024, 3, 5, 23)}), "");
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_TRUE(reports.reports.isEmpty());
    EXPECT_TRUE(progress.lastSyncTime(QStringLiteral("polar")));
}

TEST_F(PolarRun, WithoutATokenNothingIsAskedAndTheRunFails)
{
    // The token is checked before the first step, so the failure leaves the call list empty.
    EXPECT_EQ(run({at(2024, 2, 4), at(2024, 3, 5)}, std::nullopt), "No Bearer token found. Please sign in.");
    EXPECT_TRUE(steps.calls.isEmpty());
    // The failure is also visible in the sleep entry, with a count of 0 and no total, since no
    // chunk was begun.
    EXPECT_EQ(progress.progress(QStringLiteral("polar"), DomainType::Sleep),
              (SyncDataTypeProgress{DomainType::Sleep, 0, std::nullopt, SyncDataTypeStatus::Failed,
                                    QStringLiteral("No Bearer token found. Please sign in.")}));
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("polar")));
}

TEST_F(PolarRun, AFailingStepEndsTheRunWithAMessageForTheUser)
{
    // Has to exist before the run starts, or the error line would not be captured.
    LogCapture log;
    steps.failing = QStringLiteral("cardio");
    // The recorder throws this as a std::runtime_error. Such an error ends the whole run, unlike
    // the FetchFailedError and DocumentsNotSavedError cases below.
    steps.failure = "SocketException: connection reset";
    // The caller gets the raw text, while the progress entry further down shows the friendly one.
    // The 64 days would make three chunks (28, 28 and 8 days).
    EXPECT_EQ(run({at(2024, 1, 1), at(2024, 3, 5)}), "SocketException: connection reset");
    EXPECT_EQ(steps.callsOf(QStringLiteral("cardio")).size(), 1); // the older chunks are not synchronised
    EXPECT_TRUE(log.contains(QStringLiteral("Error syncing Polar data: SocketException: connection reset")));
    // Cardio failed, but the sleep entry carries the message as well: an aborted run is shown on a
    // domain whose own step had succeeded.
    EXPECT_EQ(progress.progress(QStringLiteral("polar"), DomainType::Sleep)->statusMessage,
              std::optional<QString>(
                  QStringLiteral("Connection failed. Please check your internet and try again.")));
    EXPECT_FALSE(progress.isSyncing());
}

struct SleepFailureCase {
    const char *name;
    // A function instead of a ready exception, so the error is made only when the test asks for
    // it.
    std::function<std::exception_ptr()> error; // what the newest chunk's sleep step fails with
    const char *shown;                         // the sleep entry's message
};

class PolarRunSleepFailure : public PolarRun, public ::testing::WithParamInterface<SleepFailureCase> {};

// A fetch or save failure in one step is kept to that domain. The run itself succeeds, but without
// a sync time.
TEST_P(PolarRunSleepFailure, FailsTheStepWithItsMessageAndTheRangeIsNotStoredAsSynced)
{
    PolarSyncSteps polar = polarSteps();
    // Captured by reference and counted up on each call, so it must live until the run is over;
    // failureOf is called while it is still in scope.
    int chunk = 0;
    // The capture copies the recording step before the assignment replaces it. The wrapper can
    // therefore still note the call and then decide on the result.
    polar.sleep = [recorded = polar.sleep, &chunk](const QDateTime &start, const QDateTime &end,
                                                   const QString &token) {
        QFuture<void> call = recorded(start, end, token);
        if (chunk++ == 0) // the newest chunk
            return failedFuture(GetParam().error());
        return call;
    };
    // An empty string: the run as a whole does not fail, although its newest sleep step did.
    EXPECT_EQ(failureOf(polarBaseSync(polar, contextWith(progress, nullptr, QStringLiteral("tok")))(
                  {at(2024, 1, 1), at(2024, 3, 5)})),
              "");
    EXPECT_EQ(steps.callsOf(QStringLiteral("cardio")).size(), 3); // every chunk goes on
    // The two older chunks succeed after the failure, and their success must not overwrite this
    // message or the Failed status.
    EXPECT_EQ(progress.progress(QStringLiteral("polar"), DomainType::Sleep)->statusMessage,
              std::optional<QString>(QString::fromUtf8(GetParam().shown)));
    EXPECT_EQ(progress.progress(QStringLiteral("polar"), DomainType::Sleep)->status,
              SyncDataTypeStatus::Failed);
    // Sleep gets no success report at the end, while training, which had no failure, does.
    EXPECT_TRUE(reports.containing(QStringLiteral("All sleep data synced successfully")).isEmpty());
    EXPECT_FALSE(reports.containing(QStringLiteral("All training data synced successfully")).isEmpty());
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("polar")));
    EXPECT_FALSE(progress.isSyncing());
}

// The text before the error depends on its type: DocumentsNotSavedError gives "Failed to save
// sleep data", FetchFailedError gives "Failed to fetch sleep data". The lambda at the end uses the
// case names as test names.
INSTANTIATE_TEST_SUITE_P(
    Failures, PolarRunSleepFailure,
    ::testing::Values(
        SleepFailureCase{"nightsNotSaved",
                         [] {
                             return std::make_exception_ptr(
                                 DocumentsNotSavedError("1 of 4 sleep nights were not saved"));
                         },
                         "Failed to save sleep data: 1 of 4 sleep nights were not saved"},
        SleepFailureCase{
            "fetchRefused",
            [] {
                return std::make_exception_ptr(
                    FetchFailedError("Too many requests to Polar. Please try again in a few moments."));
            },
            "Failed to fetch sleep data: Too many requests to Polar. Please try again in a few moments."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PolarRun, AFailedActivityTransactionFailsTheStepAndTheRangeIsNotStoredAsSynced)
{
    PolarSyncSteps polar = polarSteps();
    int chunk = 0;
    // Same wrapper as for sleep, but this step is given only the token, so the counter is the one
    // way to tell the chunks apart.
    polar.activity = [recorded = polar.activity, &chunk](const QString &token) {
        QFuture<void> call = recorded(token);
        if (chunk++ == 0) // the newest chunk
            return failedFuture(std::make_exception_ptr(FetchFailedError("Failed to create transaction")));
        return call;
    };
    EXPECT_EQ(failureOf(polarBaseSync(polar, contextWith(progress, nullptr, QStringLiteral("tok")))(
                  {at(2024, 1, 1), at(2024, 3, 5)})),
              "");
    // The hr247 step comes after activity within a chunk. Three calls therefore show that the
    // failing chunk was finished too, not just the older ones.
    EXPECT_EQ(steps.callsOf(QStringLiteral("hr247")).size(), 3); // the chunk and the older ones go on
    const std::optional<SyncDataTypeProgress> activity =
        progress.progress(QStringLiteral("polar"), DomainType::Activity);
    // Guards the dereferences below, as the controller may have no entry for the domain.
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->status, SyncDataTypeStatus::Failed);
    EXPECT_EQ(activity->statusMessage,
              std::optional<QString>(
                  QStringLiteral("Failed to sync activity summaries: Failed to create transaction")));
    EXPECT_TRUE(reports.containing(QStringLiteral("All activity data synced successfully")).isEmpty());
    EXPECT_FALSE(reports.containing(QStringLiteral("All sleep data synced successfully")).isEmpty());
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("polar")));
    EXPECT_FALSE(progress.isSyncing());
}

struct MessageCase {
    const char *error;
    const char *message;
};

class PolarErrorMessage : public ::testing::TestWithParam<MessageCase> {};

// The error is a plain std::runtime_error, so its text is all the rules can go by.
TEST_P(PolarErrorMessage, FirstMatchingRuleWins)
{
    EXPECT_EQ(polarUserFriendlyErrorMessage(std::make_exception_ptr(std::runtime_error(GetParam().error))),
              QString::fromUtf8(GetParam().message));
}

// The first two texts fit more than one rule and so pin the order. The subtype text also holds
// "404" but gets the general fetch message, and "404" in turn wins over "Connection reset". The
// last case matches no rule and gets the fallback.
INSTANTIATE_TEST_SUITE_P(
    Texts, PolarErrorMessage,
    ::testing::Values(
        MessageCase{"type 'Failure<List<dynamic>>' is not a subtype of type 'Success<List<dynamic>>' 404",
                    "Failed to fetch data from Polar API. Please try again later."},
        MessageCase{"HTTP 404 and a Connection reset", "Resource not found in Polar"},
        MessageCase{"TimeoutException after 120s",
                    "Request timed out. Please check your connection and try again."},
        MessageCase{"status 401", "Your Polar connection has expired. Please reconnect."},
        MessageCase{"Too Many Requests", "Too many requests to Polar. Please try again in a few moments."},
        MessageCase{"something else", "Failed to sync Polar data. Please try again later."}));

TEST(PolarErrorMessages, AnApiErrorUsesItsCode)
{
    // The text "x" matches none of the rules, so the message can only come from the error code.
    const ApiError error{QStringLiteral("integrationNotActive"), QStringLiteral("x"), std::nullopt, 403};
    EXPECT_EQ(polarUserFriendlyErrorMessage(std::make_exception_ptr(ApiErrorException(error))),
              QStringLiteral("Please connect your Polar account first"));
}

} // namespace
