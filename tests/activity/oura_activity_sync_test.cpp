/*
 * Runs the Oura daily activity sync against a fake HTTP backend and a temporary database. A test
 * first sets the answer for the activity path, then starts the sync for February 2024 and reads
 * the stored rows back. Documents are judged one by one: good ones are stored even when others in
 * the same answer are refused, and the call still fails afterwards. A refused HTTP status stores
 * nothing and fails with a text meant for the user.
 */
#include "activity/oura/oura_activity_summary_entity.h"
#include "activity/oura/oura_activity_sync.h"
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "activity/save_in_order.h"
#include "fakes/fake_provider_backend.h"
#include "integrations/integration_test_support.h"
#include "support/log_capture.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

constexpr const char *ouraActivityPath = "/api/oura/proxy/v2/usercollection/daily_activity";

// The extra text is placed just before the closing brace, so it has to begin with a comma. Without
// contributors in it the document is refused. The average is passed as text so that a test can
// write it as 2 or 1.5.
std::string ouraActivityDocument(const std::string &id, const std::string &day, const std::string &extra = {},
                                 const std::string &averageMet = "1.5")
{
    return R"({"id":")" + id + R"(","day":")" + day +
           R"(","active_calories":500,"equivalent_walking_distance":8000,"average_met_minutes":)" + averageMet +
           R"(,)"
           R"("high_activity_met_minutes":10,"high_activity_time":600,"inactivity_alerts":1,"low_activity_time":7200,)"
           R"("low_activity_met_minutes":200,"medium_activity_time":1800,"medium_activity_met_minutes":90,)"
           R"("meters_to_target":1000,"non_wear_time":0,"resting_time":30000,"sedentary_met_minutes":20,)"
           R"("sedentary_time":25000,"target_calories":600,"total_calories":2500,"target_meters":9000,"steps":9100,)"
           R"("class_5_min":"0123","met":{"items":[0.9,1,1.25],"interval":60,"timestamp":"2024-03-05T04:00:00.000+01:00"})" +
           extra + "}";
}

class OuraActivitySync : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    // The client goes first, while the backend and the database are still alive.
    ~OuraActivitySync() override { http.reset(); }

    void answer(const std::string &data) { backend.route("GET", ouraActivityPath, FakeResponse::json(200, data)); }
    // The sync gets plain pointers to the client and the database, so the returned future must
    // finish before the fixture is destroyed.
    QFuture<void> start(const QString &token)
    {
        return syncOuraActivitySummaries({http.get(), &database, backend.baseUrl() + QStringLiteral("/api/oura/proxy")},
                                         QDateTime(QDate(2024, 2, 1), QTime(0, 0)),
                                         QDateTime(QDate(2024, 2, 29), QTime(23, 59)), token);
    }
    void sync(const QString &token = QString::fromLatin1(FakeProviderBackend::defaultToken))
    {
        awaitFuture(start(token));
    }
    std::vector<OuraActivity> rows()
    {
        return awaitFuture(selectRows(database, ouraActivitySummaryTable(), QStringLiteral("ORDER BY id")));
    }
};

TEST_F(OuraActivitySync, SavesGoodDocumentsAndSkipsRefusedOnes)
{
    // Of the four entries only "a" can be stored. The last one is a bare string and has no id,
    // which is why the log is searched for b and c alone.
    answer(R"({"data":[)" + ouraActivityDocument("a", "2024-02-03", R"(,"contributors":{"stay_active":80})") + "," +
           ouraActivityDocument("b", "2024-02-04") + "," +  // no contributors: refused
           ouraActivityDocument("c", "2024-02-05", R"(,"contributors":{},"score":2.5)") + "," +  // real score
           R"("not an object"]})");
    // The good document is stored; the call then fails, so its run does not count the range as synced.
    LogCapture log;
    QFuture<void> call = start(QString::fromLatin1(FakeProviderBackend::defaultToken));
    EXPECT_EQ(failureOf(call), "3 of 4 activity summaries were not saved");
    bool typed = false;
    try {
        // Waiting on a failed future rethrows its exception. Any other type ends in the catch-all
        // and leaves the flag false, so the test fails on the check below instead of aborting.
        call.waitForFinished();
    } catch (const DocumentsNotSavedError &) {
        typed = true;
    } catch (...) {
    }
    EXPECT_TRUE(typed);
    for (const char *id : {"b", "c"})
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to save activity summary: ") + QLatin1String(id))) << id;
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const OuraActivity &a = stored[0];
    EXPECT_EQ(a.id, "a");
    // The document has no score and only one contributor; what is absent here is stored as 0.
    EXPECT_EQ(a.score, 0);
    EXPECT_EQ(a.contributionStayActive, 80);
    EXPECT_EQ(a.contributionMoveEveryHour, 0);
    EXPECT_EQ(a.day, QDateTime(QDate(2024, 2, 3), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(a.metSamples, "0.9,1,1.25");
    EXPECT_EQ(a.metSampleInterval, 60.0);
    // 04:00 at +01:00 is 03:00 UTC.
    EXPECT_EQ(a.metSampleTimeStamp, QDateTime(QDate(2024, 3, 5), QTime(3, 0), Qt::UTC));
    EXPECT_EQ(a.class5min, "0123");
    EXPECT_EQ(a.equivalentWalkingDistanceMeters, 8000);

    const auto requests = backend.requestsTo("GET", ouraActivityPath);
    ASSERT_EQ(requests.size(), 1u);
    // The times 00:00 and 23:59 of the range are dropped; only the dates are sent.
    EXPECT_EQ(requests[0].query.find("start_date")->second, "2024-02-01");
    EXPECT_EQ(requests[0].query.find("end_date")->second, "2024-02-29");
}

TEST_F(OuraActivitySync, RealFieldsTakeAnyNumberAndTheSameIdKeepsItsHeartRates)
{
    // The integer 2 is accepted for a real field, whereas a real number in the integer field score
    // gets a document refused.
    answer(R"({"data":[)" + ouraActivityDocument("a", "2024-02-03", R"(,"contributors":{})", "2") + "]}");
    sync();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].averageMetMinutes, 2.0);
    // The heart rate is not part of the document, so the second sync must update the row without
    // clearing this column.
    awaitFuture(database.execute("UPDATE oura_activity_summary SET average_heart_rate = 61"));
    sync();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].averageHeartRate, 61);
}

TEST_F(OuraActivitySync, ARefusedStatusSavesNothingAndFailsTheCallWithTheUsersMessage)
{
    // The route holds a good document, so the empty table below is due to the 401 that the wrong
    // token gets.
    answer(R"({"data":[)" + ouraActivityDocument("a", "2024-02-03", R"(,"contributors":{})") + "]}");
    LogCapture log;
    QFuture<void> refused = start(QStringLiteral("wrong-token"));
    EXPECT_EQ(failureOf(refused), "Your Oura connection has expired. Please reconnect.");
    EXPECT_THROW(refused.waitForFinished(), FetchFailedError);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Oura activity sync received invalid status code: 401")));
    // An answer without a data list saves nothing and is no failure.
    backend.route("GET", ouraActivityPath, FakeResponse::json(200, R"({"other":1})"));
    sync();
    EXPECT_TRUE(rows().empty());
}

}  // namespace
