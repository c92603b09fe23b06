/*
 * Runs the Oura fetch and the Garmin sync against a fake backend, and tests the Garmin conversion
 * and storage that the sync relies on. For Oura, a list of periods is fetched first and then a
 * list of daily summaries, which are joined by day. For Garmin, a summary file is fetched, the HRV
 * file of its date is merged into it, and the result is saved as a row that sleepFromGarmin turns
 * into a Sleep. The save may join a night stored earlier under another id, so test nights meant to
 * stay apart need times that do not overlap.
 */
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/garmin/garmin_sleep_sync.h"
#include "sleep/oura/oura_sleep_sync.h"

#include "platform/http_client.h"
#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "fakes/fake_provider_backend.h"
#include "providers/api_error_handler.h"

#include "sleep/sleep_workbench_data.h"
#include "support/historical_copy.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QDir>
#include <QTemporaryDir>

#include <tuple>

namespace zavoriz {
namespace {

using testing::FakeProviderBackend;

// Gives the result once the future has finished, running an event loop meanwhile. The spy is
// attached before the future is set so that the signal cannot be missed. If the ten seconds run
// out, the test is marked as failed, and result() then goes on waiting. result() also rethrows a
// failure held by the future.
template <typename T> T sleepFetchResult(const QFuture<T> &future)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(future);
        if (!future.isFinished())
            EXPECT_TRUE(done.wait(10000));
    }
    return future.result();
}

class OuraSleepFetch : public ::testing::Test {
protected:
    Result<ValueList> fetch()
    {
        // The error callback writes to the fixture's list through this, so the fetch has to finish
        // while the fixture is alive; sleepFetchResult waits for it.
        OuraSleepFetchServices services{&http, backend.baseUrl() + QStringLiteral("/api/oura/proxy"),
                                        [this](const ApiError &e) { errors.push_back(e); }};
        return sleepFetchResult(fetchOuraSleepForRange(QDateTime(QDate(2024, 2, 1), QTime(0, 0)),
                                                       QDateTime(QDate(2024, 2, 28), QTime(0, 0)),
                                                       QString::fromStdString(backend.token()), services));
    }

    FakeProviderBackend backend;
    HttpClient http{HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    std::vector<ApiError> errors;
};

TEST_F(OuraSleepFetch, PeriodsTakeTheirDaysSummary)
{
    // The score of 1 inside the first period is there to be ignored: sleep_score must come from
    // the daily summary, 81.
    backend.setOuraSleep(R"([{"id":"p1","day":"2024-02-05","type":"long_sleep","score":1},
                             {"id":"p2","day":"2024-02-05","type":"rest"},
                             {"id":"p3","day":"2024-02-06"}])",
                         R"([{"id":"d1","day":"2024-02-05","score":81,"contributors":{"deep_sleep":90}}])");
    const Result<ValueList> result = fetch();
    ASSERT_TRUE(result.isSuccess());
    const ValueList &periods = result.value();
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_EQ(periods[0]["id"], Value(QStringLiteral("p1")));
    EXPECT_EQ(periods[0]["sleep_score"], Value(81));
    EXPECT_EQ(periods[1]["sleep_score"], Value(81));   // the nap too
    EXPECT_EQ(periods[1]["sleep_score_contributors"]["deep_sleep"], Value(90));
    // The 6th has no summary. Its period still comes through, with a null score, and is not
    // dropped.
    EXPECT_TRUE(periods[2]["sleep_score"].isNull());
    const auto requests = backend.requestsTo("GET", "/api/oura/proxy/v2/usercollection/sleep");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query.find("start_date")->second, "2024-02-01");
    EXPECT_EQ(requests[0].query.find("end_date")->second, "2024-02-28");
}

TEST_F(OuraSleepFetch, ADailyRateLimitFails)
{
    // The periods themselves are answered here and the daily summaries are refused. That fails the
    // whole fetch, so periods are not handed on without their scores.
    backend.setStatus("GET", "/api/oura/proxy/v2/usercollection/daily_sleep", 429,
                      R"({"errorCode":"rateLimitExceeded","message":"slow down"})");
    testing::LogCapture log;
    const Result<ValueList> result = fetch();
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.message(), QStringLiteral("Too many requests to Oura. Please try again in a few moments."));
    // The callback gets a fixed message and the HTTP status, while the result carries the sentence
    // for the user.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, QStringLiteral("Oura sleep sync failed"));
    EXPECT_EQ(errors[0].httpStatus, 429);
    EXPECT_TRUE(log.contains(QStringLiteral("Oura sleep sync failed")));
}

TEST_F(OuraSleepFetch, ABodyWithoutDataFails)
{
    // A 200 is not enough: an object without the expected list is a failure and not an empty
    // range.
    backend.route("GET", "/api/oura/proxy/v2/usercollection/sleep", testing::FakeResponse::json(200, "{}"));
    const Result<ValueList> result = fetch();
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.message(), QStringLiteral("Failed to fetch Oura sleep data"));
}

// Many days at once: every period still takes its own day's summary, whatever the order of
// the two lists.
TEST_F(OuraSleepFetch, EveryOneOfManyPeriodsTakesItsDaysSummary)
{
    constexpr int days = 2000;
    backend.setOuraSleep(FakeProviderBackend::dayRecords(days, "day", "p"),
                         FakeProviderBackend::dayRecords(days, "day", "d", 1999));
    const Result<ValueList> result = fetch();
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value().size(), size_t(days));
    for (int n = 0; n < days; ++n) {
        // The periods must keep their order, p0 to p1999, while their scores are looked up by day:
        // period 73 takes 50 + 73 % 50 = 73. The assertions are fatal, so one wrong join stops the
        // loop instead of being reported up to 2000 times.
        const Value &period = result.value()[size_t(n)];
        ASSERT_EQ(period["id"], Value(QStringLiteral("p%1").arg(n)));
        ASSERT_EQ(period["sleep_score"], Value(50 + n % 50)) << n;
    }
}

// A hostile answer ends the fetch with a message naming Oura, whatever the answer holds: one
// longer than the call takes (said up front or not), and one that drips for ever.
struct HostileOuraAnswer {
    const char *name;
    // A plain function pointer is enough because the lambdas below capture nothing; the answer is
    // built when the test runs.
    testing::FakeResponse (*answer)();
    const char *message;
};
class OuraSleepHostileAnswer : public ::testing::TestWithParam<HostileOuraAnswer> {};

TEST_P(OuraSleepHostileAnswer, EndsTheFetchWithAMessageNamingOura)
{
    using namespace std::chrono_literals;
    FakeProviderBackend backend;
    // Only the period list gets this answer. The daily list must not be asked for at all once the
    // first request has failed.
    backend.route("GET", "/api/oura/proxy/v2/usercollection/sleep", GetParam().answer());
    // The bounds set low through the client: the answers' own are tens of MB and minutes.
    HttpClient http{HttpClientOptions{.connectTimeout = 5000ms,
                                      .receiveTimeout = 20000ms,
                                      .maxBodyBytes = 256 * 1024,
                                      .answerDeadline = 400ms,
                                      .consoleTrace = false}};
    std::vector<ApiError> errors;
    OuraSleepFetchServices services{&http, backend.baseUrl() + QStringLiteral("/api/oura/proxy"),
                                    [&errors](const ApiError &e) { errors.push_back(e); }};
    const Result<ValueList> result = sleepFetchResult(fetchOuraSleepForRange(
        QDateTime(QDate(2024, 2, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 28), QTime(0, 0)),
        QString::fromStdString(backend.token()), services));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.message(), QString::fromUtf8(GetParam().message));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(backend.requestsTo("GET", "/api/oura/proxy/v2/usercollection/daily_sleep").empty());
}

// Both large answers are 512 MB against a limit of 256 KB, one with its length declared and one
// sent in chunks, so the second has to be caught while it is read. The dripping one sends a space
// every 20 ms: that is far too often for the receive timeout of 20 s to pass, so the 400 ms
// deadline for the whole answer has to end it.
INSTANTIATE_TEST_SUITE_P(
    Answers, OuraSleepHostileAnswer,
    ::testing::Values(
        HostileOuraAnswer{"declaredTooLarge",
                          [] { return testing::FakeResponse::tooLarge(512u << 20, true); },
                          "The answer from Oura was larger than the app takes; nothing of it was saved."},
        HostileOuraAnswer{"chunkedTooLarge",
                          [] { return testing::FakeResponse::tooLarge(512u << 20, false); },
                          "The answer from Oura was larger than the app takes; nothing of it was saved."},
        HostileOuraAnswer{"dripping",
                          [] { return testing::FakeResponse::dripping(" ", std::chrono::milliseconds(20)); },
                          "Oura did not finish its answer in time. Please try again later."}),
    [](const auto &info) { return std::string(info.param.name); });

Value garminSummary(const char *id, qint64 start)
{
    // A complete summary of eight hours (28800 s). The keys of the three maps are seconds since
    // the start of the night, and "nap" is a level the conversion does not know. Ids and starts
    // come from the caller because both decide which stored row a saved night ends up in.
    Value v = *Value::parseJson(R"({
        "calendarDate": "2024-01-02", "durationInSeconds": 28800, "totalNapDurationInSeconds": 0,
        "startTimeOffsetInSeconds": 3600, "unmeasurableSleepInSeconds": 0, "deepSleepDurationInSeconds": 6000,
        "lightSleepDurationInSeconds": 14000, "remSleepInSeconds": 5000, "awakeDurationInSeconds": 900,
        "validation": "DEVICE",
        "sleepLevelsMap": {"0": "LIGHT", "1200": "Deep", "2400": "rem", "3000": "nap"},
        "heartRateSamples": {"0": 50, "60": 55},
        "timeOffsetSleepRespiration": {"0": 14, "60": 15.5},
        "overallSleepScore": {"value": 82, "qualifierKey": "GOOD"},
        "sleepScores": {"stress": {"qualifierKey": "FAIR"}}
    })");
    v["summaryId"] = QString::fromLatin1(id);
    v["startTimeInSeconds"] = start;
    return v;
}

TEST(GarminSleep, HrvMergeAndConversion)
{
    Value summary = garminSummary("s1", 1704153600);   // 2024-01-02 00:00 UTC
    // The mean of 40, 51 and 45.7 is about 45.57 and is stored as 45, cut and not rounded. The
    // extremes are taken from the same values.
    mergeGarminHrvIntoSleep(summary, *Value::parseJson(R"({"hrvValues":{"0":40,"300":51,"600":45.7}})"));
    EXPECT_EQ(summary["hrvAverage"], Value(45));
    EXPECT_EQ(summary["hrvMin"], Value(40));
    EXPECT_EQ(summary["hrvMax"], Value(51));

    const GarminSleep row = garminSleepFromJson(summary);
    EXPECT_EQ(row.startTime.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC));
    // The summary has no end time; it is the start plus the duration, 00:00 + 28800 s = 08:00 UTC.
    EXPECT_EQ(row.endTime.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(row.sleepScore, 82);
    EXPECT_EQ(row.sleepScoreStress, QStringLiteral("FAIR"));

    const Sleep s = sleepFromGarmin(row);
    EXPECT_EQ(s.type, QStringLiteral("long_sleep"));
    EXPECT_EQ(s.date, QDateTime(QDate::fromString(row.calendarDate, Qt::ISODate), QTime(0, 0)));
    ASSERT_EQ(s.hypnogram.size(), 4u);
    // Level names are read whatever their case ("LIGHT", "Deep", "rem"), and the unknown "nap"
    // becomes awake.
    const SleepPhase phases[] = {SleepPhase::light, SleepPhase::deep, SleepPhase::rem, SleepPhase::awake};
    const qint64 offsets[] = {0, 1200, 2400, 3000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.hypnogram.entries()[i].second, phases[i]);
        EXPECT_EQ(s.hypnogram.msecsAt(i), row.startTime.toMSecsSinceEpoch() + offsets[i] * 1000);
    }
    EXPECT_EQ(s.hrAvg, 53);   // 52.5 rounded away from zero
    EXPECT_EQ(s.hrMin, 50);
    EXPECT_EQ(s.hrvAvg, 45);
    EXPECT_EQ(s.hrvMin, 40);
    // (14 + 15.5) / 2 = 14.75. The samples give an average but no maximum.
    EXPECT_EQ(s.breathingAvg, 14.75);
    EXPECT_FALSE(s.breathingMax.has_value());

    Value noScore = garminSummary("s2", 1704153600);
    // The overall score may be missing and then leaves an empty score; validation is required, and
    // without it the whole summary is refused.
    noScore.asMap().remove(QStringLiteral("overallSleepScore"));
    EXPECT_FALSE(sleepFromGarmin(garminSleepFromJson(noScore)).sleepScore.has_value());
    Value missing = garminSummary("s3", 1704153600);
    missing.asMap().remove(QStringLiteral("validation"));
    EXPECT_THROW(garminSleepFromJson(missing), RecordReadError);
}

// A night without breathing samples has no breathing rate, not one of 0.0 breaths a minute.
TEST(GarminSleep, ANightWithoutBreathingSamplesHasNoBreathingRate)
{
    Value summary = garminSummary("quiet", 1704153600);
    summary.asMap().remove(QStringLiteral("timeOffsetSleepRespiration"));
    EXPECT_FALSE(sleepFromGarmin(garminSleepFromJson(summary)).breathingAvg.has_value());
}

// A night begun at 23:00 on 14 December is the night of the 15th, its calendar date.
TEST(GarminSleep, TheNightsDayIsItsCalendarDate)
{
    // Taken in local time, as the expected dates below are, so the test holds in whatever time
    // zone it runs.
    const qint64 bedtime = QDateTime(QDate(2026, 12, 14), QTime(23, 0)).toSecsSinceEpoch();
    Value summary = garminSummary("late", bedtime);
    summary["calendarDate"] = QStringLiteral("2026-12-15");
    const Sleep s = sleepFromGarmin(garminSleepFromJson(summary));
    EXPECT_EQ(s.date, QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(s.startTime, QDateTime(QDate(2026, 12, 14), QTime(23, 0)));
    // The workbench data must show the calendar date as well; a date taken from the start time
    // would give the 14th.
    EXPECT_EQ(SleepWorkbenchData::fromSleep(s).date.toString(QStringLiteral("yyyy-MM-dd")),
              QStringLiteral("2026-12-15"));
}

TEST(GarminSleep, ABadMapColumnIsLeftEmpty)
{
    GarminSleep row = garminSleepFromJson(garminSummary("s1", 1704153600));
    // This map has name and offset the wrong way round, so its key is no number, and the heart
    // rate text is no JSON at all. Either one empties its own column; the breathing samples are
    // still read.
    row.sleepLevelsMap = QStringLiteral(R"({"LIGHT": 0})");
    row.heartRateSamples = QStringLiteral("not json");
    const Sleep s = sleepFromGarmin(row);
    EXPECT_TRUE(s.hypnogram.isEmpty());
    EXPECT_TRUE(s.hrSamples.isEmpty());
    EXPECT_EQ(s.hrMax, 0);
    EXPECT_FALSE(s.hrMin.has_value());
    EXPECT_EQ(s.breathingSamples.size(), 2u);
}

// Each stored offset map that is no JSON object is logged under its own name and read as no
// samples; the other columns are still read.
struct MapColumnCase {
    const char *name;
    // Puts a text into the column under test; samples then counts what the conversion made of that
    // column.
    std::function<void(GarminSleep &, const QString &)> store;
    std::function<size_t(const Sleep &)> samples;
    const char *logged;
};

class GarminSleepMapColumn : public ::testing::TestWithParam<MapColumnCase> {};

TEST_P(GarminSleepMapColumn, TextThatIsNoObjectGivesNoSamplesAndIsLogged)
{
    const MapColumnCase &c = GetParam();
    GarminSleep row = garminSleepFromJson(garminSummary("s1", 1704153600));
    // A good text first shows that the case is wired to the right column, for otherwise the 0
    // further down would prove nothing. The sleep levels take this text too: their values are no
    // level names, yet they give two entries.
    c.store(row, QStringLiteral(R"({"0": 50, "60": 55})"));
    ASSERT_EQ(c.samples(sleepFromGarmin(row)), 2u);
    // This is valid JSON but an array, so it gets past the parser and must be refused for its
    // kind. The log capture starts after the good read and sees the second conversion alone.
    c.store(row, QStringLiteral("[50, 55]"));
    testing::LogCapture log;
    const Sleep s = sleepFromGarmin(row);
    EXPECT_EQ(c.samples(s), 0u);
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged) + QStringLiteral("not a JSON object")));
    EXPECT_EQ(s.duration, 28800);
}

// Each case pairs a column with its own log prefix, so a message logged under the wrong name
// fails. A new offset map in the conversion needs a line here.
INSTANTIATE_TEST_SUITE_P(
    Columns, GarminSleepMapColumn,
    ::testing::Values(
        MapColumnCase{"sleep_levels", [](GarminSleep &r, const QString &t) { r.sleepLevelsMap = t; },
                      [](const Sleep &s) { return size_t(s.hypnogram.size()); },
                      "Error parsing sleep levels map: "},
        MapColumnCase{"spo2", [](GarminSleep &r, const QString &t) { r.timeOffsetSleepSpo2 = t; },
                      [](const Sleep &s) { return size_t(s.spo2Samples.size()); },
                      "Error parsing SpO2 samples: "},
        MapColumnCase{"respiration",
                      [](GarminSleep &r, const QString &t) { r.timeOffsetSleepRespiration = t; },
                      [](const Sleep &s) { return size_t(s.breathingSamples.size()); },
                      "Error parsing respiration samples: "},
        MapColumnCase{"heart_rate", [](GarminSleep &r, const QString &t) { r.heartRateSamples = t; },
                      [](const Sleep &s) { return size_t(s.hrSamples.size()); },
                      "Error parsing HR samples: "},
        MapColumnCase{"hrv", [](GarminSleep &r, const QString &t) { r.hrvSamples = t; },
                      [](const Sleep &s) { return size_t(s.hrvSamples.size()); },
                      "Error parsing HRV samples: "},
        MapColumnCase{"stress", [](GarminSleep &r, const QString &t) { r.stressSamples = t; },
                      [](const Sleep &s) { return size_t(s.stressSamples.size()); },
                      "Error parsing stress samples: "}),
    [](const auto &info) { return std::string(info.param.name); });

// The HRV figures come from the row; only a row without a minimum and a maximum takes all three
// from its HRV samples.
struct HrvFiguresCase {
    const char *name;
    // The figures put into the row; an empty one stands for a column that is null.
    std::optional<qint64> min, max, average;
    std::optional<qint64> expectedMin;
    qint64 expectedMax, expectedAverage;
};

class GarminSleepHrvFigures : public ::testing::TestWithParam<HrvFiguresCase> {};

TEST_P(GarminSleepHrvFigures, ComeFromTheRowOrElseFromTheSamples)
{
    const HrvFiguresCase &c = GetParam();
    GarminSleep row = garminSleepFromJson(garminSummary("s1", 1704153600));
    row.hrvMin = c.min;
    row.hrvMax = c.max;
    row.hrvAverage = c.average;
    // The same samples in each case, so a figure that came from them can be told by its value: 50,
    // 55, or their mean 52.5 rounded to 53.
    row.hrvSamples = QStringLiteral(R"({"0": 50, "300": 55})");
    const Sleep s = sleepFromGarmin(row);
    EXPECT_EQ(s.hrvMin, c.expectedMin);
    EXPECT_EQ(s.hrvMax, c.expectedMax);
    EXPECT_EQ(s.hrvAvg, c.expectedAverage);
    EXPECT_EQ(s.hrvSamples.size(), 2u);
}

// One extreme is enough to keep the samples out: with the minimum alone, the maximum and the
// average become 0 and not 55 and 53. In "none" both extremes are missing, so the samples decide
// and even the row's average of 45 gives way to 53.
INSTANTIATE_TEST_SUITE_P(
    Rows, GarminSleepHrvFigures,
    ::testing::Values(HrvFiguresCase{"minimum_only", 30, std::nullopt, std::nullopt, 30, 0, 0},
                      HrvFiguresCase{"maximum_only", std::nullopt, 60, 45, std::nullopt, 60, 45},
                      HrvFiguresCase{"all_three", 30, 60, 45, 30, 60, 45},
                      HrvFiguresCase{"none", std::nullopt, std::nullopt, 45, 50, 55, 53}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GarminSleep, HrvValuesWithoutNumbersKeepTheSummarysFigures)
{
    Value summary = garminSummary("s1", 1704153600);
    summary["hrvAverage"] = 33;
    summary["hrvMin"] = 20;
    summary["hrvMax"] = 44;
    // The samples are taken over as they came, but with no number among them there is nothing to
    // work out, and the figures already in the summary must not be wiped.
    mergeGarminHrvIntoSleep(summary, *Value::parseJson(R"({"hrvValues":{"0":"x","300":"y"}})"));
    EXPECT_EQ(summary["hrvSamples"], *Value::parseJson(R"({"0":"x","300":"y"})"));
    EXPECT_EQ(summary["hrvAverage"], Value(33));
    EXPECT_EQ(summary["hrvMin"], Value(20));
    EXPECT_EQ(summary["hrvMax"], Value(44));
}

TEST(GarminSleep, ASummaryWithoutSleepLevelsStoresNullAndGivesNoHypnogram)
{
    Value summary = garminSummary("s1", 1704153600);
    summary.asMap().remove(QStringLiteral("sleepLevelsMap"));
    const GarminSleep row = garminSleepFromJson(summary);
    // The column holds the four letters of JSON's null and not an empty value. Reading it back
    // finds no object, so the night has an empty hypnogram and the parse message is logged.
    EXPECT_EQ(row.sleepLevelsMap, QStringLiteral("null"));
    testing::LogCapture log;
    EXPECT_TRUE(sleepFromGarmin(row).hypnogram.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error parsing sleep levels map: ")));
}

// Each saver gives every optional column a value, so a summary saved again without a figure
// leaves none of the earlier row's.
struct SaverCase {
    const char *name;
    // Each saver waits for its future, so the row is written before the next save or the read
    // begins.
    std::function<void(ZavorizDatabase &, const Value &)> save;
};

class GarminSleepSaver : public ::testing::TestWithParam<SaverCase> {};

TEST_P(GarminSleepSaver, SavingAgainWithoutAFigureClearsIt)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    Value full = garminSummary("s1", 1704153600);
    // garminSummary sets no hrvAverage, so the bare summary below lacks it without having to
    // remove it.
    full["hrvAverage"] = 33;
    GetParam().save(db, full);
    Value bare = garminSummary("s1", 1704153600);
    for (const char *key :
         {"heartRateSamples", "timeOffsetSleepRespiration", "overallSleepScore", "sleepScores"})
        bare.asMap().remove(QLatin1String(key));
    GetParam().save(db, bare);
    const std::vector<GarminSleep> rows = selectRows(db, garminSleepsTable()).result();
    // One row shows that the second save replaced the first; the empty fields show that it did not
    // merely fill in what it had.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].heartRateSamples.has_value());
    EXPECT_FALSE(rows[0].timeOffsetSleepRespiration.has_value());
    EXPECT_FALSE(rows[0].hrvAverage.has_value());
    EXPECT_FALSE(rows[0].sleepScore.has_value());
    EXPECT_FALSE(rows[0].overallSleepScoreQualifier.has_value());
    EXPECT_FALSE(rows[0].sleepScoreStress.has_value());
}

// The two ways into the table, the sync's and the archive import's, are held to the same rule, so
// a column added to one of them alone shows up here.
INSTANTIATE_TEST_SUITE_P(
    Savers, GarminSleepSaver,
    ::testing::Values(SaverCase{"sync",
                                [](ZavorizDatabase &db, const Value &summary) {
                                    saveGarminSleepEntityFromJson(db, summary).waitForFinished();
                                }},
                      SaverCase{"archive",
                                [](ZavorizDatabase &db, const Value &summary) {
                                    saveGarminSleepEntityFromJsonSimple(db, summary).waitForFinished();
                                }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GarminSleep, SaversStoreAndTheLookupFinds)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    const GarminSleep stored = saveGarminSleepEntityFromJson(db, garminSummary("s1", 1704153600)).result();
    EXPECT_EQ(stored.summaryId, QStringLiteral("s1"));
    // The second saver gets the same id and must replace the row and not add another.
    saveGarminSleepEntityFromJsonSimple(db, garminSummary("s1", 1704153600)).waitForFinished();
    EXPECT_EQ(selectRows(db, garminSleepsTable()).result().size(), 1u);
    const std::optional<GarminSleep> found = getGarminSleepById(db, QStringLiteral("s1")).result();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->durationInSeconds, 28800);
    EXPECT_FALSE(getGarminSleepById(db, QStringLiteral("s9")).result().has_value());
}

// Garmin's service names a night by its summary, an export by its date: the night synced and the
// same night imported from an export, in either order, are one row under the id stored first.
// The next night, and the night before, stay rows of their own.
class GarminSleepByTwoPaths : public ::testing::TestWithParam<bool> {};

TEST_P(GarminSleepByTwoPaths, IsOneRowUnderTheIdStoredFirst)
{
    const bool syncFirst = GetParam();
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    HttpClient http{
        HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    const qint64 bedtime = 1704153600; // 2024-01-02 00:00 UTC, eight hours
    backend.addGarminFile("sleep_1.json", garminSummary("x4f1-65934a00", bedtime).toJsonText().toStdString());
    // Runs the whole sync, from fetching the file to saving it, and returns the rows as stored.
    // The HRV list is empty, so nothing is merged.
    const auto sync = [&] {
        return sleepFetchResult(syncGarminSleepData(
            {GarminZavorizFileInfo::fromName(QStringLiteral("sleep_1.json"))}, {},
            GarminSleepSyncServices{&http, &db, backend.baseUrl(), QString::fromStdString(backend.token())}));
    };
    // The export's night starts a minute later (its own reading of the watch) and lasts less.
    Value exported = garminSummary("garmin_sleep_2024-01-02", bedtime + 60);
    // 7.5 hours instead of eight, so the duration tells which of the two saves was the later one.
    exported["durationInSeconds"] = 27000;
    const auto import = [&] { saveGarminSleepEntityFromJsonSimple(db, exported).waitForFinished(); };
    const QString first =
        syncFirst ? QStringLiteral("x4f1-65934a00") : QStringLiteral("garmin_sleep_2024-01-02");

    if (syncFirst) {
        sync();
        import();
    } else {
        import();
        // The sync must report the id the night is stored under, that of the import, and not the
        // one in the file it fetched; a caller looking up the file's id would find no row.
        const std::vector<GarminSleep> stored = sync();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].summaryId, first);
    }
    std::vector<GarminSleep> rows = selectRows(db, garminSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    // The id stays with the first save while the figures follow the last: 27000 s when the import
    // came second, 28800 s when the sync did.
    EXPECT_EQ(rows[0].summaryId, first);
    // The later save's figures are the row's.
    EXPECT_EQ(rows[0].durationInSeconds, syncFirst ? 27000 : 28800);

    // Saved again by both paths, still one night.
    sync();
    import();
    EXPECT_EQ(selectRows(db, garminSleepsTable()).result().size(), 1u);

    // Nights of their own: the next night, and one that ends when this one begins.
    Value next = garminSummary("garmin_sleep_2024-01-03", bedtime + 86400);
    next["calendarDate"] = QStringLiteral("2024-01-03");
    saveGarminSleepEntityFromJsonSimple(db, next).waitForFinished();
    // This night lasts from 16:00 to 00:00 UTC and ends in the second the main night begins, which
    // is no overlap. It also keeps the calendar date 2024-01-02 of garminSummary, so two nights of
    // one date stay apart and the date alone does not join them.
    saveGarminSleepEntityFromJson(db, garminSummary("x4f1-6592f840", bedtime - 28800)).waitForFinished();
    // Ordered by start time because the nights were not saved in that order: the earliest was
    // saved last.
    rows = selectRows(db, garminSleepsTable(), QStringLiteral("ORDER BY start_time")).result();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].summaryId, QStringLiteral("x4f1-6592f840"));
    EXPECT_EQ(rows[1].summaryId, first);
    EXPECT_EQ(rows[2].summaryId, QStringLiteral("garmin_sleep_2024-01-03"));
}

INSTANTIATE_TEST_SUITE_P(Orders, GarminSleepByTwoPaths, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "SyncedFirst" : "ImportedFirst"; });

// Which stored night a saved night joins, with nights stored before it: its own id first, then
// the earliest stored night it overlaps or that starts in the same second; none, and it is a row
// of its own.
struct StoredNightCase {
    const char *name;
    // Saved in the order given, before the night under test.
    std::vector<std::tuple<const char *, qint64, qint64>> stored; // id, start, duration (s)
    qint64 start;
    qint64 duration;
    // The id under which the row is expected: that of a stored night, or "saved" when the night
    // gets a row of its own or finds its own id.
    const char *expected;
};
class GarminNightJoined : public ::testing::TestWithParam<StoredNightCase> {};

TEST_P(GarminNightJoined, IsTheStoredNightItOverlaps)
{
    const StoredNightCase &c = GetParam();
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    // Uses the import's saver, which needs no backend. The calendar date is the same for all the
    // nights, so their times and ids alone decide.
    const auto save = [&db](const char *id, qint64 start, qint64 duration) {
        Value night = garminSummary(id, start);
        night["durationInSeconds"] = duration;
        saveGarminSleepEntityFromJsonSimple(db, night).waitForFinished();
    };
    for (const auto &[id, start, duration] : c.stored)
        save(id, start, duration);
    save("saved", c.start, c.duration);
    // The row is looked up by the start and duration just saved, since a joined row takes the
    // later figures and keeps its old id. Where the stored night has the same start and length,
    // the count of one also shows that no second row was added.
    const SqlRows rows =
        db.select(QStringLiteral("SELECT summary_id FROM garmin_sleeps WHERE start_time = ? AND "
                                 "duration_in_seconds = ?"),
                  {c.start, c.duration})
            .result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("summary_id")).toQString(), QLatin1String(c.expected));
}

constexpr qint64 kNight = 1704153600; // 2024-01-02 00:00 UTC

// The main night is 00:00 to 08:00, its end not included, so nights that merely touch it stay
// apart. In "theEarliestOfTwo" the later night is stored first, so the start decides and not the
// order of saving. A night of no length joins one it falls inside (60 s after its start) or one of
// the same second, but not one ending at that instant. In the last case the night runs from 22:00
// to 08:00 and overlaps "evening" at 23:00 first, yet goes to the row with its own id.
INSTANTIATE_TEST_SUITE_P(
    Nights, GarminNightJoined,
    ::testing::Values(
        StoredNightCase{"noneStored", {}, kNight, 28800, "saved"},
        StoredNightCase{"nightsBeforeAndAfter",
                        {{"before", kNight - 86400, 28800}, {"after", kNight + 86400, 28800}},
                        kNight,
                        28800,
                        "saved"},
        StoredNightCase{"endsWhenItBegins", {{"before", kNight - 28800, 28800}}, kNight, 28800, "saved"},
        StoredNightCase{"beginsWhenItEnds", {{"after", kNight + 28800, 28800}}, kNight, 28800, "saved"},
        StoredNightCase{"overlapsTheStart", {{"evening", kNight - 3600, 7200}}, kNight, 28800, "evening"},
        StoredNightCase{"liesInside", {{"inside", kNight + 3600, 600}}, kNight, 28800, "inside"},
        StoredNightCase{"theEarliestOfTwo",
                        {{"late", kNight + 7200, 3600}, {"early", kNight + 600, 3600}},
                        kNight,
                        28800,
                        "early"},
        StoredNightCase{"withoutALengthBegunInTheSameSecond", {{"empty", kNight, 0}}, kNight, 28800, "empty"},
        StoredNightCase{"ofNoLengthItself", {{"whole", kNight - 60, 28800}}, kNight, 0, "whole"},
        StoredNightCase{"ofNoLengthAtTheSameSecond", {{"empty", kNight, 0}}, kNight, 0, "empty"},
        StoredNightCase{
            "ofNoLengthWhereAnotherEnds", {{"before", kNight - 28800, 28800}}, kNight, 0, "saved"},
        StoredNightCase{"ownIdBeforeAnEarlierOverlap",
                        {{"evening", kNight - 3600, 1800}, {"saved", kNight + 600, 28800}},
                        kNight - 7200,
                        36000,
                        "saved"}),
    [](const auto &info) { return std::string(info.param.name); });

// A night stored by the version that made the Garmin sleep table (without the HRV, stress and
// heart-rate columns of later versions) reads back, once upgraded, as the same night stored now.
TEST(GarminSleep, ANightOfTheTablesFirstVersionReadsBackAsOneStoredNow)
{
    Value summary = garminSummary("s1", 1704153600);
    // The old table has no column for these samples. Left in, they would be in the expected night
    // and could not come back from the copy.
    summary.asMap().remove(QStringLiteral("heartRateSamples"));
    QTemporaryDir currentDir;
    std::optional<Sleep> expected;
    {
        // The inner block closes this database before its file is copied below, so the copy is not
        // taken from one still in use.
        ZavorizDatabase current{currentDir.path()};
        saveGarminSleepEntityFromJsonSimple(current, summary).waitForFinished();
        const std::optional<GarminSleep> row = getGarminSleepById(current, QStringLiteral("s1")).result();
        ASSERT_TRUE(row);
        expected = sleepFromGarmin(*row);
    }
    QTemporaryDir oldDir;
    testing::writeHistoricalCopy(QDir(currentDir.path()).filePath(getDatabaseFileName()),
                                 QDir(oldDir.path()).filePath(getDatabaseFileName()), 6, {"garmin_sleeps"});
    // Opening the copy is what brings its table up to date; the lookup afterwards reads it like
    // one made now.
    ZavorizDatabase upgraded{oldDir.path()};
    const std::optional<GarminSleep> row = getGarminSleepById(upgraded, QStringLiteral("s1")).result();
    ASSERT_TRUE(row);
    const Sleep back = sleepFromGarmin(*row);
    EXPECT_TRUE(back == *expected) << back.toString().toStdString();
    // Equality alone would also hold for two nights that both lost their data, so a few figures
    // are checked by value.
    EXPECT_EQ(back.hypnogram.size(), 4u);
    EXPECT_EQ(back.breathingAvg, 14.75);
    EXPECT_EQ(back.sleepScore, 82);
}

TEST(GarminSleepSync, AFileThatIsNoSummaryIsSkippedAndHrvIsMerged)
{
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    HttpClient http{HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    QList<GarminZavorizFileInfo> sleepFiles;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "sleep_" + std::to_string(i) + ".json";
        // The starts are a day apart, so the five eight-hour nights do not overlap and stay five
        // rows. Their calendar date is one and the same, so one HRV file serves them all.
        Value summary = garminSummary(("s" + std::to_string(i)).c_str(), 1704153600 + i * 86400);
        backend.addGarminFile(name, summary.toJsonText().toStdString());
        sleepFiles.push_back(GarminZavorizFileInfo::fromName(QString::fromStdString(name)));
    }
    // A sleep file that is not found is skipped and the run goes on to the next, unlike the 500 in
    // the last test, which ends it.
    backend.setStatus("GET", "/api/garmin/data/sleep_3.json", 404, R"({"errorCode":"resourceNotFound"})");
    backend.addGarminFile("hrv_2024-01-02.json", R"({"hrvValues":{"0":40,"300":51,"600":45.7}})");
    // Names that are not one path segment are never asked for.
    sleepFiles.push_back(GarminZavorizFileInfo::fromName(QStringLiteral("..")));
    sleepFiles.push_back(GarminZavorizFileInfo::fromName(QStringLiteral("a\\sleep.json")));
    const QList<GarminZavorizFileInfo> hrvFiles{GarminZavorizFileInfo::fromName(QStringLiteral("hrv_2024-01-02.json")),
                                                GarminZavorizFileInfo::fromName(QStringLiteral("../hrv_2024-01-03.json"))};

    const std::vector<GarminSleep> stored = sleepFetchResult(syncGarminSleepData(
        sleepFiles, hrvFiles,
        GarminSleepSyncServices{&http, &db, backend.baseUrl(), QString::fromStdString(backend.token())}));
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(selectRows(db, garminSleepsTable()).result().size(), 4u);
    EXPECT_EQ(stored[0].hrvAverage, 45);   // every summary is dated 2024-01-02
    EXPECT_EQ(stored[0].hrvMax, 51);
    // The third row stored is s4 because s3 was not found; the result holds the saved nights in
    // the order of the list, without a gap.
    EXPECT_EQ(stored[2].summaryId, QStringLiteral("s4"));
    for (const auto &request : backend.requests())
        EXPECT_TRUE(request.path.find("..") == std::string::npos && request.path.find('\\') == std::string::npos)
            << request.path;
    // The five sleep files, and the HRV file of their date once for each of the four summaries.
    EXPECT_EQ(backend.requests().size(), 5u + 4u);
}

// An HRV file answered with 404 is an answer: nothing of its error body is merged, the merge is
// logged and the night is saved. Of two HRV files of one date, the later in the list is fetched.
TEST(GarminSleepSync, AnHrvFileAnsweredNotFoundIsMergedAsNothing)
{
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    HttpClient http{
        HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    Value summary = garminSummary("s1", 1704153600);
    // A figure of the summary's own, different from those of both HRV files (10 and 70), so its
    // source can be read off the stored value.
    summary["hrvAverage"] = 33;
    backend.addGarminFile("sleep_1.json", summary.toJsonText().toStdString());
    // This one could be fetched without trouble. It must still not be asked for, not even when the
    // other file of its date turns out to be missing.
    backend.addGarminFile("hrv_2024-01-02_a.json", R"({"hrvValues":{"0":10}})");
    backend.addGarminFile("hrv_2024-01-02_b.json", R"({"hrvValues":{"0":70}})");
    backend.setStatus("GET", "/api/garmin/data/hrv_2024-01-02_b.json", 404,
                      R"({"errorCode":"resourceNotFound"})");
    testing::LogCapture log;
    const std::vector<GarminSleep> stored = sleepFetchResult(syncGarminSleepData(
        {GarminZavorizFileInfo::fromName(QStringLiteral("sleep_1.json"))},
        {GarminZavorizFileInfo::fromName(QStringLiteral("hrv_2024-01-02_a.json")),
         GarminZavorizFileInfo::fromName(QStringLiteral("hrv_2024-01-02_b.json"))},
        GarminSleepSyncServices{&http, &db, backend.baseUrl(), QString::fromStdString(backend.token())}));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].hrvAverage, 33);
    // No samples are stored, so the error body was not taken for HRV data either.
    EXPECT_FALSE(stored[0].hrvSamples.has_value());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Merged HRV data from hrv_2024-01-02_b.json into sleep for 2024-01-02")));
    EXPECT_TRUE(log.contains(QStringLiteral("Saved garmin sleep file: sleep_1.json")));
    EXPECT_TRUE(backend.requestsTo("GET", "/api/garmin/data/hrv_2024-01-02_a.json").empty());
    for (const auto &request : backend.requests())
        EXPECT_EQ(request.header("Authorization"), "Bearer " + backend.token()) << request.path;
}

TEST(GarminSleepSync, AFailedHrvFetchKeepsTheSleepAndAFailedSleepFetchEndsTheRun)
{
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    HttpClient http{
        HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    // The starts are a day apart, so a missing row cannot be the result of two nights being
    // joined.
    backend.addGarminFile("sleep_1.json", garminSummary("s1", 1704153600).toJsonText().toStdString());
    backend.addGarminFile("sleep_2.json", garminSummary("s2", 1704240000).toJsonText().toStdString());
    backend.addGarminFile("sleep_3.json", garminSummary("s3", 1704326400).toJsonText().toStdString());
    backend.addGarminFile("hrv_2024-01-02.json", R"({"hrvValues":{"0":40}})");
    // Unlike a 404, a 503 counts as a failed fetch: it is logged as such, and the night is saved
    // without HRV.
    backend.setStatus("GET", "/api/garmin/data/hrv_2024-01-02.json", 503,
                      R"({"errorCode":"providerApiError"})");
    backend.setStatus("GET", "/api/garmin/data/sleep_2.json", 500,
                      R"({"errorCode":"providerApiError","message":"down"})");
    const QList<GarminZavorizFileInfo> sleepFiles{
        GarminZavorizFileInfo::fromName(QStringLiteral("sleep_1.json")),
        GarminZavorizFileInfo::fromName(QStringLiteral("sleep_2.json")),
        GarminZavorizFileInfo::fromName(QStringLiteral("sleep_3.json"))};
    const QList<GarminZavorizFileInfo> hrvFiles{
        GarminZavorizFileInfo::fromName(QStringLiteral("hrv_2024-01-02.json"))};
    testing::LogCapture log;
    // The call is outside any try: result() would rethrow a failure, so the sync must finish
    // normally even though its second file failed. The log is where the failure shows.
    sleepFetchResult(syncGarminSleepData(
        sleepFiles, hrvFiles,
        GarminSleepSyncServices{&http, &db, backend.baseUrl(), QString::fromStdString(backend.token())}));
    // The night before the failed file stays stored, without the HRV that could not be fetched.
    const std::vector<GarminSleep> rows = selectRows(db, garminSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].summaryId, QStringLiteral("s1"));
    EXPECT_FALSE(rows[0].hrvSamples.has_value());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed to fetch/merge HRV data for 2024-01-02, continuing with sleep data only")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync Garmin sleep data: {errorCode: providerApiError, ")));
    // The third file is in order, but the run ended at the second and must not have asked for it.
    EXPECT_TRUE(backend.requestsTo("GET", "/api/garmin/data/sleep_3.json").empty());
}

} // namespace
} // namespace zavoriz
