/*
 * Checks how Oura sensing data for a range of days is fetched from three endpoints, merged into
 * one row per day and stored. A test sets the fake backend's answers, runs the sync against a
 * database in a temporary folder and reads the rows back in order of date. Some tests change the
 * answers and sync again, which turns the second run into an update of what the first one stored.
 * The database and the backend's routes are the state that carries over between the runs.
 */
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sensing_entity.h"
#include "fakes/fake_provider_backend.h"
#include "sensing/oura/oura_sensing_sync.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

constexpr const char *cardiovascularPath = "/api/oura/proxy/v2/usercollection/daily_cardiovascular_age";
constexpr const char *spo2Path = "/api/oura/proxy/v2/usercollection/daily_spo2";
constexpr const char *vo2MaxPath = "/api/oura/proxy/v2/usercollection/vO2_max";

// Members are built in the order they are declared and destroyed in reverse, so the folder exists
// before the database opens in it and outlives it. Keep dir above database.
class OuraSensingSync : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    // The client has to be gone before the backend it talks to. As the last member it would go
    // first anyway; the explicit reset holds even if the members are reordered.
    ~OuraSensingSync() override { http.reset(); }

    // The range runs from local midnight on 1 March to local midnight on 9 March 2024, around the
    // days used in the replies. The wait makes sure that rows() afterwards sees what this run
    // stored.
    void sync()
    {
        awaitFuture(syncOuraSensingForRange({http.get(), &database, backend.baseUrl() + QStringLiteral("/api/oura/proxy")},
                                            QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                            QDateTime(QDate(2024, 3, 9), QTime(0, 0)),
                                            QString::fromLatin1(FakeProviderBackend::defaultToken)));
    }
    std::vector<OuraSensingEntity> rows()
    {
        return awaitFuture(selectRows(database, ouraSensingEntitiesTable(), QStringLiteral("ORDER BY date")));
    }
};

// A day is keyed by its document's timestamp if one came, otherwise by local midnight: 5 March
// gets 00:00 UTC from the VO2max document, 6 March gets 00:00 local time. The 404 for SpO2 does
// not keep the other two sources from being stored.
TEST_F(OuraSensingSync, MergesTheSourcesPerDayKeyedByTheirTimestamp)
{
    backend.route("GET", cardiovascularPath,
                  FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vascular_age":41},
                                                      {"day":"2024-03-06","vascular_age":40}]})"));
    backend.setStatus("GET", spo2Path, 404, "{}");
    backend.route("GET", vo2MaxPath, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vo2_max":48.5,
                                                             "timestamp":"2024-03-05T00:00:00+00:00"}]})"));
    sync();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].timestamp, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(stored[0].cardiovascularAge, 41.0);
    EXPECT_EQ(stored[0].vo2Max, 48.5);
    EXPECT_EQ(stored[1].timestamp, QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(stored[1].vo2Max.has_value());
}

TEST_F(OuraSensingSync, AnUpdateNeverWritesNullOverAStoredValue)
{
    backend.route("GET", cardiovascularPath, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vascular_age":41}]})"));
    backend.route("GET", spo2Path, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","spo2_percentage":{"average":97.2}}]})"));
    backend.route("GET", vo2MaxPath, FakeResponse::json(200, R"({"data":[]})"));
    sync();
    // The second answer still has the day but no average in it. Age goes from 41 to 42, while the
    // stored 97.2 stays because a missing value is not written. The VO2max route is not set again
    // and keeps answering with an empty list.
    backend.route("GET", spo2Path, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","spo2_percentage":{}}]})"));
    backend.route("GET", cardiovascularPath, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vascular_age":42}]})"));
    sync();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].cardiovascularAge, 42.0);
    EXPECT_EQ(stored[0].spo2Percentage, 97.2);
}

// A day stored before its VO2max document came is keyed by its midnight; the document's
// timestamp then keys it. The day keeps one row, with the values the later answers lack.
TEST_F(OuraSensingSync, ADayKeepsOneRowWhenADocumentWithATimestampArrivesLater)
{
    backend.route("GET", cardiovascularPath,
                  FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vascular_age":41}]})"));
    backend.route(
        "GET", spo2Path,
        FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","spo2_percentage":{"average":97.2}}]})"));
    backend.route("GET", vo2MaxPath, FakeResponse::json(200, R"({"data":[]})"));
    sync();
    // SpO2 now answers with nothing, so 97.2 can come only from the stored row. That row has to
    // move from local midnight to 12:00 UTC; adding one under the new key would leave the day with
    // two.
    backend.route("GET", spo2Path, FakeResponse::json(200, R"({"data":[]})"));
    backend.route("GET", vo2MaxPath, FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vo2_max":48.5,
                                                             "timestamp":"2024-03-05T12:00:00+00:00"}]})"));
    sync();
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].timestamp, QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(stored[0].cardiovascularAge, 41.0);
    EXPECT_EQ(stored[0].spo2Percentage, 97.2);
    EXPECT_EQ(stored[0].vo2Max, 48.5);

    // And back: an answer without the timestamped document keys the day by its midnight again.
    backend.route("GET", vo2MaxPath, FakeResponse::json(200, R"({"data":[]})"));
    backend.route("GET", cardiovascularPath,
                  FakeResponse::json(200, R"({"data":[{"day":"2024-03-05","vascular_age":42}]})"));
    sync();
    stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].timestamp, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(stored[0].cardiovascularAge, 42.0);
    // Neither of these values is in the latest answers, so both must survive the second change of
    // key.
    EXPECT_EQ(stored[0].vo2Max, 48.5);
    EXPECT_EQ(stored[0].spo2Percentage, 97.2);
}

// With all three sources answering 404, the failure shows in the log and the table stays empty.
// The single request to the VO2max path shows that this endpoint is asked even though the others
// fail, and that a 404 is not tried again.
TEST_F(OuraSensingSync, NoSourceAtAllSavesNothingAndCompletes)
{
    LogCapture log;
    for (const char *path : {cardiovascularPath, spo2Path, vo2MaxPath})
        backend.setStatus("GET", path, 404, "{}");
    sync();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(backend.requestsTo("GET", vo2MaxPath).size(), 1u);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed to fetch Oura sensing data Failed to fetch any Oura sensing data")));
}

}  // namespace
