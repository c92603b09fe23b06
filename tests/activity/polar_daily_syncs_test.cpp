/*
 * Tests the daily Polar data paths with a fake backend and a temporary database: continuous heart
 * rate by date range, activity documents through AccessLink transactions, and days from an export
 * archive. All three meet in the activity summary table: the transactions and the archive write
 * its rows, and the heart rate sync adds averages to them. In a transaction the order is create,
 * list, fetch and save each document, then commit, so a failure leaves it uncommitted. Fetch
 * failures reach the caller as errors, while unusable heart rate samples are only logged.
 */
#include "activity/components/activity_class_data.h"
#include "activity/continuoushr/polar_hr247_sync.h"
#include "activity/get_activity_summaries_for_range.h"
#include "activity/polar/polar_activity_saver.h"
#include "activity/polar/sync_polar_activity.h"
#include "app/await_future.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"
#include "data/tables/polar_activity.h"
#include "fakes/fake_polar_access_link.h"
#include "fakes/fake_provider_backend.h"
#include "support/log_capture.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// The result of a future whose type has no default value.
template <typename T>
T resultOf(QFuture<T> future)
{
    // The void future shares its state with the typed one, so after this wait result() returns at
    // once. It throws if the future failed.
    awaitFuture(QFuture<void>(future));
    return future.result();
}

constexpr const char *hr247Path = "/api/polar/proxy/v3/users/continuous-heart-rate";

// Gives each test its own database, backend and client. The services hand out plain pointers and
// lambdas that capture the fixture, so every sync has to be finished before the test ends.
class PolarDailySyncs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FakeProviderBackend backend;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    // Counts the calls of the pause service, which stands in for real waiting.
    int pauses = 0;

    ~PolarDailySyncs() override { http.reset(); }

    // Builds a new set of services on each call, all of them on the same client, database and
    // pause counter, so a test can call it for every sync it starts.
    PolarDailySyncServices services()
    {
        PolarDailySyncServices polar;
        polar.http = http.get();
        polar.database = &database;
        polar.proxyBaseUrl = backend.baseUrl() + QStringLiteral("/api/polar/proxy");
        // The account's user record names the Polar user, as the app's lookup reads it.
        polar.polarUserId = [this](const QString &token) {
            return http->get(QUrl(backend.baseUrl() + QStringLiteral("/api/users/me")),
                             {{"Authorization", "Bearer " + token.toUtf8()}})
                .then([](const HttpResult &result) -> Result<QString> {
                    // A failed request gives an empty value. That, a missing id and a null id all
                    // fail the string test below, so the three cases end in the same failure.
                    const Value id = result.isOk() ? result.response().data["user"]["polarUserId"] : Value();
                    if (!id.isString())
                        return Failure{QStringLiteral("Failed to fetch user ID")};
                    return Success<QString>{id.toQString()};
                });
        };
        polar.accessLinkBaseUrl = QString::fromLatin1(FakePolarAccessLink::accessLinkBase);
        // Returns at once, so the 51 pauses of the longest test cost no time, but still checks
        // that 200 ms were asked for.
        polar.pause = [this](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause.count(), 200);
            ++pauses;
        };
        return polar;
    }
    QString token() const { return QString::fromLatin1(FakeProviderBackend::defaultToken); }

    // The error text of a finished sync, or "" when it completed.
    template <typename T>
    static std::string errorOf(QFuture<T> future)
    {
        // The first wait lets the sync finish; the second rethrows its stored exception so that
        // the text can be read. An exception not derived from std::exception passes through to the
        // test.
        awaitFuture(future);
        try {
            future.waitForFinished();
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }
    std::vector<PolarActivity> activityRows()
    {
        // Ordered by date first, so front() and back() are the earliest and latest day whatever
        // ids the rows have.
        return awaitFuture(selectRows(database, polarActivitySummaryTable(), QStringLiteral("ORDER BY date, id")));
    }
    std::vector<GenericPeriodEntity> heartRates()
    {
        // Time order is what lets the tests index the rates, since the answers may list their days
        // in another order.
        return awaitFuture(selectRows(database, genericPeriodEntitiesTable(),
                                      QStringLiteral("WHERE type = 0 ORDER BY timestamp")));
    }
    // Puts a row in place as if an earlier sync had left it. The created time is given apart from
    // the date because it decides whether a later document may replace the row.
    void storeActivityRow(qint64 id, const QDateTime &date, const QDateTime &created)
    {
        PolarActivity row;
        row.id = id;
        row.date = date;
        row.created = created;
        row.duration = QStringLiteral("PT1S");
        awaitFuture(insertRow(database, polarActivitySummaryTable(), row));
    }
};

// --- 24/7 heart rate -------------------------------------------------------------------------

TEST_F(PolarDailySyncs, HeartRateChunkAsksFromTheDayAfterItsStartAndStoresEveryRateWithTheAverages)
{
    // The range starts on 6 February but the request asks from the 7th. Up to 5 March that is 23 +
    // 5 = 28 days, covered by a single request.
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    // The averages go into an activity row that exists already, so it has to be stored before the
    // sync. The 4th has no such row, and none is created for it.
    storeActivityRow(7, day, day);
    backend.route("GET", hr247Path,
                  FakeResponse::json(200, R"({"heart_rates":[{"date":"2024-03-05","heart_rate_samples":[
                      {"sample_time":"08:00:00","heart_rate":72},{"sample_time":"08:01:00","heart_rate":0},
                      {"sample_time":"08:02:00","heart_rate":81}]},
                      {"date":"2024-03-04","heart_rate_samples":[{"sample_time":"10:00:00","heart_rate":0}]}]})"));
    EXPECT_EQ(errorOf(syncPolarHr247ForRange(services(), QDateTime(QDate(2024, 2, 6), QTime(0, 0)), day, token())), "");

    const auto requests = backend.requestsTo("GET", hr247Path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query.find("from")->second, "2024-02-07");
    EXPECT_EQ(requests[0].query.find("to")->second, "2024-03-05");
    const auto rates = heartRates();
    ASSERT_EQ(rates.size(), 4u);
    // Index 0 is the rate of the 4th, which the answer lists last.
    EXPECT_EQ(rates[1].value, 72.0);
    // A zero is stored like any other rate but left out of the figures below: (72 + 81) / 2 =
    // 76.5, and the minimum is 72 rather than 0. Counting it would give an average of 51.
    EXPECT_EQ(rates[2].value, 0.0);
    EXPECT_EQ(rates[3].timestamp, QDateTime(QDate(2024, 3, 5), QTime(8, 2)));
    EXPECT_EQ(rates[3].integration, 0);
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].averageHeartRate, 77);   // 76.5, away from zero
    EXPECT_EQ(rows[0].maxHeartRate, 81);
    EXPECT_EQ(rows[0].minHeartRate, 72);
}

TEST_F(PolarDailySyncs, HeartRateOfTheSameTimeTwiceKeepsTheLaterAndASecondSyncUpdatesInPlace)
{
    const auto answer = [this](int later) {
        backend.route("GET", hr247Path,
                      FakeResponse::json(200, R"({"heart_rates":[{"date":"2024-03-05","heart_rate_samples":[
                          {"sample_time":"08:00:00","heart_rate":60},{"sample_time":"08:00:00","heart_rate":)" +
                                                  std::to_string(later) + "}]}]}"));
    };
    const QDateTime end(QDate(2024, 3, 5), QTime(0, 0));
    // Within one answer 65 follows 60 for the same time and wins. The second sync brings 66 for
    // that time and must change the stored row, not add another.
    answer(65);
    // The range starts one day before its end because the request begins on the day after the
    // start; here both request dates are the 5th.
    EXPECT_EQ(errorOf(syncPolarHr247ForRange(services(), end.addDays(-1), end, token())), "");
    answer(66);
    EXPECT_EQ(errorOf(syncPolarHr247ForRange(services(), end.addDays(-1), end, token())), "");
    const auto rates = heartRates();
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].value, 66.0);
}

TEST_F(PolarDailySyncs, HeartRateFailuresReachTheRunOnlyWhenTheFetchFails)
{
    const QDateTime end(QDate(2024, 3, 5), QTime(0, 0));
    struct Case {
        const char *name;
        int status;
        const char *body;
        // Whether the sync's future must carry an error. Cases with false complete normally
        // although nothing is stored.
        bool fails;
    };
    // The first three are failures of the answer as a whole: a refused status, or a 200 without
    // the heart_rates list. In the last two the list is there but a sample is unusable, "08:00"
    // for lack of seconds and 60.5 for not being an integer.
    const Case cases[] = {
        {"server error", 503, R"({"errorCode":"providerApiError","message":"down"})", true},
        {"no list", 200, R"({"something":[]})", true},
        {"refused", 403, R"({"errorCode":"integrationForbidden","message":"no"})", true},
        {"malformed sample: logged", 200,
         R"({"heart_rates":[{"date":"2024-03-05","heart_rate_samples":[{"sample_time":"08:00","heart_rate":60}]}]})", false},
        {"real rate: logged", 200,
         R"({"heart_rates":[{"date":"2024-03-05","heart_rate_samples":[{"sample_time":"08:00:00","heart_rate":60.5}]}]})",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the route of the one before, so the cases do not depend on their
        // order.
        backend.route("GET", hr247Path, FakeResponse::json(c.status, c.body));
        EXPECT_EQ(!errorOf(syncPolarHr247ForRange(services(), end.addDays(-1), end, token())).empty(), c.fails);
        EXPECT_TRUE(heartRates().empty());
    }
}

// --- AccessLink activity transactions --------------------------------------------------------

std::string activityDocument(int id, const std::string &date, const std::string &created, int steps = 1000)
{
    // Of the counters that may be absent, only the light activity time is given, so a test can see
    // both a stored and an absent one in the same row.
    return R"({"id":)" + std::to_string(id) + R"(,"date":")" + date + R"(","created":")" + created +
           R"(","calories":2100,"active-calories":600,"duration":"PT10H","active-steps":)" + std::to_string(steps) +
           R"(,"light-activity-time-seconds":3600})";
}

TEST_F(PolarDailySyncs, ActivityTransactionsOfFiftyEntriesOpenAnotherAndEachIsCommittedAfterItsDocumentsAreSaved)
{
    FakePolarAccessLink accessLink(backend);
    // Each document has a day of its own, from 1 January to 19 February. Sharing a day would make
    // one row replace another and spoil the count of 51.
    std::vector<FakePolarActivity> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back({activityDocument(100 + i, QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toStdString(),
                                          "2024-03-01T10:00:00")});
    accessLink.addTransaction(fifty);
    // The only document with step and zone samples. Its date, 1 March, is after all the others, so
    // it is the last row read back.
    accessLink.addTransaction({{activityDocument(200, "2024-03-01", "2024-03-01T12:00:00"),
                                R"({"samples":[{"time":"00:00","steps":120},{"time":"00:05","steps":64}]})",
                                R"({"samples":[{"time":"t1","activity-zones":[{"index":1,"inzone":"PT1M"},{"index":2,"inzone":"PT2M"}]},
                                               {"time":"t2","activity-zones":[]},
                                               {"time":"t3","activity-zones":[{"index":1,"inzone":"PT3M"}]}]})"}});
    // Notes how many transactions were committed at the moment each document is handed over for
    // saving. This shows the order of saving and committing, which the final state alone could
    // not.
    std::vector<size_t> committedWhenSaving;
    const Result<ValueList> fetched = resultOf(fetchPolarActivityData(
        services(), token(), [this, &accessLink, &committedWhenSaving](const Value &document) {
            committedWhenSaving.push_back(accessLink.committed().size());
            return savePolarActivitySummaryJson(database, document);
        }));
    ASSERT_TRUE(fetched.isSuccess()) << fetched.message().toStdString();
    EXPECT_EQ(fetched.value().size(), 51u);
    // A transaction with 50 entries may not be the last one, so the fetch creates another; the
    // single entry of the second ends the loop.
    EXPECT_EQ(accessLink.createCount(), 2);   // 50 entries: another; 1 entry: the last
    EXPECT_EQ(accessLink.committed(), (std::vector<int>{1, 2}));
    ASSERT_EQ(committedWhenSaving.size(), 51u);
    EXPECT_EQ(committedWhenSaving.front(), 0u);   // saved before its transaction's commit
    // The 51st document belongs to the second transaction, so exactly the first one is committed
    // by then.
    EXPECT_EQ(committedWhenSaving.back(), 1u);
    // One pause for each document, 50 + 1, and none for creating, listing or committing.
    EXPECT_EQ(pauses, 51);
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 51u);
    // Each sample is written as time;steps and the samples are joined by commas.
    EXPECT_EQ(rows.back().stepSamples, "00:00;120,00:05;64");
    // Each zone becomes time;index;duration. The entry t2 has no zones and leaves an empty piece,
    // hence the two commas in a row.
    EXPECT_EQ(rows.back().zoneSamples, "t1;1;PT1M,t1;2;PT2M,,t3;1;PT3M");
    EXPECT_EQ(rows.front().stepSamples, "");
    EXPECT_EQ(rows.front().lightActivityTimeSeconds, 3600);
    EXPECT_FALSE(rows.front().sedentaryTimeSeconds.has_value()); // the answer does not give it
    EXPECT_FALSE(rows.front().averageHeartRate.has_value());
}

TEST_F(PolarDailySyncs, ActivityCountersTheAnswerDoesNotGiveAreStoredAbsentAndARecordedZeroAsZero)
{
    // The text is left without its closing brace; each document below adds its id, its date and
    // its own counters before closing it.
    const std::string head = R"({"created":"2024-03-01T10:00:00","calories":2100,"active-calories":600,)"
                             R"("duration":"","active-steps":1000)";
    const char *counters[] = {"inactivity-alert-count",
                              "sedentary-time-seconds",
                              "non-wear-time-seconds",
                              "light-activity-time-seconds",
                              "moderate-activity-time-seconds",
                              "high-activity-time-seconds",
                              "average-met-minutes",
                              "equivalent-walking-distance-meters"};
    // Both texts begin with a comma so that they can follow the date directly.
    std::string zeros;
    std::string nulls;
    for (const char *key : counters) {
        zeros += std::string(",\"") + key + "\":0";
        nulls += std::string(",\"") + key + "\":null";
    }
    FakePolarAccessLink accessLink(backend);
    // The same document in three forms, one per day: counters left out, counters null, counters 0.
    // The first two have to be stored alike, and only the third as a value.
    accessLink.addTransaction({{head + R"(,"id":1,"date":"2024-03-01"})"},
                               {head + R"(,"id":2,"date":"2024-03-02")" + nulls + "}"},
                               {head + R"(,"id":3,"date":"2024-03-03")" + zeros + "}"}});
    awaitFuture(syncPolarActivity(services(), token()));
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const PolarActivity &row : rows) {
        // Only the day of the third document has recorded counters.
        const bool recorded = row.date.date().day() == 3;
        SCOPED_TRACE(row.date.toString(Qt::ISODate).toStdString());
        for (const std::optional<qint64> &value :
             {row.inactivityAlertCount, row.sedentaryTimeSeconds, row.nonWearTimeSeconds,
              row.lightActivityTimeSeconds, row.moderateActivityTimeSeconds, row.highActivityTimeSeconds,
              row.averageMetMinutes, row.equivalentWalkingDistanceMeters})
            EXPECT_EQ(value, recorded ? std::optional<qint64>(0) : std::nullopt);
        // The active steps are in the shared part of the document and must arrive whatever the
        // counters are.
        EXPECT_EQ(row.activeSteps, 1000);
    }
}

TEST_F(PolarDailySyncs, ActivityOfOneDayKeepsTheLaterCreatedAndTheFirstOnATie)
{
    FakePolarAccessLink accessLink(backend);
    // Document 2 replaces document 1 because it was created later. Document 3 has the same created
    // time as 2 and does not replace it, so only a strictly later one wins. Document 4 shows that
    // other days are not touched.
    accessLink.addTransaction({{activityDocument(1, "2024-03-01", "2024-03-01T10:00:00", 100)},
                               {activityDocument(2, "2024-03-01", "2024-03-01T22:00:00", 200)},
                               {activityDocument(3, "2024-03-01", "2024-03-01T22:00:00", 300)},
                               {activityDocument(4, "2024-03-02", "2024-03-02T08:00:00", 400)}});
    awaitFuture(syncPolarActivity(services(), token()));
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].activeSteps, 200);
    EXPECT_EQ(rows[1].id, 4);
}

TEST_F(PolarDailySyncs, AStoredDayWithALaterCreatedStaysAndAnEarlierOneIsReplaced)
{
    const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
    // Its created time, 12:00, is later than the document's 10:00, so row 10 stays.
    storeActivityRow(10, first, QDateTime(QDate(2024, 3, 2), QTime(12, 0)));          // newer than the document
    storeActivityRow(11, first.addDays(1), QDateTime(QDate(2024, 3, 2), QTime(1, 0)));   // older
    FakePolarAccessLink accessLink(backend);
    accessLink.addTransaction({{activityDocument(1, "2024-03-01", "2024-03-02T10:00:00")},
                               {activityDocument(2, "2024-03-02", "2024-03-02T10:00:00.500")}});
    awaitFuture(syncPolarActivity(services(), token()));
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 10);
    EXPECT_EQ(rows[1].id, 2);
}

TEST_F(PolarDailySyncs, ActivityFailuresGiveTheirMessagesAndLeaveTheTransactionUncommitted)
{
    struct Case {
        const char *name;
        // Changes the fake's answers for one case before the fetch starts. The number is the one
        // addTransaction returned.
        std::function<void(FakePolarAccessLink &, int transaction)> script;
        // The exact text expected. When it is empty, only the general prefix of the message is
        // checked, because the rest depends on the cause.
        QString message;
    };
    // The cases fail at different steps: at the create, at the list, on reading the list body, on
    // a listed URI, and on the document itself.
    const Case cases[] = {
        {"create refused",
         [this](FakePolarAccessLink &link, int) { backend.setStatus("POST", link.transactionsPath(), 403); },
         "Failed to create transaction"},
        {"list refused",
         [this](FakePolarAccessLink &link, int) {
             backend.setStatus("GET", link.transactionsPath() + "/*", 404);
         },
         "Failed to get activity list from transaction"},
        {"foreign URI",
         [](FakePolarAccessLink &link, int t) {
             link.setListBody(t, R"({"activity-log":["https://elsewhere.example/v3/../api/users/me"]})");
         },
         ""},
        {"document without active-steps", [](FakePolarAccessLink &, int) {}, ""},
        {"activity log not a list",
         [](FakePolarAccessLink &link, int t) { link.setListBody(t, R"({"activity-log":"none"})"); }, ""},
        {"list body not an object",
         [](FakePolarAccessLink &link, int t) { link.setListBody(t, R"([{"activity-log":[]}])"); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePolarAccessLink link(backend);
        // The document has no active-steps. That is the whole of the case named after it, which
        // therefore needs no script; the other cases fail before the document matters.
        const int t = link.addTransaction(
            {{R"({"id":1,"date":"2024-03-01","created":"2024-03-01T10:00:00","calories":1,"active-calories":1,"duration":"PT1S"})"}});
        c.script(link, t);
        const Result<ValueList> fetched = resultOf(fetchPolarActivityData(
            services(), token(), [this](const Value &document) { return savePolarActivitySummaryJson(database, document); }));
        ASSERT_TRUE(fetched.isFailure());
        if (!c.message.isEmpty())
            EXPECT_EQ(fetched.message(), c.message);
        else
            EXPECT_TRUE(fetched.message().startsWith("Failed to fetch activity data: ")) << fetched.message().toStdString();
        // The commit comes after the saves, so a failure at any step tried here leaves neither a
        // commit nor a row.
        EXPECT_TRUE(link.committed().empty());
        EXPECT_TRUE(activityRows().empty());
        // The backend is shared by all cases, while the link is made anew for each. Without this
        // the 403 or 404 of one case would still be in force in the next.
        backend.clearStatus("POST", link.transactionsPath());
        backend.clearStatus("GET", link.transactionsPath() + "/*");
    }
}

TEST_F(PolarDailySyncs, ActivityWithoutTokenOrPolarUserAsksNothingElse)
{
    // The token is checked before anything is sent, so not even the user lookup takes place. The
    // save function is only a placeholder, as there is no document to save.
    const Result<ValueList> noToken =
        resultOf(fetchPolarActivityData(services(), std::nullopt, [](const Value &) { return QFuture<void>(); }));
    ASSERT_TRUE(noToken.isFailure());
    EXPECT_EQ(noToken.message(), "No access token provided");
    EXPECT_TRUE(backend.requests().empty());
    // The user record arrives, but its polarUserId is null, so the lookup gives a failure. The
    // fetch reports that with its own text and stops after this one request.
    backend.route("GET", "/api/users/me", FakeResponse::json(200, R"({"user":{"id":"u1","email":"a@b.c","displayName":"A",
        "createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-01-02T03:04:05.000Z","polarUserId":null},"integrations":[]})"));
    const Result<ValueList> noUser =
        resultOf(fetchPolarActivityData(services(), token(), [](const Value &) { return QFuture<void>(); }));
    ASSERT_TRUE(noUser.isFailure());
    EXPECT_EQ(noUser.message(), "Failed to fetch Polar user ID");
    EXPECT_EQ(backend.requests().size(), 1u);
}

TEST_F(PolarDailySyncs, AFailedActivityFetchIsLoggedAndFailsTheSyncWithItsMessage)
{
    LogCapture log;
    // The fetch returns its failure as a result value. The sync has to turn it into an exception
    // on the future as well as a log line, so both are checked, along with the exception type.
    QFuture<void> sync = syncPolarActivity(services(), std::nullopt);
    EXPECT_EQ(errorOf(sync), "No access token provided");
    EXPECT_THROW(sync.waitForFinished(), FetchFailedError);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync Polar activities: No access token provided")));
    EXPECT_TRUE(activityRows().empty());
}

TEST_F(PolarDailySyncs, AFirstCreateOf204GivesNoDocuments)
{
    // With no transaction added, the fake has nothing to offer. That counts as a success with an
    // empty list, and the create is not repeated.
    FakePolarAccessLink accessLink(backend);
    const Result<ValueList> fetched = resultOf(fetchPolarActivityData(
        services(), token(), [this](const Value &document) { return savePolarActivitySummaryJson(database, document); }));
    ASSERT_TRUE(fetched.isSuccess());
    EXPECT_TRUE(fetched.value().empty());
    EXPECT_EQ(accessLink.createCount(), 1);
}

TEST(PolarResourcePaths, OnlyPlainAccessLinkPathsPass)
{
    const QString base = QStringLiteral("https://www.polaraccesslink.com");
    // A full address loses its base and keeps the path; a path that starts at the root is returned
    // unchanged.
    EXPECT_EQ(polarPathOf(base + "/v3/users/1/activity-transactions/5", base), "/v3/users/1/activity-transactions/5");
    EXPECT_EQ(polarPathOf(QStringLiteral("/v3/users/1/x"), base), "/v3/users/1/x");
    // Each entry breaks one rule: another host, a path outside /v3, parent segments, a query, a
    // fragment, another API version. The result is then empty rather than a corrected path.
    for (const char *bad : {"https://other.example/v3/users/1", "/api/users/me", "/v3/users/../../api/users/me",
                            "/v3/users/1?x=y", "/v3/users/1#f", "https://www.polaraccesslink.com/v2/x"})
        EXPECT_FALSE(polarPathOf(QString::fromLatin1(bad), base).has_value()) << bad;
}

// --- the archive saver ---------------------------------------------------------------------

// A day of a Polar export archive: its times in seconds (10 h sedentary, 1 h light, 30 min
// moderate, 10 min vigorous).
DailyActivity archiveDay()
{
    // The day starts at local midnight, which also gives the stored row its id.
    DailyActivity day;
    day.date = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    day.integration = QStringLiteral("polar");
    day.sedentaryTime = 36000;
    day.lowActivityTime = 3600;
    day.mediumActivityTime = 1800;
    day.highActivityTime = 600;
    return day;
}

TEST_F(PolarDailySyncs, ArchiveDaysStoreTheDurationAndReplaceAnotherIdsRowOnlyWithOverride)
{
    DailyActivity day = archiveDay();
    day.stepSamples = {{{day.date.addSecs(3600), 120}}};
    awaitFuture(savePolarDailyActivity(database, day));
    auto rows = activityRows();
    ASSERT_EQ(rows.size(), 1u);
    // The duration is the sum of the four times: 36000 + 3600 + 1800 + 600 = 42000 seconds.
    EXPECT_EQ(rows[0].duration, "PT42000S");
    // The id is derived from the date, so saving the same day again meets the same row.
    EXPECT_EQ(rows[0].id, day.date.toMSecsSinceEpoch());

    // The AccessLink sync's row of the next day under Polar's id.
    const QDateTime next = day.date.addDays(1);
    storeActivityRow(5, next, next);
    DailyActivity nextDay = day;
    nextDay.date = next;
    // The copied sample is timed on the day before, so it is removed from the new day.
    nextDay.stepSamples.clear();
    // With false the row stored under id 5 stays, although the archive day has another id.
    awaitFuture(savePolarDailyActivity(database, nextDay, false));
    rows = activityRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, 5);
    // With true the archive day takes the place of that row. The count stays at two because the
    // old row is removed, not kept beside the new one.
    awaitFuture(savePolarDailyActivity(database, nextDay, true));
    rows = activityRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, next.toMSecsSinceEpoch());
}

// An archive day holds its times in seconds; stored and read back it shows them in minutes,
// as a day of the AccessLink sync does (10 minutes, not "600 min").
TEST_F(PolarDailySyncs, AnArchiveDaysTimesShowInMinutes)
{
    const DailyActivity day = archiveDay();
    awaitFuture(savePolarDailyActivity(database, day));
    const std::vector<DailyActivity> read =
        awaitFuture(getDailyActivitySummaryForDate(database, day.date, QStringLiteral("polar")));
    ASSERT_EQ(read.size(), 1u);
    // 600 s / 60 = 10 min. Below, 1800 s give 30 and 36000 s give 600; longer times are not turned
    // into hours.
    EXPECT_EQ(activityMinutesText(read[0].highActivityTime, read[0].integration), QStringLiteral("10 min"));
    EXPECT_EQ(activityMinutesText(read[0].mediumActivityTime, read[0].integration), QStringLiteral("30 min"));
    EXPECT_EQ(activityMinutesText(read[0].lowActivityTime, read[0].integration), QStringLiteral("60 min"));
    EXPECT_EQ(activityMinutesText(read[0].sedentaryTime, read[0].integration), QStringLiteral("600 min"));
}

TEST_F(PolarDailySyncs, SavingAnArchiveDayAgainKeepsItsHeartRateAverages)
{
    DailyActivity day;
    day.date = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    day.integration = QStringLiteral("polar");
    awaitFuture(savePolarDailyActivity(database, day));
    // The averages need a stored row, so the day is saved first. The second save carries no heart
    // rate and must leave the average of 60 alone.
    awaitFuture(setPolarHrDataAverages(database, 60, 90, 45, day.date));
    awaitFuture(savePolarDailyActivity(database, day));
    const auto rows = activityRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].averageHeartRate, 60);
}

}  // namespace
