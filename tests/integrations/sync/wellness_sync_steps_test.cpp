// The app's daily wellness steps of the provider runs against the fake backend.
#include "integrations/app_sync.h"

#include "app/await_future.h"
#include "platform/http_client.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "fakes/fake_polar_access_link.h"
#include "fakes/fake_provider_backend.h"
#include "integrations/apple_health/apple_health_sync_service.h"
#include "integrations/sync/run_test_support.h"
#include "platform/health_kit_bridge.h"
#include "providers/api_error_handler.h"
#include "utils/then_in.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// Runs the app's real step functions against a local fake backend and a database in a temporary
// directory. Member order matters: the directory comes before the database and the preferences
// before the progress controller, so each is created before its user and destroyed after it.
class WellnessSyncSteps : public ::testing::Test {
protected:
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase database{dir.filePath(QStringLiteral("app"))};
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    ToastService toasts;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    StepRecorder steps;
    const QString token = QString::fromLatin1(FakeProviderBackend::defaultToken);

    // The client goes first, while the backend and the other members still exist.
    void TearDown() override { http.reset(); }

    // Builds a fresh set of services on each call, but they all point at the same fixture members,
    // so a test can check the database, progress and toasts that the steps used. The pointers are
    // not owning, and the client's is valid only until TearDown.
    AppSyncServices services()
    {
        AppSyncServices s;
        s.database = &database;
        s.http = http.get();
        s.progress = &progress;
        s.toasts = &toasts;
        s.preferences = &preferences;
        s.apiBaseUrl = backend.baseUrl();
        s.idToken = [this] { return std::optional<QString>(token); };
        // The same path the database member was opened with. The callback holds its own copy of
        // the string.
        const QString appDirectory = dir.filePath(QStringLiteral("app"));
        s.appDirectory = [appDirectory] { return readyFuture(appDirectory); };
        return s;
    }
};

// Each Oura step the provider refuses: the steps whose refusal the athlete must act on (a
// forbidden account) show "Oura Sync Error"; an expired sign-in (401) is not theirs to fix, and
// the activity and sensing syncs never tell the user anything themselves.
struct OuraRefusalCase {
    const char *name;
    std::vector<std::string> paths;         // every request the step makes
    // Points to a field of OuraSyncSteps that holds a callable, so a case can pick its step by
    // name. The sleep fetch yields a Result<ValueList> and is called separately.
    ProviderRangeStep OuraSyncSteps::*step; // nullptr: the sleep fetch
    bool shownOnForbidden;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const OuraRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class OuraStepRefusals : public WellnessSyncSteps, public ::testing::WithParamInterface<OuraRefusalCase> {};

TEST_P(OuraStepRefusals, ShowTheSyncErrorOnlyWhenTheUserMustAct)
{
    const OuraRefusalCase &c = GetParam();
    const auto route = [](const std::string &path) { return "/api/oura/proxy/v2/usercollection/" + path; };
    // Each path first gets an ordinary empty answer, and the loop below then sets only the status,
    // so the refusal is the one thing that differs.
    for (const std::string &path : c.paths)
        backend.route("GET", route(path), FakeResponse::json(200, R"({"data":[]})"));
    const OuraSyncSteps oura = appOuraSyncSteps(services());
    const QDateTime end = at(2024, 3, 5);
    // 28 days back from 5 March 2024 is 6 February, as that February has 29 days.
    const QDateTime start = end.addDays(-28);
    // Both rounds use the same step object: first the 403, whose toast depends on the case, then
    // the 401, which must stay silent for every step.
    for (const auto &[status, shown] : {std::pair{403, c.shownOnForbidden}, std::pair{401, false}}) {
        // Adds the status to failure messages, which would otherwise not tell the two rounds
        // apart.
        SCOPED_TRACE(status);
        QList<Toast> toastsShown;
        // The connection has no context object and its lambda refers to a list that lives for one
        // round, so it must be cut before the round ends.
        const QMetaObject::Connection connection =
            QObject::connect(&toasts, &ToastService::toastRequested,
                             [&toastsShown](const Toast &toast) { toastsShown << toast; });
        for (const std::string &path : c.paths)
            backend.setStatus("GET", route(path), status);
        if (c.step)
            awaitFuture((oura.*c.step)(start, end, token));
        else
            awaitFuture(andThen(oura.fetchSleep(start, end, token), [](const Result<ValueList> &) {}));
        QObject::disconnect(connection);
        if (!shown) {
            EXPECT_TRUE(toastsShown.isEmpty()) << toastsShown.value(0).title.toStdString();
            continue;
        }
        // One toast per step, not per request: stress has two refused paths, daily_stress and
        // daily_resilience, and still shows a single error.
        ASSERT_EQ(toastsShown.size(), 1);
        EXPECT_EQ(toastsShown[0].title, QStringLiteral("Oura Sync Error"));
        // Built with the app's own function, so rewording the message does not break the test; the
        // code and the provider name are what is fixed here.
        EXPECT_EQ(toastsShown[0].message,
                  getUserFriendlyMessage(QStringLiteral("integrationForbidden"), QStringLiteral("Oura")));
        EXPECT_EQ(toastsShown[0].type, SnackbarType::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OuraStepRefusals,
    ::testing::Values(OuraRefusalCase{"heart_rate", {"heartrate"}, &OuraSyncSteps::continuousHr, true},
                      OuraRefusalCase{
                          "stress", {"daily_stress", "daily_resilience"}, &OuraSyncSteps::stress, true},
                      OuraRefusalCase{"tags", {"enhanced_tag"}, &OuraSyncSteps::tags, true},
                      OuraRefusalCase{"sleep", {"sleep", "daily_sleep"}, nullptr, true},
                      OuraRefusalCase{"activity", {"daily_activity"}, &OuraSyncSteps::activity, false},
                      OuraRefusalCase{"sensing",
                                      {"daily_cardiovascular_age", "daily_spo2", "vO2_max"},
                                      &OuraSyncSteps::sensing,
                                      false}),
    [](const auto &info) { return std::string(info.param.name); });

// A refused cardio-load request ends the Polar run: the sleep entry shows the failure and the
// steps after it (sensing, activity, 24/7 heart rate) do not run for that chunk.
TEST_F(WellnessSyncSteps, ARefusedCardioLoadEndsThePolarRun)
{
    // This status has to win over the 200 in the route registered next.
    backend.setStatus("GET", "/api/polar/proxy/v3/users/cardio-load/date", 403);
    backend.route("GET", "/api/polar/proxy/v3/users/cardio-load/date", FakeResponse::json(200, "[]"));
    // A usable reading, taken on 5 March 2024 at 08:00 UTC. It would give the sensing step
    // something to store, which makes the empty table checked at the end meaningful.
    backend.route("GET", "/api/polar/proxy/v3/users/biosensing/spo2",
                  FakeResponse::json(200, R"([{"test_time":1709625600,"source_device_id":"D","blood_oxygen_percent":97}])"));
    FakePolarAccessLink accessLink(backend);
    accessLink.addTransaction({{R"({"id":7,"date":"2024-03-05","created":"2024-03-05T20:00:00","calories":2000,
                                   "active-calories":500,"duration":"PT1H","active-steps":8000})"}});
    PolarSyncSteps polar = appPolarSyncSteps(services());
    polar.sleep = steps.range("sleep");
    polar.training = [] { return QtFuture::makeReadyFuture(); };
    const SyncRun run = polarBaseSync(polar, ProviderSyncContext{&progress, nullptr, services().idToken});
    EXPECT_NE(failureOf(run({at(2024, 3, 4), at(2024, 3, 5)})), "");
    const std::optional<SyncDataTypeProgress> sleep = progress.progress(QStringLiteral("polar"), DomainType::Sleep);
    ASSERT_TRUE(sleep.has_value());
    EXPECT_EQ(sleep->statusMessage.value_or(""), "Failed to sync Polar data. Please try again later.");
    // The activity transaction offered above stays uncommitted, so the backend can hand it out
    // again.
    EXPECT_TRUE(accessLink.committed().empty());
    EXPECT_TRUE(database.select(QStringLiteral("SELECT id FROM polar_sensing_entities")).result().empty());
    EXPECT_TRUE(database.select(QStringLiteral("SELECT value FROM generic_period_entities")).result().empty());
}

// A HealthKit bridge that hands over fixed points.
class FixedHealthKitBridge final : public HealthKitBridge {
public:
    // Ignores the requested types and dates and returns a copy of the same points on each call, so
    // the points themselves must fit the range the test asks for.
    explicit FixedHealthKitBridge(std::vector<HealthDataPoint> points) : m_points(std::move(points)) {}
    QFuture<std::vector<HealthDataPoint>> getHealthDataFromTypes(const QStringList &, const QDateTime &,
                                                                 const QDateTime &) override
    {
        return readyFuture(m_points);
    }

private:
    std::vector<HealthDataPoint> m_points;
};

TEST_F(WellnessSyncSteps, TheAppleHealthImportStoresActivityAndVitalRows)
{
    // Noon leaves room on both sides: the points fall at 12:01 to 12:04 local time, far from
    // midnight, and so belong to one day.
    const QDateTime morning(QDate::currentDate().addDays(-1), QTime(12, 0));   // one day, in the past
    std::vector<HealthDataPoint> points;
    int n = 0;
    // The step values add up to 1000.4 + 500.0 + 0.2 = 1500.6, stored as 1501. Rounding each value
    // first, or cutting off the fraction, would give 1500.
    for (const auto &[type, value] : {std::pair{"STEPS", 1000.4}, std::pair{"STEPS", 500.0}, std::pair{"STEPS", 0.2},
                                      std::pair{"HEART_RATE", 61.0}}) {
        HealthDataPoint point;
        // The counter rises here, before the time is set, so the points are u1 to u4 and the heart
        // rate is u4.
        point.uuid = QStringLiteral("u%1").arg(++n);
        point.value = value;
        point.dataType = QString::fromLatin1(type);
        point.unit = QStringLiteral("COUNT");
        point.dateFrom = morning.addSecs(n * 60).toUTC();
        point.dateTo = point.dateFrom.addSecs(30);
        point.sourceId = QStringLiteral("com.apple.watch");
        point.sourceName = QStringLiteral("Watch");
        points.push_back(point);
    }
    AppleHealthSyncService service(database, std::make_unique<FixedHealthKitBridge>(points), preferences,
                                   appAppleHealthProcessors());
    awaitFuture(service.syncAppleHealthData({"STEPS", "HEART_RATE"}, morning.addDays(-1), QDateTime::currentDateTime()));
    const SqlRows activities = database.select(QStringLiteral("SELECT id, steps FROM apple_health_activities")).result();
    ASSERT_EQ(activities.size(), 1u);
    // The source id com.apple.watch begins the row id, with its dots turned into underscores.
    EXPECT_TRUE(activities[0].value(QStringLiteral("id")).toQString().startsWith("com_apple_watch_"));
    EXPECT_EQ(activities[0].value(QStringLiteral("steps")).toInt(), 1501);
    const SqlRows vitals = database.select(QStringLiteral("SELECT id, data_type FROM apple_health_vitals")).result();
    ASSERT_EQ(vitals.size(), 1u);
    // A vital keeps a row of its own, named after source and point, while the three step points
    // were merged into one row.
    EXPECT_EQ(vitals[0].value(QStringLiteral("id")).toQString(), "com_apple_watch_u4");
    EXPECT_EQ(vitals[0].value(QStringLiteral("data_type")).toQString(), "heart_rate");
}

}  // namespace
