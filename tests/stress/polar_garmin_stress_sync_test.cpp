/*
 * Runs the Polar cardio load sync and the Garmin stress file sync against a fake backend and a
 * temporary database. The Polar tests fix the clock, because the age of a range decides how many
 * requests it takes, and read failures from the future. The Garmin test hands over a list of
 * files, some of which fail, and checks that the sync still completes, what it stores and what it
 * logs.
 */
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_stress_entity.h"
#include "data/tables/polar_cardio_load_entity.h"
#include "fakes/fake_provider_backend.h"
#include "providers/api_error_handler.h"
#include "stress/garmin/garmin_stress_sync.h"
#include "stress/polar/polar_stress_sync.h"
#include "stress/polar/querable_polar_stress_data.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

constexpr const char *cardioLoadPath = "/api/polar/proxy/v3/users/cardio-load/date";

class PolarGarminStressSync : public ::testing::Test {
protected:
    // Declared before the database, so the directory is removed only after the database is closed.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    ~PolarGarminStressSync() override { http.reset(); }

    QString token() const { return QString::fromLatin1(FakeProviderBackend::defaultToken); }
    PolarDailySyncServices polar()
    {
        PolarDailySyncServices services;
        services.http = http.get();
        services.database = &database;
        services.proxyBaseUrl = backend.baseUrl() + QStringLiteral("/api/polar/proxy");
        // A fixed clock keeps the split between old and recent ranges stable: 28 days before this
        // day's midnight is 4 May 2024.
        services.now = [] { return QDateTime(QDate(2024, 6, 1), QTime(15, 0)); };
        return services;
    }
    // The exception a finished sync failed with, rethrown; "" when it completed.
    std::string errorOf(QFuture<void> future)
    {
        // Only waits; it stands outside the try because the failure is expected from
        // waitForFinished() below.
        awaitFuture(future);
        try {
            future.waitForFinished();
        } catch (const ApiErrorException &error) {
            return "api:" + error.error().errorCode.toStdString();
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }
    std::vector<PolarCardioLoadEntity> cardioLoads()
    {
        return awaitFuture(selectRows(database, polarCardioLoadEntitiesTable(), QStringLiteral("ORDER BY date")));
    }
};

// The range runs 28 days, from 1 to 29 January, and is long past by the fixed clock. The newer
// part is asked for first, up to the 29th, then 1 to 2 January, so the 2nd is in both answers.
TEST_F(PolarGarminStressSync, AnOldChunkIsAskedForInTwoRequestsAndADayInBothIsStoredOnce)
{
    backend.route("GET", cardioLoadPath, [](const RecordedRequest &request) {
        // The two requests share a path, so the start day tells them apart. The first gets a full
        // document for the 2nd, the other a bare one with a different load.
        const std::string from = request.query.find("from")->second;
        if (from == "2024-01-02")
            return FakeResponse::json(200, R"([{"date":"2024-01-02","cardio_load_status":"LOAD_STATUS_OK","cardio_load":45,
                "strain":40.5,"tolerance":50,"cardio_load_ratio":0.9,
                "cardio_load_level":{"very_low":1,"low":2,"medium":3.5,"high":4,"very-high":5}}])");
        return FakeResponse::json(200, R"([{"date":"2024-01-01","cardio_load":12},{"date":"2024-01-02","cardio_load":44}])");
    });
    EXPECT_EQ(errorOf(syncPolarCardioLoadForRange(polar(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                                  QDateTime(QDate(2024, 1, 29), QTime(0, 0)), token())),
              "");
    const auto requests = backend.requestsTo("GET", cardioLoadPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.find("to")->second, "2024-01-29");
    EXPECT_EQ(requests[1].query.find("from")->second, "2024-01-01");
    EXPECT_EQ(requests[1].query.find("to")->second, "2024-01-02");
    const auto rows = cardioLoads();
    ASSERT_EQ(rows.size(), 2u);
    // The id is built from the day's midnight, so two documents for one day share an id and end up
    // in one row.
    EXPECT_EQ(rows[0].id, "2024-01-01T00:00:00.000_polar");
    EXPECT_EQ(rows[0].cardioLoadStatus, "");
    EXPECT_EQ(rows[0].veryHighLevel, 0.0);
    EXPECT_EQ(rows[1].cardioLoad, 44.0);   // the later document of the day
    // The first answer had 3.5 here. Zero shows that the later document replaces the whole row
    // instead of being merged into it.
    EXPECT_EQ(rows[1].mediumLevel, 0.0);
}

// The start lies exactly on the 28-day limit, which still counts as recent.
TEST_F(PolarGarminStressSync, ARecentChunkIsOneRequestAndItsFailuresEndTheRun)
{
    const QDateTime start(QDate(2024, 5, 4), QTime(0, 0));   // today's midnight minus 28 days
    const QDateTime end(QDate(2024, 6, 1), QTime(0, 0));
    struct Case {
        const char *name;
        int status;
        const char *body;
        std::string error;
    };
    // Order matters: the first case stores the single row that the failing ones after it must
    // leave alone. A 403 and a body that is not a list give the general fetch message, a 503 comes
    // out as an API error, and text in place of a number names the field at fault.
    const Case cases[] = {
        {"stored", 200, R"([{"date":"2024-05-10","cardio_load":3}])", ""},
        {"refused", 403, R"({"errorCode":"integrationForbidden","message":"no"})", "Failed to fetch Polar cardio load data"},
        {"server error", 503, "down", "api:providerApiError"},
        {"not a list", 200, R"({"date":"2024-05-10"})", "Failed to fetch Polar cardio load data"},
        {"a real where a number is wanted", 200, R"([{"date":"2024-05-11","cardio_load":"high"}])",
         "\"cardio_load\" is not a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.route("GET", cardioLoadPath, FakeResponse::json(c.status, c.body));
        EXPECT_EQ(errorOf(syncPolarCardioLoadForRange(polar(), start, end, token())), c.error);
    }
    // One request per case: the range is not split in two, and no failure, not even the 503, is
    // tried again.
    EXPECT_EQ(backend.requestsTo("GET", cardioLoadPath).size(), std::size(cases));
    ASSERT_EQ(cardioLoads().size(), 1u);
    EXPECT_EQ(polarQuerableStressColumns().size(), 7u);
    // Looked up by position, so reordering the columns breaks this check.
    EXPECT_EQ(polarQuerableStressColumns()[2].variable, "polar.stress.very_low_level");
    EXPECT_TRUE(polarQuerableStressColumns()[2].isIntraDay);
}

// `extra` is pasted in just before the closing brace, so it must be empty or start with a comma.
// The start time is 22:00 UTC on 30 March 2024; an offset of 7200 seconds makes it midnight on the
// 31st, the calendar date given.
std::string stressSummary(const std::string &id, const std::string &extra)
{
    return R"({"summaryId":")" + id + R"(","calendarDate":"2024-03-31","startTimeInSeconds":1711836000)" + extra + "}";
}

TEST_F(PolarGarminStressSync, GarminStressFilesThatFailAreSkippedAndTheRestStored)
{
    LogCapture log;
    backend.route("GET", "/api/garmin/data/stress_down.json",
                  FakeResponse::json(502, R"({"errorCode":"providerApiError","message":"Garmin is down"})"));
    backend.addGarminFile("stress_1.json", stressSummary("s1", ""));   // no offset: skipped
    // The space after the comma in the values is deliberate input: the stored text is expected
    // without it.
    backend.addGarminFile("stress_2.json", stressSummary("s2", R"(,"startTimeOffsetInSeconds":7200,
        "timeOffsetStressLevelValues":{"0":20, "180":75})"));
    // Available from the start but not in the first list, so it plays no part until the second
    // sync.
    backend.addGarminFile("stress_3.json", stressSummary("s2", R"(,"startTimeOffsetInSeconds":3600)"));
    // The good file comes last, so it is stored only if the run carries on past all three
    // failures.
    const QList<GarminZavorizFileInfo> files{GarminZavorizFileInfo::fromName("stress_1.json"),
                                             GarminZavorizFileInfo::fromName("missing_stress.json"),
                                             GarminZavorizFileInfo::fromName("stress_down.json"),
                                             GarminZavorizFileInfo::fromName("stress_2.json")};
    const GarminDailySyncServices services{http.get(), &database, backend.baseUrl(), token()};
    awaitFuture(syncGarminStressData(files, services));
    auto rows = awaitFuture(selectRows(database, garminStressEntitiesTable()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "s2");
    EXPECT_EQ(rows[0].date, QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    // The start is kept as the instant the file gives, without the offset added.
    EXPECT_EQ(rows[0].startTime.toSecsSinceEpoch(), 1711836000);
    EXPECT_EQ(rows[0].timeOffsetStressLevelValues, R"({"0":20,"180":75})");
    // A map the file leaves out is stored as the JSON text "null", not as an empty string.
    EXPECT_EQ(rows[0].timeOffsetBodyBatteryValues, "null");
    EXPECT_TRUE(log.contains(QStringLiteral("Error processing Garmin stress file: stress_1.json")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error processing Garmin stress file stress_down.json: ")));
    // The provider's own message from the 502 body has to reach the log as well.
    EXPECT_TRUE(log.contains(QStringLiteral("Garmin is down")));
    // The same id again replaces the row whole.
    awaitFuture(syncGarminStressData({GarminZavorizFileInfo::fromName("stress_3.json")}, services));
    rows = awaitFuture(selectRows(database, garminStressEntitiesTable()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].startTimeOffsetInSeconds, 3600);
    // The first file's values are gone although the new one says nothing about them, so nothing is
    // carried over from the old row.
    EXPECT_EQ(rows[0].timeOffsetStressLevelValues, "null");
}

}  // namespace
