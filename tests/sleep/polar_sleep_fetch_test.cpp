/*
 * Runs the Polar sleep fetch and sync against a fake backend over a real HTTP client. A short
 * range is asked for with two list requests, a longer one with two requests for each day, and the
 * tests pin down where one gives way to the other and how each treats a refused request. The sync
 * tests then pass the fetched nights on to a database and check both what is stored and which
 * exception the future carries. The clock is fixed through the services, so the dates in the
 * requests do not depend on the day of the run.
 */
#include "sleep/polar/polar_sleep_sync.h"

#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/polar_sleep.h"
#include "fakes/fake_provider_backend.h"
#include "support/log_capture.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::FakeProviderBackend;

// Waits inside an event loop, which QSignalSpy::wait runs and a plain waitForFinished would not.
// The spy is attached before the future is set so that the finished signal cannot slip by, and the
// second isFinished check spares a wait when the work has ended meanwhile. A failure held by the
// future is not rethrown here, so callers can look for it themselves.
template <typename T> void polarFetchWait(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QFutureWatcher<T> watcher;
    QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    if (!future.isFinished())
        EXPECT_TRUE(done.wait(20000));
}

template <typename T> T polarFetchResult(const QFuture<T> &future)
{
    polarFetchWait(future);
    return future.result();
}

// The ranges below count back from this leap day: 27 days back is 2 February, and 29 days back is
// 31 January.
const QDateTime kPolarNow(QDate(2024, 2, 29), QTime(12, 0));
const QDateTime kPolarToday(QDate(2024, 2, 29), QTime(0, 0));

// The samples run from 48 to 60 and no minimum or maximum is given, so stored extremes of 48 and
// 60 must have come from the samples.
const char *kPolarNight = R"({"date":"2024-02-28","sleep_start_time":"2024-02-27T23:00:00",
    "sleep_end_time":"2024-02-28T07:00:00","device_id":"d","continuity_class":3,"light_sleep":14000,
    "deep_sleep":6000,"rem_sleep":5000,"unrecognized_sleep_stage":0,"sleep_score":77,
    "total_interruption_duration":900,"short_interruption_duration":600,"long_interruption_duration":300,
    "sleep_goal":28800,"heart_rate_samples":{"23:30":52,"00:00":48,"00:30":60}})";

class PolarSleepFetch : public ::testing::Test {
protected:
    PolarSleepFetchServices services()
    {
        // The services hold a plain pointer to the fixture's client, so a fetch has to end before
        // the fixture does; the helpers wait for that.
        return PolarSleepFetchServices{
            &http, backend.baseUrl() + QStringLiteral("/api/polar/proxy"), [] { return kPolarNow; }, {}};
    }
    // daysBack is the distance between the first and the last day, and both are fetched: 29 back
    // means 30 days.
    Result<ValueList> fetch(int daysBack)
    {
        return polarFetchResult(fetchPolarSleepForRange(kPolarToday.addDays(-daysBack), kPolarToday,
                                                        QString::fromStdString(backend.token()), services()));
    }

    // Declared before the client, so it is still there when the client is destroyed.
    FakeProviderBackend backend;
    HttpClient http{
        HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
};

TEST_F(PolarSleepFetch, TwentyEightDaysUseTheListsAndTwentyNineGoDayByDay)
{
    backend.setPolarSleep(std::string("[") + kPolarNight + "]",
                          R"([{"date":"2024-02-28","nightly_recharge_status":4}])");
    const Result<ValueList> list = fetch(28);
    ASSERT_TRUE(list.isSuccess());
    ASSERT_EQ(list.value().size(), 1u);
    // The recharge status comes from the second list and is joined to the night of the same date.
    EXPECT_EQ(list.value()[0]["nightly_recharge_status"], Value(4));
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/polar/proxy/v3/users/sleep");
    EXPECT_EQ(requests[1].path, "/api/polar/proxy/v3/users/nightly-recharge");

    const Result<ValueList> days = fetch(29);
    ASSERT_TRUE(days.isSuccess());
    EXPECT_TRUE(days.value().empty()); // no day routes: every day answers 404
    // The backend's record of requests goes on growing: 2 from the first fetch, then sleep and
    // recharge for each of the 30 days. Index 2 is therefore the first request of the second
    // fetch.
    EXPECT_EQ(backend.requests().size(), 2u + 2u * 30u);
    EXPECT_EQ(backend.requests()[2].path, "/api/polar/proxy/v3/users/sleep/2024-01-31");
}

TEST_F(PolarSleepFetch, ADayThatFailsIsSkippedAndLoggedAndTheOtherDaysCome)
{
    // One day has a night, one answers 503, and the others have no route and answer 404. The good
    // night has no recharge answer either and must come through all the same.
    backend.route("GET", "/api/polar/proxy/v3/users/sleep/2024-02-28",
                  testing::FakeResponse::json(200, kPolarNight));
    backend.route("GET", "/api/polar/proxy/v3/users/sleep/2024-02-27",
                  testing::FakeResponse::json(503, R"({"errorCode":"providerApiError","message":"down"})"));
    testing::LogCapture log;
    const Result<ValueList> days = fetch(29);
    ASSERT_TRUE(days.isSuccess());
    ASSERT_EQ(days.value().size(), 1u);
    EXPECT_EQ(days.value()[0]["date"], Value("2024-02-28"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch data for date 2024-02-27")));
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to fetch data for date 2024-02-28")));
}

TEST_F(PolarSleepFetch, RefusedAndMissingTokens)
{
    // Seven days back uses the list, where a refusal concerns the whole range, so the fetch fails
    // instead of skipping as it does for single days.
    backend.setStatus("GET", "/api/polar/proxy/v3/users/sleep", 429, R"({"errorCode":"rateLimitExceeded"})");
    const Result<ValueList> limited = fetch(7);
    ASSERT_TRUE(limited.isFailure());
    EXPECT_EQ(limited.message(),
              QStringLiteral("Too many requests to Polar. Please try again in a few moments."));
    const Result<ValueList> noToken =
        polarFetchResult(fetchPolarSleepForRange(kPolarToday, kPolarToday, std::nullopt, services()));
    ASSERT_TRUE(noToken.isFailure());
    EXPECT_EQ(noToken.message(), QStringLiteral("No token"));
}

TEST_F(PolarSleepFetch, AChunkSavesItsNights)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    backend.setPolarSleep(std::string("[") + kPolarNight + "]", "[]");
    // The distance of 27 days stays within the list requests, the ones setPolarSleep answers.
    polarFetchWait(syncPolarSleepForRange(db, kPolarToday.addDays(-27), kPolarToday,
                                          QString::fromStdString(backend.token()), services()));
    const std::vector<PolarSleep> rows = selectRows(db, polarSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].heartRateMin, 48);
    EXPECT_EQ(rows[0].heartRateMax, 60);
}

// A refused fetch saves nothing and fails the chunk with the fetch's message for the user.
TEST_F(PolarSleepFetch, AChunkWhoseFetchIsRefusedSavesNothingAndFailsWithTheUsersMessage)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    backend.setStatus("GET", "/api/polar/proxy/v3/users/sleep", 429, R"({"errorCode":"rateLimitExceeded"})");
    QFuture<void> chunk = syncPolarSleepForRange(db, kPolarToday.addDays(-27), kPolarToday,
                                                 QString::fromStdString(backend.token()), services());
    polarFetchWait(chunk);
    std::string failure;
    // If nothing is thrown, failure stays empty and the comparison below fails; an exception of
    // another type leaves the test body and fails the test as well.
    try {
        chunk.waitForFinished();
    } catch (const FetchFailedError &e) {
        failure = e.what();
    }
    EXPECT_EQ(failure, "Too many requests to Polar. Please try again in a few moments.");
    EXPECT_TRUE(selectRows(db, polarSleepsTable()).result().empty());
}

TEST_F(PolarSleepFetch, AChunkWithANightThatCannotBeSavedSavesTheOthersAndSaysSo)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    // The second night has no start time: it cannot be stored.
    backend.setPolarSleep(std::string("[") + kPolarNight + R"(,{"date":"2024-02-27","device_id":"d"}])",
                          "[]");
    QFuture<void> chunk = syncPolarSleepForRange(db, kPolarToday.addDays(-27), kPolarToday,
                                                 QString::fromStdString(backend.token()), services());
    polarFetchWait(chunk);
    std::string failure;
    try {
        chunk.waitForFinished();
    } catch (const DocumentsNotSavedError &e) {
        failure = e.what();
    }
    // The count covers the nights of the answer, two here. The good night must be stored even
    // though the chunk as a whole fails.
    EXPECT_EQ(failure, "1 of 2 sleep nights were not saved");
    const std::vector<PolarSleep> rows = selectRows(db, polarSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, QStringLiteral("2024-02-28"));
}

} // namespace
} // namespace zavoriz
