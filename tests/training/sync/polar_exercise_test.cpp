/*
 * Checks how Polar exercise JSON becomes a training session and how recent exercises are fetched
 * and stored. The first tests call the parser directly: one full exercise field by field, then
 * absent values, odd sample pieces, and a table of documents that must be refused. A second table
 * covers the duration texts. The last group runs the whole sync through a real HTTP client against
 * a fake backend and saves into a real database, which lets it check that a second run stores
 * nothing twice and which metrics the saved laps offer.
 */
#include "training/polar/parse_polar_duration.h"
#include "training/polar/sync_recent_polar_json.h"

#include "core/queryable_metrics_provider.h"
#include "data/database.h"
#include "platform/http_client.h"
#include "fakes/fake_provider_backend.h"
#include "integrations/integration_test_support.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::FakeProviderBackend;

namespace {

// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. Text that
// does not parse marks the test as failed and yields a default Value, so the caller carries on.
Value json(const char *text)
{
    std::optional<Value> value = Value::parseJson(QByteArray(text));
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// Holds several variants at once: sample_type as text and as a number, a sample list without a
// recording_rate, a sample type 9, zone 3 listed first without a time and then with one, and a
// load block without a perceived load. The sync test reuses it as the first element of a list.
constexpr const char *fullExercise = R"({
  "id": "E1", "start_time": "2024-05-01T07:30:00", "duration": "PT1H0M30.5S", "start_time_utc_offset": 120,
  "sport": "RUNNING", "detailed_sport_info": "TRAIL_RUNNING", "distance": 10500.5, "calories": 640,
  "heart_rate": {"average": 142, "maximum": 171}, "device_id": "A1B2", "device": "Polar Vantage V3",
  "training_load_pro": {"cardio-load": 88, "muscle-load": 12.5, "cardio-load-interpretation": "HIGH", "user-rpe": "HARD"},
  "protein_percentage": 10, "running-index": 55,
  "heart_rate_zones": [{"index": 1, "in_zone": "PT10M"}, {"index": 2, "in_zone": "PT30M"}, {"index": 3},
                       {"index": 3, "in_zone": "PT20M"}],
  "samples": [{"sample_type": "0", "recording_rate": 1, "data": "120.9,-3.7"},
              {"sample_type": 1, "data": "10.5,11"},
              {"sample_type": "9", "data": "1,2"}],
  "route": [{"time": "PT0S", "latitude": 52.5, "longitude": 13.4}, {"time": "PT1S", "latitude": 52.6, "longitude": 13.5}]
})";

TEST(PolarExercise, ReadsSessionSubSessionAndLap)
{
    const TrainingSession s = parsePolarJsonSession(json(fullExercise));
    // The text carries no zone and is expected as local wall time; the offset of 120 is kept in
    // its own field and does not shift the start.
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::LocalTime);
    EXPECT_EQ(s.id, QStringLiteral("E1"));
    EXPECT_EQ(s.integration, QStringLiteral("polar"));
    // The detailed sport wins over "sport" for the session and its sub-session.
    EXPECT_EQ(s.type, QStringLiteral("TRAIL_RUNNING"));
    EXPECT_EQ(s.startTime, start);
    // PT1H0M30.5S is 3600 s + 30.5 s = 3630.5 s, so the end lies 3,630,500 ms after the start,
    // with the half second kept.
    EXPECT_EQ(s.endTime, start.addMSecs(3630500));
    // The date is the start day at midnight, without the time of day.
    EXPECT_EQ(s.date, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(s.startTimeUtcOffset, 120);
    EXPECT_EQ(s.caloriesTotal, 640);
    EXPECT_EQ(s.hrMax, 171);
    EXPECT_EQ(s.deviceId, std::optional<QString>(QStringLiteral("A1B2")));
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->manufacturer, QStringLiteral("Polar"));
    EXPECT_EQ(s.device->product, QStringLiteral("Polar Vantage V3"));
    // The serial number is the exercise's device_id, the same text as deviceId above.
    EXPECT_EQ(s.device->serialNumber, QStringLiteral("A1B2"));
    EXPECT_EQ(s.polarCardioLoad, std::optional<double>(88.0));
    EXPECT_EQ(s.polarMuscleLoad, std::optional<double>(12.5));
    // Absent from the load block, so it stays unset and does not become 0; fatPercentage and zone
    // 4 below follow the same rule.
    EXPECT_FALSE(s.polarPerceivedLoad);
    EXPECT_EQ(s.userRpe, std::optional<QString>(QStringLiteral("HARD")));
    EXPECT_EQ(s.proteinPercentage, std::optional<qint64>(10));
    EXPECT_FALSE(s.fatPercentage);
    EXPECT_EQ(s.runningIndex, std::optional<qint64>(55));
    // Zone times are held in seconds: PT10M gives 600.
    EXPECT_EQ(s.hrZone(1), std::optional<qint64>(600));
    // The entry for zone 3 without in_zone does not displace the 20 minutes of the other one,
    // which give 1200.
    EXPECT_EQ(s.hrZone(3), std::optional<qint64>(1200));
    EXPECT_FALSE(s.hrZone(4));

    ASSERT_EQ(s.sessions.size(), 1u);
    const TrainingSubSession &sub = s.sessions[0];
    EXPECT_EQ(sub.id, QStringLiteral("E1"));
    EXPECT_EQ(sub.type, QStringLiteral("TRAIL_RUNNING"));
    ASSERT_EQ(sub.laps.size(), 1u);
    const Lap &lap = sub.laps[0];
    EXPECT_EQ(lap.sessionId, QStringLiteral("E1"));
    EXPECT_EQ(lap.type, QStringLiteral("RUNNING")); // the lap keeps the sport
    EXPECT_EQ(lap.totalDistance, 10500.5);
    // Heart rate truncated toward zero; speeds kept as km/h.
    EXPECT_EQ(lap.hrSamples, (SampleSeries<qint64>{{start, 120}, {start.addSecs(1), -3}}));
    // This list has no recording_rate, and its values still lie one second apart.
    EXPECT_EQ(lap.speedSamples, (SampleSeries<double>{{start, 10.5}, {start.addSecs(1), 11.0}}));
    EXPECT_TRUE(lap.cadenceSamples.isEmpty());
    EXPECT_EQ(lap.positionSamples.size(), 2u);
    // Route times count from the start of the exercise, so PT1S lands on start + 1 s.
    EXPECT_EQ(*lap.positionSamples.find(start.addSecs(1)), (GeoPosition{52.6, 13.5}));
    // Zone shares in percent of the zone total (60 minutes).
    ASSERT_TRUE(lap.hrPercentageInZones.find(QStringLiteral("zone_2")));
    // The zones last 10, 30 and 20 minutes, so zone 2 has 30 / 60 = 50 percent.
    EXPECT_DOUBLE_EQ(*lap.hrPercentageInZones.find(QStringLiteral("zone_2")), 50.0);
    EXPECT_EQ(*lap.hrDurationInZones.find(QStringLiteral("zone_3")), std::chrono::minutes(20));
}

// With a zone total of 0 a share would be 0 / 0, so no shares are stored, while the zone times
// themselves stay as a recorded 0. An empty in_zone text counts as 0 like PT0S.
TEST(PolarExercise, ZeroZoneTimesLeaveTheSharesEmpty)
{
    const TrainingSession s = parsePolarJsonSession(json(R"({"id":"Z","start_time":"2024-05-01T07:30:00Z",
        "start_time_utc_offset":0,"samples":[],"heart_rate_zones":[{"index":1,"in_zone":"PT0S"},{"index":2,"in_zone":""}]})"));
    EXPECT_TRUE(s.sessions[0].laps[0].hrPercentageInZones.isEmpty());
    EXPECT_EQ(s.hrZone(1), std::optional<qint64>(0));
    EXPECT_EQ(s.hrZone(2), std::optional<qint64>(0));
    EXPECT_FALSE(s.device); // no "device": no device at all
    EXPECT_EQ(s.type, QString());
}

// An exercise without a distance (a strength session) has none, in the session and its sport
// segment; its one lap keeps 0, as a lap does for every figure it is not given. A recorded 0 stays.
TEST(PolarExercise, AnExerciseWithoutADistanceHasNone)
{
    const TrainingSession none = parsePolarJsonSession(
        json(R"({"id":"S","start_time":"2024-05-01T07:30:00Z","start_time_utc_offset":0,"samples":[]})"));
    EXPECT_EQ(none.totalDistance, std::nullopt);
    ASSERT_EQ(none.sessions.size(), 1u);
    EXPECT_EQ(none.sessions[0].totalDistance, std::nullopt);
    EXPECT_EQ(none.sessions[0].laps[0].totalDistance, 0);
    const TrainingSession zero = parsePolarJsonSession(json(
        R"({"id":"S0","start_time":"2024-05-01T07:30:00Z","start_time_utc_offset":0,"samples":[],"distance":0})"));
    EXPECT_EQ(zero.totalDistance, std::optional<double>(0.0));
    EXPECT_EQ(zero.sessions[0].totalDistance, std::optional<double>(0.0));
}

// Each comma-separated piece takes one step of recording_rate seconds, whether it can be read or
// not. With a rate of 5 the pieces fall at 0, 5, 10, 15 and 20 s; the empty one at 10 and the x at
// 15 are left out, and 102 keeps its place at 20. Spaces around 101 do no harm.
TEST(PolarExercise, SamplePiecesThatAreNoNumberStoreNothingButTakeTheirTime)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::LocalTime);
    const SampleSeries<double> series =
        parsePolarSampleSimple(json(R"({"recording_rate":5,"data":"100, 101 ,,x,102"})"), start);
    EXPECT_EQ(series,
              (SampleSeries<double>{{start, 100.0}, {start.addSecs(5), 101.0}, {start.addSecs(20), 102.0}}));
}

// `name` becomes part of the gtest test name, so it must be unique within the table and hold only
// letters, digits and underscores.
struct BadExercise {
    const char *name;
    const char *json;
};

// Empty on purpose: it only ties the parameter type to the TEST_P below.
class UnreadableExercise : public ::testing::TestWithParam<BadExercise> {};

TEST_P(UnreadableExercise, FailsTheParseNamingWhy)
{
    EXPECT_THROW(parsePolarJsonSession(json(GetParam().json)), PolarExerciseFormatError);
}

// The two start fields without braces, so that a case can put other fields before and after them.
// It has to be a macro, since only adjacent string literals are joined by the compiler; it is
// undefined again after the table.
#define POLAR_BASE R"("start_time":"2024-05-01T07:30:00","start_time_utc_offset":0)"
// An id, a start time, an offset and a samples list are enough for a valid exercise, as the
// distance test above shows. Each case lacks one of these or adds one unreadable value, so the
// exception can be traced to that one defect. A new case should keep to a single defect too.
INSTANTIATE_TEST_SUITE_P(
    Exercises, UnreadableExercise,
    ::testing::Values(
        BadExercise{"no_id", "{" POLAR_BASE R"(,"samples":[]})"},
        BadExercise{"numeric_id", R"({"id":5,)" POLAR_BASE R"(,"samples":[]})"},
        BadExercise{"no_start", R"({"id":"x","start_time_utc_offset":0,"samples":[]})"},
        BadExercise{"bad_start", R"({"id":"x","start_time":"soon","start_time_utc_offset":0,"samples":[]})"},
        BadExercise{"no_offset", R"({"id":"x","start_time":"2024-05-01T07:30:00","samples":[]})"},
        BadExercise{"no_samples", R"({"id":"x",)" POLAR_BASE "}"},
        BadExercise{"fractional_calories", R"({"id":"x",)" POLAR_BASE R"(,"samples":[],"calories":1.5})"},
        BadExercise{"text_average",
                    R"({"id":"x",)" POLAR_BASE R"(,"samples":[],"heart_rate":{"average":"high"}})"},
        BadExercise{"sample_without_data", R"({"id":"x",)" POLAR_BASE R"(,"samples":[{"sample_type":"0"}]})"},
        BadExercise{"route_without_latitude",
                    R"({"id":"x",)" POLAR_BASE R"(,"samples":[],"route":[{"time":"PT1S","longitude":1}]})"}),
    [](const auto &info) { return std::string(info.param.name); });
#undef POLAR_BASE

// A null `text` stands for a duration that is not given at all, as opposed to an empty one.
struct DurationCase {
    const char *text;
    qint64 ms;
};

class PolarDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(PolarDuration, ReadsHoursMinutesAndSeconds)
{
    // The null check comes first because nullptr has to reach the parser as nullopt; fromUtf8
    // would turn it into a string.
    const std::optional<QString> text =
        GetParam().text ? std::optional<QString>(QString::fromUtf8(GetParam().text)) : std::nullopt;
    // duration_cast cuts off fractions, so the rounding seen in the table has to happen inside the
    // parser.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(parsePolarDuration(text)).count(),
              GetParam().ms);
}

// PT1H2M3.4567S is 3600 + 120 + 3.4567 s = 3,723,456.7 ms and rounds to 3,723,457; PT0.0005S is
// half a millisecond and rounds up to 1. A leading minus negates the duration, and both missing
// and empty text give 0.
INSTANTIATE_TEST_SUITE_P(Texts, PolarDuration,
                         ::testing::Values(DurationCase{nullptr, 0}, DurationCase{"", 0},
                                           DurationCase{"PT1H2M3.4567S", 3723457},
                                           DurationCase{"PT45S", 45000}, DurationCase{"-PT1M", -60000},
                                           DurationCase{"PT2H", 7200000}, DurationCase{"PT0.0005S", 1}));

// The exercise sync against the fake backend, with the real save into a real database.
class PolarExerciseSyncTest : public ::testing::Test {
protected:
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    void TearDown() override { http.reset(); }

    // Each call builds a new sync over the same database, so a second call in one test meets the
    // sessions saved by the first. It returns the sessions that this run stored, once the run has
    // finished.
    std::vector<TrainingSession>
    sync(std::optional<QString> token = QString::fromLatin1(FakeProviderBackend::defaultToken))
    {
        PolarExerciseSync polar{http.get(), &database, backend.baseUrl(), token,
                                [this](const TrainingSession &s) {
                                    return saveTrainingSession(database, s).then([](SaveOutcome) {});
                                }};
        return zavoriz::testing::finished(syncRecentPolarJson(polar)).result();
    }

    // Blocks until the query is done. COUNT(*) without grouping yields one row even for an empty
    // table, so at(0) has a row to read.
    qint64 storedPolarSessions()
    {
        return database
            .select(QStringLiteral("SELECT COUNT(*) AS n FROM training_sessions WHERE integration = 'polar'"))
            .result()
            .at(0)
            .value(QStringLiteral("n"))
            .toInt();
    }
};

TEST_F(PolarExerciseSyncTest, ABadExerciseIsSkippedAndTheRestStoredOnce)
{
    zavoriz::testing::LogCapture log;
    // BAD has an id but no start time, so the parser refuses it, and the id is there for the log
    // line. It sits between two good exercises, which shows that the one after it is still read.
    backend.setPolarExercises(std::string("[") + fullExercise + R"(, {"id":"BAD","samples":[]},
        {"id":"E2","start_time":"2024-05-02T07:30:00","start_time_utc_offset":0,"samples":[]}])");
    const std::vector<TrainingSession> first = sync();
    ASSERT_EQ(first.size(), 2u);
    // The order of the answer is kept: E1 first, then E2.
    EXPECT_EQ(first[1].id, QStringLiteral("E2"));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping Polar exercise BAD")));
    EXPECT_EQ(storedPolarSessions(), 2);
    const auto requests = backend.requestsTo("GET", "/api/polar/proxy/v3/exercises");
    // One request brings the whole list, with samples and route asked for in its query.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer provider-token");
    EXPECT_EQ(requests[0].query.find("samples")->second, "true");
    EXPECT_EQ(requests[0].query.find("route")->second, "true");
    // A second run finds both stored and saves nothing.
    EXPECT_TRUE(sync().empty());
    EXPECT_EQ(storedPolarSessions(), 2);
}

TEST_F(PolarExerciseSyncTest, RefusedOrBrokenAnswersGiveNothing)
{
    zavoriz::testing::LogCapture log;
    // Valid JSON, but an object where a list is expected: the run ends empty and logs the failure.
    backend.setPolarExercises(R"({"not":"a list"})");
    EXPECT_TRUE(sync().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync Polar exercises")));
    // A wrong token is refused with 401: empty, and nothing logged for it.
    const qsizetype lines = log.messages().size();
    EXPECT_TRUE(sync(QStringLiteral("stale")).empty());
    EXPECT_EQ(log.messages().size(), lines);
}

TEST_F(PolarExerciseSyncTest, WithoutATokenNothingIsSent)
{
    EXPECT_TRUE(sync(std::nullopt).empty());
    EXPECT_EQ(backend.requests().size(), 0u);
}

// A lap saved without a kind of samples holds no such samples: the metrics made from them are
// not offered, while those of the samples it has are.
TEST_F(PolarExerciseSyncTest, SavedLapsWithoutHeartRateOfferNoHeartRateMetrics)
{
    // Only sample type 1, which is speed, with no heart rate, zones, route or distance.
    backend.setPolarExercises(R"([{"id":"S1","start_time":"2024-05-02T07:30:00","start_time_utc_offset":0,
        "device":"Polar Pacer","samples":[{"sample_type":"1","data":"10.5,11"}]}])");
    ASSERT_EQ(sync().size(), 1u);
    QueryableMetricsProvider provider(&database);
    // Attached before initialize(), so that no change of the loading state is missed.
    QSignalSpy loading(&provider, &QueryableMetricsProvider::isLoadingChanged);
    provider.initialize();
    // Loading changes twice, on and then off again, so the second signal marks the end. Each wait
    // runs the event loop for up to 10 seconds and fails the test if no signal comes.
    while (loading.count() < 2)
        ASSERT_TRUE(loading.wait(10000));
    ASSERT_TRUE(provider.isInitialized());
    const QHash<QString, bool> &available = provider.metricAvailability();
    for (const char *variable :
         {"polar.training.hr_samples", "polar.training.hr_zone_1", "polar.training.power_samples",
          "polar.training.position_samples", "polar.training.rr_samples", "polar.training.cadence_samples"}) {
        // The name must be listed and be false. Without this check a misspelt or dropped name
        // would pass, since value() gives false for an unknown key.
        ASSERT_TRUE(available.contains(QLatin1String(variable))) << variable;
        EXPECT_FALSE(available.value(QLatin1String(variable))) << variable;
    }
    // The default of false makes an unlisted name fail here.
    EXPECT_TRUE(available.value(QStringLiteral("polar.training.speed_samples"), false));
    // Distance is offered although this exercise gave none, unlike the metrics made from missing
    // samples.
    EXPECT_TRUE(available.value(QStringLiteral("polar.training.distance"), false));
}

} // namespace
