/*
 * Checks how Polar body temperatures, skin temperatures and SpO2 tests are fetched, turned into
 * records and stored. A test sets the three endpoints' replies, runs the sync, which hands back
 * the error's text or an empty one, and reads the table in order of id. Skin temperature and SpO2
 * of one day share a record, while a body temperature gets its own; the id is made of a time, a
 * device and a kind. Rows from one run remain for the next within the same test.
 */
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/polar_sensing_entity.h"
#include "fakes/fake_provider_backend.h"
#include "sensing/polar/polar_sensing_sync.h"
#include "sensing/polar/querable_polar_sensing_data.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

constexpr const char *polarBodyPath = "/api/polar/proxy/v3/users/biosensing/bodytemperature";
constexpr const char *polarSkinPath = "/api/polar/proxy/v3/users/biosensing/skintemperature";
constexpr const char *polarSpo2Path = "/api/polar/proxy/v3/users/biosensing/spo2";

class PolarSensingSync : public ::testing::Test {
protected:
    // Declared before the database, which needs the folder to exist when it opens and until it
    // closes.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    ~PolarSensingSync() override { http.reset(); }

    // The client and the database are passed as plain pointers to the fixture's members, so a sync
    // has to be finished before the fixture goes.
    PolarDailySyncServices services()
    {
        PolarDailySyncServices polar;
        polar.http = http.get();
        polar.database = &database;
        polar.proxyBaseUrl = backend.baseUrl() + QStringLiteral("/api/polar/proxy");
        return polar;
    }
    // Each reply gets status 200; a test that needs another status sets its routes directly.
    void answer(const std::string &body, const std::string &skin, const std::string &spo2)
    {
        backend.route("GET", polarBodyPath, FakeResponse::json(200, body));
        backend.route("GET", polarSkinPath, FakeResponse::json(200, skin));
        backend.route("GET", polarSpo2Path, FakeResponse::json(200, spo2));
    }
    std::string sync()
    {
        QFuture<void> done = syncPolarSensingForRange(services(), {}, {},
                                                      QString::fromLatin1(FakeProviderBackend::defaultToken));
        awaitFuture(done);
        try {
            // Rethrows the exception held by the future, and its text becomes the result. An empty
            // result therefore means that the sync succeeded.
            done.waitForFinished();
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }
    std::vector<PolarSensingEntity> rows()
    {
        return awaitFuture(selectRows(database, polarSensingEntitiesTable(), QStringLiteral("ORDER BY id")));
    }
};

// Built in local time so that the test falls on the wanted day in whatever zone the machine runs;
// a fixed number of seconds could land on a neighbouring day.
qint64 localSeconds(int day, int hour)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0)).toSecsSinceEpoch();
}

// The skin temperature comes from device S and the tests from D, and the shared record takes D in
// its id but skin_temp as its kind. The 9 o'clock test replaces 96 with 97; it has no heart rate
// variability, so 40 stays from the one at 7. Of the two body samples the first, 36.4, is stored,
// and the entry for 3 May without samples makes no row.
TEST_F(PolarSensingSync, ASkinTemperatureAndAnSpo2TestOfOneDayMakeOneRecord)
{
    answer(R"([{"start_time":"2024-05-01T22:10:00","source_device_id":"B","samples":[
                 {"temperature_celsius":36.4,"recording_time_delta_milliseconds":0},{"temperature_celsius":37}]},
               {"date":"2024-05-03","samples":[]}])",
           R"([{"sleep_date":"2024-05-01","source_device_id":"S","sleep_time_skin_temperature_celsius":34.2}])",
           R"([{"test_time":)" + std::to_string(localSeconds(1, 7)) +
               R"(,"source_device_id":"D","blood_oxygen_percent":96,"spo2_class":"NORMAL","heart_rate_variability_ms":40},
               {"test_time":)" + std::to_string(localSeconds(1, 9)) + R"(,"source_device_id":"D","blood_oxygen_percent":97}])");
    EXPECT_EQ(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "2024-05-01T00:00:00.000_D_skin_temp");
    EXPECT_EQ(stored[0].date, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(stored[0].sleepTimeSkinTemperatureCelsius, 34.2);
    EXPECT_EQ(stored[0].bloodOxygenPercent, 97);   // the later test's values
    EXPECT_EQ(stored[0].heartRateVariabilityMs, 40);
    EXPECT_EQ(stored[1].id, "2024-05-01T22:10:00.000_B_body_temp");
    EXPECT_EQ(stored[1].temperatureCelsius, 36.4);
    EXPECT_EQ(stored[1].recordingTimeDeltaMilliseconds, 0);
}

TEST_F(PolarSensingSync, ALaterRunNeverWritesNullOverAStoredValue)
{
    answer("[]", R"([{"sleep_date":"2024-05-01","source_device_id":"S","sleep_time_skin_temperature_celsius":34.2,
                      "deviation_from_baseline_celsius":-0.3}])",
           "[]");
    EXPECT_EQ(sync(), "");
    // This reply lacks the skin temperature itself, so 34.2 must stay while the deviation goes
    // from -0.3 to 0.1.
    answer("[]", R"([{"sleep_date":"2024-05-01","source_device_id":"S","deviation_from_baseline_celsius":0.1}])", "[]");
    EXPECT_EQ(sync(), "");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].sleepTimeSkinTemperatureCelsius, 34.2);
    EXPECT_EQ(stored[0].deviationFromBaselineCelsius, 0.1);
}

TEST_F(PolarSensingSync, AFailingKindAddsNothingAndABadRecordFailsTheSync)
{
    // A 503 and a record without its sleep_date each cost just their own kind; the SpO2 test is
    // still stored. Its id ends in spo2 because no skin temperature joined it.
    backend.route("GET", polarBodyPath, FakeResponse::json(503, "down"));
    backend.route("GET", polarSkinPath, FakeResponse::json(200, R"([{"source_device_id":"S"}])"));   // no sleep_date
    backend.route("GET", polarSpo2Path, FakeResponse::json(200, R"([{"test_time":)" + std::to_string(localSeconds(2, 7)) +
                                                                R"(,"source_device_id":"D","blood_oxygen_percent":96}])"));
    EXPECT_EQ(sync(), "");
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].id, "2024-05-02T00:00:00.000_D_spo2");
    // A fraction where an integer is expected is handled differently from the missing sleep_date:
    // it ends the whole sync with an error. Nothing is stored for 3 May, and the row of 2 May
    // remains.
    backend.route("GET", polarSpo2Path, FakeResponse::json(200, R"([{"test_time":)" + std::to_string(localSeconds(3, 7)) +
                                                                R"(,"source_device_id":"D","blood_oxygen_percent":96.5}])"));
    EXPECT_EQ(sync(), "\"blood_oxygen_percent\" is not an integer");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(polarQuerableSensingColumns().size(), 13u);
    // The column is picked by position, so inserting one before it moves this check to another
    // column.
    EXPECT_TRUE(polarQuerableSensingColumns()[7].isCategorizable);
}

}  // namespace
