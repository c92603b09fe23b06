/*
 * Runs the Oura stress sync against a fake backend and a database in a temporary directory, then
 * checks the rows it leaves behind. Each test sets the answers of the resilience and stress
 * endpoints, runs the sync over February 2024 and reads the table back in date order. A failure
 * reaches a test as the text of the exception held by the future, and in some tests also through
 * the error callback or the captured log.
 */
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_stress_entity.h"
#include "fakes/fake_provider_backend.h"
#include "providers/api_error_handler.h"
#include "stress/oura/oura_stress_sync.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// Both paths must start with the proxy address that services() hands out, or the sync's requests
// would miss the routes set here.
constexpr const char *resiliencePath = "/api/oura/proxy/v2/usercollection/daily_resilience";
constexpr const char *dailyStressPath = "/api/oura/proxy/v2/usercollection/daily_stress";

class OuraStressSync : public ::testing::Test {
protected:
    // Declared before the database so that it is destroyed after it: the directory has to outlast
    // the files opened in it.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    std::vector<ApiError> reported;

    // The body runs before any member is destroyed, so the client is gone while `reported`, which
    // the error callback writes to, still exists. Left to member order, `reported` would go first,
    // being declared after `http`.
    ~OuraStressSync() override { http.reset(); }

    OuraDailySyncServices services()
    {
        // The callback holds `this`, so a sync must be finished before the fixture goes away.
        return {http.get(), &database, backend.baseUrl() + QStringLiteral("/api/oura/proxy"),
                [this](const ApiError &error) { reported.push_back(error); }};
    }
    void answer(const std::string &resilience, const std::string &stress)
    {
        backend.route("GET", resiliencePath, FakeResponse::json(200, resilience));
        backend.route("GET", dailyStressPath, FakeResponse::json(200, stress));
    }
    // The sync's error text, or "" when it completed.
    std::string sync()
    {
        // The range is the same for every test. The backend answers by path, not by date, so a
        // document may carry a day outside February, as the September ones do.
        QFuture<void> done = syncOuraStressForRange(services(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
                                                    QString::fromLatin1(FakeProviderBackend::defaultToken));
        // waitForFinished() rethrows the exception stored in the future, which is how a failed
        // sync turns into text.
        try {
            awaitFuture(done);
            done.waitForFinished();
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }
    std::vector<OuraStressEntity> rows()
    {
        return awaitFuture(selectRows(database, ouraStressEntitiesTable(), QStringLiteral("ORDER BY date, id")));
    }
};

// Three days cover the three combinations: the 3rd has both documents, the 4th only resilience,
// the 5th only stress.
TEST_F(OuraStressSync, MergesTheDayAndKeepsTheStressDocumentsId)
{
    answer(R"({"data":[{"id":"r1","day":"2024-02-03","level":"solid","contributors":{"sleep_recovery":70.5}},
                       {"id":"r2","day":"2024-02-04","level":"adequate"}]})",
           R"({"data":[{"id":"s1","day":"2024-02-03","stress_high":3600,"recovery_high":1800,"day_summary":"normal"},
                       {"id":"s3","day":"2024-02-05","stress_high":60}]})");
    EXPECT_EQ(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].id, "s1");
    EXPECT_EQ(stored[0].stressHigh, 3600.0);
    EXPECT_EQ(stored[0].level, "solid");
    EXPECT_EQ(stored[0].contributorSleepRecovery, 70.5);
    // With no stress document the row falls back to the resilience id, and the absent stress
    // fields read as 0 and empty text.
    EXPECT_EQ(stored[1].id, "r2");
    EXPECT_EQ(stored[1].stressHigh, 0.0);
    EXPECT_EQ(stored[1].daySummary, "");
    EXPECT_EQ(stored[2].id, "s3");
    EXPECT_EQ(stored[2].level, "");
    EXPECT_EQ(stored[2].date, QDateTime(QDate(2024, 2, 5), QTime(0, 0), Qt::LocalTime));
    const auto requests = backend.requestsTo("GET", dailyStressPath);
    ASSERT_EQ(requests.size(), 1u);
    // Both ends go out as plain days, and the end is the last day of the range itself, not the day
    // after.
    EXPECT_EQ(requests[0].query.find("start_date")->second, "2024-02-01");
    EXPECT_EQ(requests[0].query.find("end_date")->second, "2024-02-29");
}

// The first sync stores the day under "r1", the second under "s1". Since the id changes, writing
// the new row is not enough: the old one has to go too, or the day would have two.
TEST_F(OuraStressSync, ADayKeepsOneRowWhenItsStressDocumentArrivesLater)
{
    answer(R"({"data":[{"id":"r1","day":"2024-02-03","level":"solid"}]})", R"({"data":[]})");
    EXPECT_EQ(sync(), "");
    answer(R"({"data":[{"id":"r1","day":"2024-02-03","level":"solid"}]})",
           R"({"data":[{"id":"s1","day":"2024-02-03","stress_high":60}]})");
    EXPECT_EQ(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, "s1");
}

// In Santiago the clocks go from 00:00 to 01:00 on 8 September 2024: that day begins at 01:00,
// and its row is stored there like any other day's, the days after it too.
TEST_F(OuraStressSync, ADayWhoseMidnightAClockChangeSkipsIsStoredFromItsFirstHour)
{
    // Set before the sync because a document's day becomes a local time while it is being stored.
    const LocalZoneForTest zone("America/Santiago");
    answer(
        R"({"data":[{"id":"r8","day":"2024-09-08","level":"solid"},{"id":"r9","day":"2024-09-09","level":"solid"}]})",
        R"({"data":[]})");
    EXPECT_EQ(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "r8");
    EXPECT_EQ(stored[0].date, QDateTime(QDate(2024, 9, 8), QTime(1, 0), Qt::LocalTime));
    EXPECT_EQ(stored[1].date, QDateTime(QDate(2024, 9, 9), QTime(0, 0), Qt::LocalTime));
}

// An absent "data" key still lets the other endpoint's day through, whereas a "data" that is
// present but not a list fails the sync, as the cases at the end show.
TEST_F(OuraStressSync, AMissingDataListCountsAsEmpty)
{
    answer(R"({"other":1})", R"({"data":[{"id":"s1","day":"2024-02-03","stress_high":60}]})");
    EXPECT_EQ(sync(), "");
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(OuraStressSync, ARefusedAnswerFailsTheSyncWithItsOwnCode)
{
    answer(R"({"data":[]})", R"({"data":[]})");
    // Comes after answer(), which has just given the same path a 200.
    backend.setStatus("GET", dailyStressPath, 403, R"({"errorCode":"integrationForbidden"})");
    EXPECT_NE(sync(), "");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].errorCode, "integrationForbidden");
    EXPECT_EQ(reported[0].httpStatus, 403);
    EXPECT_TRUE(rows().empty());
}

// Documents are stored in order: "s1" is kept, the unreadable day of "s2" stops the run, and the
// valid "s3" behind it is not reached. Rows already written are not rolled back.
TEST_F(OuraStressSync, ARefusedDocumentEndsTheSyncAndKeepsTheDaysBefore)
{
    answer(R"({"data":[]})", R"({"data":[{"id":"s1","day":"2024-02-03"},{"id":"s2","day":"not a day"},
                                         {"id":"s3","day":"2024-02-05"}]})");
    EXPECT_NE(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, "s1");
}

// A failed fetch logs what failed, saves nothing and fails the step with the fetch's message.
struct StressFailureCase {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    int resilienceStatus;
    std::string resilienceBody;
    std::string stressBody;
    QStringList logged;
};

class OuraStressSyncFailure : public OuraStressSync,
                              public ::testing::WithParamInterface<StressFailureCase> {};

TEST_P(OuraStressSyncFailure, LogsTheFailureAndSavesNothing)
{
    const StressFailureCase &c = GetParam();
    // Must exist before the sync runs, so that it catches the lines logged meanwhile.
    LogCapture log;
    // Routed by hand because answer() gives both endpoints a 200.
    backend.route("GET", resiliencePath, FakeResponse::json(c.resilienceStatus, c.resilienceBody));
    backend.route("GET", dailyStressPath, FakeResponse::json(200, c.stressBody));
    EXPECT_NE(sync(), "");
    for (const QString &line : c.logged)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_TRUE(rows().empty());
}

// The first two cases pair a bad resilience answer with a valid stress document, so an empty table
// shows that nothing is saved until both fetches succeed. The 403 body has no error code, yet the
// message expected is the one for "integrationForbidden". The doubled text is the log prefix
// followed by an error message with the same wording. A day that is a number fails as a fetch
// error, unlike the text "not a day" above, which fails only once earlier rows are stored.
INSTANTIATE_TEST_SUITE_P(
    Answers, OuraStressSyncFailure,
    ::testing::Values(
        StressFailureCase{
            "refused_resilience",
            403,
            R"({"data":[]})",
            R"({"data":[{"id":"s1","day":"2024-02-03"}]})",
            {QStringLiteral("Oura stress sync failed"),
             QStringLiteral("Failed to fetch Oura stress data ") +
                 getUserFriendlyMessage(QStringLiteral("integrationForbidden"), QStringLiteral("Oura"))}},
        StressFailureCase{
            "body_not_an_object",
            200,
            R"([1,2])",
            R"({"data":[{"id":"s1","day":"2024-02-03"}]})",
            {QStringLiteral("Failed to fetch Oura stress data"),
             QStringLiteral("Failed to fetch Oura stress data Failed to fetch Oura stress data")}},
        StressFailureCase{
            "data_not_a_list",
            200,
            R"({"data":[]})",
            R"({"data":{"id":"s1"}})",
            {QStringLiteral("Failed to fetch Oura stress data Failed to fetch Oura stress data")}},
        StressFailureCase{
            "day_not_text",
            200,
            R"({"data":[{"id":"r1","day":3}]})",
            R"({"data":[]})",
            {QStringLiteral("Failed to fetch Oura stress data Failed to fetch Oura stress data")}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
