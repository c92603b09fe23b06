/*
 * Runs the Oura heart-rate sync and the Garmin daily sync against a fake backend and a temporary
 * database. A test sets up the backend's answers, awaits the sync and then reads the tables, the
 * captured log or the reported errors. Two plain tests cover the record between them: how samples
 * are grouped into days and how a day is written out and compared. The failure cases separate
 * input that is skipped, such as one bad sample or file, from an answer that fails the whole
 * chunk.
 */
#include "activity/continuous_hr_data.h"
#include "activity/continuoushr/oura_continuous_hr_sync.h"
#include "activity/garmin/garmin_daily_sync.h"
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/generic_period_entity.h"
#include "fakes/fake_provider_backend.h"
#include "providers/api_error_handler.h"
#include "support/log_capture.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// The full path as the backend sees it. The services in oura() supply the part up to proxy, and
// the sync adds the rest.
constexpr const char *ouraHrPath = "/api/oura/proxy/v2/usercollection/heartrate";

class WellnessProviderSyncs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    std::vector<ApiError> reported;

    // Members are destroyed in reverse order, which would end reported before http. Resetting the
    // client first means the error callback's target, the backend and the database are all still
    // there while it shuts down.
    ~WellnessProviderSyncs() override { http.reset(); }

    QString token() const { return QString::fromLatin1(FakeProviderBackend::defaultToken); }
    // The services borrow the client and the database, and the callback captures this, so they
    // must not be used after the fixture is gone. Errors are collected in reported for the tests
    // to inspect.
    OuraDailySyncServices oura()
    {
        return {http.get(), &database, backend.baseUrl() + QStringLiteral("/api/oura/proxy"),
                [this](const ApiError &error) { reported.push_back(error); }};
    }
    // Unlike the Oura calls, which take the token as an argument, the Garmin services carry it
    // themselves.
    GarminDailySyncServices garmin() { return {http.get(), &database, backend.baseUrl(), token()}; }
    // Filters on both stored codes, so a sample saved under another type or integration would
    // count as missing. The order by timestamp lets tests address rows by index.
    std::vector<GenericPeriodEntity> ouraRates()
    {
        return awaitFuture(selectRows(database, genericPeriodEntitiesTable(),
                                      QStringLiteral("WHERE type = 0 AND integration = 1 ORDER BY timestamp")));
    }
    std::vector<GarminDailyActivity> dailies()
    {
        return awaitFuture(selectRows(database, garminDailyActivityEntitiesTable(), QStringLiteral("ORDER BY day")));
    }
};

TEST_F(WellnessProviderSyncs, OuraHeartRateAsksFromTheStartsMidnightToTheEndAndStoresTheSamples)
{
    // Two of the four samples are usable. One has a timestamp that cannot be parsed and one has a
    // fractional bpm of 64.5.
    backend.route("GET", ouraHrPath, FakeResponse::json(200, R"({"data":[
        {"timestamp":"2024-03-05T08:00:00+00:00","bpm":61},{"timestamp":"2024-03-05T08:05:00+00:00","bpm":63},
        {"timestamp":"nonsense","bpm":70},{"timestamp":"2024-03-05T08:10:00+00:00","bpm":64.5}]})"));
    // The start's 09:00 is widened to midnight, while the end keeps its time to the second. The 28
    // days between them go out as a single request.
    awaitFuture(syncOuraContinuousHrForRange(oura(), QDateTime(QDate(2024, 2, 6), QTime(9, 0)),
                                             QDateTime(QDate(2024, 3, 5), QTime(14, 23, 5)), token()));
    const auto requests = backend.requestsTo("GET", ouraHrPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query.find("start_datetime")->second, "2024-02-06T00:00:00");
    EXPECT_EQ(requests[0].query.find("end_datetime")->second, "2024-03-05T14:23:05");
    const auto rates = ouraRates();   // the two readable samples; the others are skipped
    ASSERT_EQ(rates.size(), 2u);
    // QDateTime compares instants, so this holds in whatever time zone the test runs.
    EXPECT_EQ(rates[0].timestamp, QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(rates[1].value, 63.0);
    // Skipped samples are not an API error and must not reach the error callback.
    EXPECT_TRUE(reported.empty());
}

TEST_F(WellnessProviderSyncs, OuraHeartRateRefusalsSaveNothingAndReportByStatus)
{
    struct Case {
        int status;
        const char *code;
        bool userMustAct;
    };
    // The expected code follows from the HTTP status, as the body only says "whatever". Of these
    // four, just 403 needs the user to act.
    for (const Case &c : {Case{403, "integrationForbidden", true}, Case{401, "integrationUnauthorized", false},
                          Case{429, "rateLimitExceeded", false}, Case{503, "providerApiError", false}}) {
        SCOPED_TRACE(c.status);
        reported.clear();
        backend.route("GET", ouraHrPath, FakeResponse::json(200, R"({"data":[{"timestamp":"2024-03-05T08:00:00Z","bpm":60}]})"));
        backend.setStatus("GET", ouraHrPath, c.status, R"({"errorCode":"whatever"})");
        const QDateTime end(QDate(2024, 3, 5), QTime(12, 0));
        auto fetched = fetchOuraContinuousHrForRange(oura(), end.addDays(-1), end, token());
        // The view as QFuture<void> only waits for completion. The outcome is read afterwards as a
        // failed result, since the fetch itself does not throw.
        awaitFuture(QFuture<void>(fetched));
        ASSERT_TRUE(fetched.result().isFailure());
        // Counted before the sync below starts, because that sync uses the same callback and can
        // report again. The list is cleared at the start of each round for the same reason.
        ASSERT_EQ(reported.size(), 1u);
        // For the 503 only the single report and the user-action flag are checked, not the code.
        if (c.status < 500)
            EXPECT_EQ(reported[0].errorCode, QString::fromLatin1(c.code));
        EXPECT_EQ(needsUserAction(reported[0]), c.userMustAct);
        // The refusal fails the chunk with the user's message, so the run does not count it as synced.
        QFuture<void> sync = syncOuraContinuousHrForRange(oura(), end.addDays(-1), end, token());
        awaitFuture(sync);
        // awaitFuture lets the sync finish, and waitForFinished then rethrows the exception stored
        // in it.
        EXPECT_THROW(sync.waitForFinished(), FetchFailedError);
        EXPECT_TRUE(ouraRates().empty());
    }
}

TEST(OuraHeartRateDays, ASampleWithAnOffsetIsGroupedByItsUtcDateAndKeepsItsInstant)
{
    // Three samples become two days: the first two fall on 5 March in UTC, and the one without an
    // offset keeps the date it is written with, 6 March.
    const auto records = convertOuraHrDataToContinuousHrData(
        {Value::map({{"timestamp", "2024-03-05T23:30:00+00:00"}, {"bpm", 55}}),
         Value::map({{"timestamp", "2024-03-06T00:30:00+02:00"}, {"bpm", 56}}),
         Value::map({{"timestamp", "2024-03-06T10:00:00"}, {"bpm", 57}})});
    ASSERT_EQ(records.size(), 2u);
    // The day is stored as local midnight of the UTC date, whereas the samples in it keep their
    // exact instants.
    EXPECT_EQ(records[0].date, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    ASSERT_EQ(records[0].data.size(), 2u);   // 00:30 at +02:00 is 22:30 UTC on the 5th
    // The sample is found by its UTC time although it was given at +02:00, so the key stands for
    // the instant and not for the written clock time.
    ASSERT_NE(records[0].data.find(QDateTime(QDate(2024, 3, 5), QTime(22, 30), Qt::UTC)), nullptr);
    EXPECT_EQ(*records[0].data.find(QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC)), 55);
    EXPECT_EQ(records[1].date, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    EXPECT_EQ(records[1].integration, "oura");
}

TEST(ContinuousHrRecord, FormsOfARecord)
{
    ContinuousHrData hr;
    hr.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    hr.integration = QStringLiteral("oura");
    hr.data.set(QDateTime(QDate(2024, 3, 5), QTime(8, 0)), 61);
    hr.data.set(QDateTime(QDate(2024, 3, 5), QTime(8, 5)), 63);
    // Gives one map for each sample, with the integration repeated as a prefix of each key.
    const ValueList maps = hr.toMapDomainPrefixed();
    ASSERT_EQ(maps.size(), 2u);
    QStringList keys;
    for (const auto &[key, value] : maps[1].asMap())
        keys << key;
    // Fixes the spelling and order of the keys, "continous" included. Code that reads these maps
    // by key depends on exactly this form.
    EXPECT_EQ(keys, (QStringList{"oura.continous_hr", "oura.integration", "oura.timestamp", "oura.time"}));
    EXPECT_EQ(maps[1]["oura.continous_hr"].toInt(), 63);
    EXPECT_EQ(maps[1]["oura.time"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(8, 5)));
    EXPECT_EQ(hr.toMap()["date"].toInt(), hr.date.toMSecsSinceEpoch());
    EXPECT_EQ(hr.toString(), "ContinuousHrData(data: {2024-03-05 08:00:00.000: 61, 2024-03-05 08:05:00.000: 63}, "
                             "date: 2024-03-05 00:00:00.000, integration: oura)");
    // Holds the same samples inserted the other way round. Equality must ignore that order, and
    // the hash has to agree, since equal records with different hashes would break hashed
    // containers.
    ContinuousHrData reordered = hr;
    reordered.data.clear();
    reordered.data.set(QDateTime(QDate(2024, 3, 5), QTime(8, 5)), 63);
    reordered.data.set(QDateTime(QDate(2024, 3, 5), QTime(8, 0)), 61);
    EXPECT_EQ(hr, reordered);
    EXPECT_EQ(qHash(hr), qHash(reordered));
    reordered.integration = QStringLiteral("polar");
    EXPECT_FALSE(hr == reordered);
    // A day without samples still writes an empty data object, so the three keys are present in
    // any case shown here.
    const ContinuousHrData empty{{}, hr.date, QStringLiteral("polar")};
    EXPECT_EQ(empty.toJson(), QByteArray(R"({"data":{},"date":)") + QByteArray::number(hr.date.toMSecsSinceEpoch()) +
                                  QByteArray(R"(,"integration":"polar"})"));
}

// Takes the steps as raw JSON text so that a test can choose between 1234 and 1234.0. The
// arguments are inserted without escaping.
std::string dailySummary(const std::string &id, const std::string &date, const std::string &steps)
{
    return R"({"summaryId":")" + id + R"(","calendarDate":")" + date + R"(","steps":)" + steps +
           R"(,"activeKilocalories":400,"timeOffsetHeartRateSamples":{"0":60,"15":62}})";
}

TEST_F(WellnessProviderSyncs, GarminDailiesSkipAFailingFileAndStoreTheOthers)
{
    LogCapture log;
    // This file is listed but answers with 503, and its message must turn up in the log.
    backend.route("GET", "/api/garmin/data/dailies_down.json",
                  FakeResponse::json(503, R"({"errorCode":"providerApiError","message":"Garmin is down"})"));
    backend.addGarminFile("dailies_1.json", dailySummary("d1", "2024-03-30", "1234"));
    backend.addGarminFile("dailies_2.json", dailySummary("d2", "2024-03-31", "1234.0"));
    backend.addGarminFile("dailies_3.json", dailySummary("d3", "2024-04-01", "99"));
    backend.addGarminFile("dailies_4.json", "[1,2]");
    // Two of the six names give a stored row. The others fail in different ways: steps written as
    // a decimal, a file the backend was not given, an array instead of an object, and the 503. A
    // good file comes last to show that the loop goes on after failures.
    const QList<GarminZavorizFileInfo> files{GarminZavorizFileInfo::fromName("dailies_1.json"),
                                             GarminZavorizFileInfo::fromName("dailies_2.json"),
                                             GarminZavorizFileInfo::fromName("missing.json"),
                                             GarminZavorizFileInfo::fromName("dailies_4.json"),
                                             GarminZavorizFileInfo::fromName("dailies_down.json"),
                                             GarminZavorizFileInfo::fromName("dailies_3.json")};
    const auto stored = awaitFuture(syncGarminDailyActivities(files, garmin()));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].summaryId, "d3");
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync Garmin daily activities: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Garmin is down")));
    const auto rows = dailies();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].day, QDateTime(QDate(2024, 3, 30), QTime(0, 0)));
    // The samples are kept as text in this unquoted form and not as JSON. The two checks that
    // follow show the defaults for fields absent from the file: "unknown" and an empty string.
    EXPECT_EQ(rows[0].timeOffsetHeartRateSamples, "{0: 60, 15: 62}");
    EXPECT_EQ(rows[0].stressQualifier, "unknown");
    EXPECT_EQ(rows[0].activityType, "");
    EXPECT_EQ(rows[0].activeKilocalories, 400);
    // A second run over the same files returns the two records again but leaves the table as it
    // was, so repeating a sync adds no duplicates.
    const auto again = awaitFuture(syncGarminDailyActivities(files, garmin()));
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(dailies(), rows);
    EXPECT_TRUE(awaitFuture(syncGarminDailyActivities({}, garmin())).empty());
}

// An answer the heart-rate fetch cannot use: logged, nothing saved, and the chunk fails as not fetched.
struct OuraHrFailureCase {
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char *name;
    int status;
    std::string body;
    QStringList logged;
};

// Adds a parameter to the existing fixture, so these cases share its backend, database and
// helpers.
class OuraHeartRateFailure : public WellnessProviderSyncs,
                             public ::testing::WithParamInterface<OuraHrFailureCase> {};

TEST_P(OuraHeartRateFailure, LogsTheFailureSavesNothingAndFailsTheChunk)
{
    const OuraHrFailureCase &c = GetParam();
    // Must exist before the sync starts, or lines logged early would be missed.
    LogCapture log;
    backend.route("GET", ouraHrPath, FakeResponse::json(c.status, c.body));
    const QDateTime end(QDate(2024, 3, 5), QTime(12, 0));
    QFuture<void> sync = syncOuraContinuousHrForRange(oura(), end.addDays(-1), end, token());
    awaitFuture(sync);
    EXPECT_THROW(sync.waitForFinished(), FetchFailedError);
    // Each entry only has to occur somewhere in the log, so additional lines do not fail the test.
    for (const QString &line : c.logged)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_TRUE(ouraRates().empty());
}

// The 404 expects the text of getUserFriendlyMessage and so follows its wording. The other two
// answer 200 with valid JSON of the wrong shape, which must fail as well. Their message repeats
// the prefix word for word, hence the doubled sentence.
INSTANTIATE_TEST_SUITE_P(
    Answers, OuraHeartRateFailure,
    ::testing::Values(
        OuraHrFailureCase{
            "not_found",
            404,
            "{}",
            {QStringLiteral("Oura continuous HR sync failed"),
             QStringLiteral("Failed to fetch Oura heart rate data: ") +
                 getUserFriendlyMessage(QStringLiteral("resourceNotFound"), QStringLiteral("Oura"))}},
        OuraHrFailureCase{
            "body_not_an_object",
            200,
            "[1,2]",
            {QStringLiteral("Failed to fetch Oura heart rate data: Failed to fetch Oura heart rate data")}},
        OuraHrFailureCase{
            "data_not_a_list",
            200,
            R"({"data":{"bpm":60}})",
            {QStringLiteral("Failed to fetch Oura heart rate data: Failed to fetch Oura heart rate data")}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
