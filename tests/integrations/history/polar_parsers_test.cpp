/*
 * Feeds small JSON texts to five parsers of Polar export files (24/7 heart rate, nightly recovery,
 * daily activity, training sessions and sleep) and checks the records that come back. Expected
 * times are built from local calendar times by the small helpers at the top, and most inputs are
 * base texts that a test changes in one place. Bad input is treated differently per parser: heart
 * rate, training and sleep throw, activity gives no record and logs the reason, and nightly
 * recovery gives empty maps. The sleep tests also hand in heart rate points and recovery data
 * built by hand, so they don't depend on the other parsers.
 */
#include "integrations/polar/history_file_parsing/polar_export_values.h"
#include "integrations/polar/history_file_parsing/polar_history_activity_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_hr_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_nightly_recovery_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_sleep_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_training_data_parser.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zavoriz::polar_parsers_test {
namespace {

using polar_export::PolarExportError;

// Reads the fields as local time, as QDateTime does when no zone is given, so the expected values
// follow the machine's zone just as the parsed ones do. QTime accepts hours 0 to 23 only, so a
// time past the end of a day has to be written as midnight plus milliseconds.
qint64 localMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch();
}

// The same local reading as localMs, for fields that hold a QDateTime. With the time left out it
// gives the day's midnight, which is how the tests write dates and range limits.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. After a failed
// parse the test goes on with a default Value, and the message shows both the parser's error and
// the text.
Value json(const QByteArray &text)
{
    QString error;
    std::optional<Value> v = Value::parseJson(text, &error);
    EXPECT_TRUE(v.has_value()) << error.toStdString() << " in " << text.constData();
    return v.value_or(Value());
}

// Takes the text by value, so the shared constants stay unchanged. Each occurrence of the pattern
// is replaced, and a pattern that isn't found leaves the text as it was without a failure, so the
// patterns must match the base texts byte for byte, spaces included.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    return text.replace(from, to);
}

// ---- 24/7 heart rate ----

TEST(PolarHrDataParser, SamplesAtSecondsFromLocalMidnight)
{
    // Of the four samples of 2024-03-05 two remain: the one at -1 seconds and the one without a
    // heart rate are dropped without failing the file. Second 86399 is 23:59:59, and 90000 is 25
    // hours, so 01:00 the next morning, still stored under the day that listed it.
    const auto days = PolarHistoryHrDataParser::parseHrDataFromJsonString(
        R"({"deviceDays": [
              {"date": "2024-03-04", "samples": [{"heartRate": 0, "secondsFromDayStart": 10}]},
              {"date": "2024-03-05", "samples": [{"heartRate": 61, "secondsFromDayStart": 86399},
                                                   {"heartRate": 62, "secondsFromDayStart": 90000},
                                                   {"heartRate": 63, "secondsFromDayStart": -1},
                                                   {"secondsFromDayStart": 5}]},
              {"date": "2024-03-06"}]})",
        std::nullopt, std::nullopt);
    ASSERT_EQ(days.size(), 1u); // the all-zero day and the day without samples give nothing
    EXPECT_EQ(days[0].integration, QStringLiteral("polar"));
    ASSERT_EQ(days[0].data.size(), 2u);
    EXPECT_EQ(days[0].data.msecsAt(0), localMs(2024, 3, 5, 23, 59, 59));
    EXPECT_EQ(*days[0].data.find(localMs(2024, 3, 5) + 90'000'000), 62); // the next day, kept in this one
}

TEST(PolarHrDataParser, DaysOutsideTheRangeAreLeftOut)
{
    const QByteArray text = R"({"deviceDays": [
        {"date": "2024-03-04", "samples": [{"heartRate": 60, "secondsFromDayStart": 0}]},
        {"date": "2024-03-05", "samples": [{"heartRate": 60, "secondsFromDayStart": 0}]},
        {"date": "2024-03-06", "samples": [{"heartRate": 60, "secondsFromDayStart": 0}]}]})";
    // Start and end are the same midnight, yet the day in between is kept: the end limit stands
    // for its whole day, not for the instant 00:00.
    const auto days =
        PolarHistoryHrDataParser::parseHrDataFromJsonString(text, local(2024, 3, 5), local(2024, 3, 5));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].data.msecsAt(0), localMs(2024, 3, 5));
}

// One broken input for the parameterised suites of four parsers. The name becomes the end of the
// gtest test name, so it must be unique within its suite and use only letters, digits and
// underscores.
struct BadFileCase {
    const char *name;
    QByteArray text;
};
class PolarHrDataParserFails : public ::testing::TestWithParam<BadFileCase> {};

// One unreadable value fails the whole file with PolarExportError; good days before or after it
// aren't returned. This differs from a missing heart rate or a negative second, which drop just
// that sample.
TEST_P(PolarHrDataParserFails, WholeFileFails)
{
    EXPECT_THROW(
        PolarHistoryHrDataParser::parseHrDataFromJsonString(GetParam().text, std::nullopt, std::nullopt),
        PolarExportError);
}

// The two cases with large seconds fail at different points. 1e30 doesn't fit a 64-bit integer at
// all, while 9000000000000000000 does (the limit is about 9.22e18) but overflows once multiplied
// by 1000 for milliseconds. A heart rate of 60.5 fails because a whole number is required, not a
// rounded one.
INSTANTIATE_TEST_SUITE_P(
    Files, PolarHrDataParserFails,
    ::testing::Values(
        BadFileCase{"not_json", R"({"deviceDays": [)"}, BadFileCase{"a_list", R"([])"},
        BadFileCase{"bad_date", R"({"deviceDays": [{"date": "yesterday", "samples": []}]})"},
        BadFileCase{
            "real_heart_rate",
            R"({"deviceDays": [{"date": "2024-03-05", "samples": [{"heartRate": 60.5, "secondsFromDayStart": 1}]}]})"},
        BadFileCase{
            "huge_seconds",
            R"({"deviceDays": [{"date": "2024-03-05", "samples": [{"heartRate": 60, "secondsFromDayStart": 1e30}]}]})"},
        BadFileCase{
            "far_seconds",
            R"({"deviceDays": [{"date": "2024-03-05", "samples": [{"heartRate": 60, "secondsFromDayStart": 9000000000000000000}]}]})"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- nightly recovery ----

TEST(PolarNightlyRecoveryParser, HrvSeriesStepsBy301SecondsUnderTheStartsNight)
{
    // The list mixes kinds of elements, and both end up under the same night: the first by its
    // "night" value, the series by the date of its start time, even though its last sample falls
    // after midnight.
    const PolarNightlyRecoveryMaps maps =
        PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(
            R"([{"night": "2024-03-04", "meanNightlyRecoveryRmssd": 42},
            {"hrvData": [{"startTime": "2024-03-04T23:50:00.000", "samples": [0, 25, 40]}]}])",
            std::nullopt, std::nullopt);
    const QDate night(2024, 3, 4);
    ASSERT_EQ(maps.recoveryDataPoints.count(night), 1u);
    EXPECT_EQ(maps.recoveryDataPoints.at(night).meanNightlyRecoveryRmssd, 42);
    ASSERT_EQ(maps.recoverySamples.count(night), 1u);
    const PolarNightlyRecoverySampleDataPoint &samples = maps.recoverySamples.at(night);
    ASSERT_EQ(samples.hrvSamples.size(), 3u);
    EXPECT_EQ(samples.hrvSamples.msecsAt(0), localMs(2024, 3, 4, 23, 50, 0));
    // Samples carry no times of their own, so they are placed 301 seconds apart: 23:50:00, then
    // 23:55:01, then 00:00:02 on the next day.
    EXPECT_EQ(samples.hrvSamples.msecsAt(1), localMs(2024, 3, 4, 23, 55, 1));
    EXPECT_EQ(samples.hrvSamples.msecsAt(2), localMs(2024, 3, 5, 0, 0, 2));
    // The zero is left out of the minimum but counts in the mean: (0 + 25 + 40) / 3 = 21.67,
    // rounded to 22. Without the zero the mean would be 32.5.
    EXPECT_EQ(samples.hrvMin(), 25);
    EXPECT_EQ(samples.hrvAvg(), 22);
    EXPECT_EQ(samples.hrvMax(), 40);
}

// A breathing series adds no values to the HRV samples, so the first night still has its one
// sample. For a night known only from breathing, both maps get an entry, with no rmssd and an
// empty series, so code that reads them must not take the presence of an entry as proof of HRV
// data.
TEST(PolarNightlyRecoveryParser, BreathingOnlySeriesMarksTheNightButKeepsItsHrv)
{
    const PolarNightlyRecoveryMaps maps =
        PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(
            R"([{"hrvData": [{"startTime": "2024-03-04T23:00:00.000", "samples": [30]}]},
            {"breathingRateData": [{"startTime": "2024-03-04T23:10:00.000", "samples": [14.5]}]},
            {"breathingRateData": [{"startTime": "2024-03-07T23:10:00.000", "samples": [14.5]}]}])",
            std::nullopt, std::nullopt);
    EXPECT_EQ(maps.recoverySamples.at(QDate(2024, 3, 4)).hrvSamples.size(), 1u);
    ASSERT_EQ(maps.recoveryDataPoints.count(QDate(2024, 3, 7)), 1u);
    EXPECT_FALSE(maps.recoveryDataPoints.at(QDate(2024, 3, 7)).meanNightlyRecoveryRmssd.has_value());
    EXPECT_TRUE(maps.recoverySamples.at(QDate(2024, 3, 7)).hrvSamples.isEmpty());
}

// This parser doesn't throw. A bad element costs only itself, and a text that isn't a JSON list,
// such as an object, a cut-off list or an empty string, gives two empty maps.
TEST(PolarNightlyRecoveryParser, MalformedElementsAndFilesGiveNothing)
{
    const PolarNightlyRecoveryMaps maps =
        PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(
            R"([{"night": "2024-03-04", "meanNightlyRecoveryRmssd": 42, "ansStatus": "high"},
            {"night": "2024-03-05", "meanNightlyRecoveryRmssd": 4.5},
            {"night": "2024-03-06", "meanNightlyRecoveryRmssd": 40},
            {"hrvData": [{"startTime": "late", "samples": [30]}]},
            {"hrvData": [{"startTime": "2024-03-01T23:00:00.000", "samples": [30, "x"]}]},
            {"hrvData": [{"startTime": "2024-03-02T23:00:00.000", "samples": [30], "samplingIntervalInMillis": 1e40}]}])",
            local(2024, 3, 5), std::nullopt);
    ASSERT_EQ(maps.recoveryDataPoints.size(), 1u); // 4th: mistyped, 5th: a real, both dropped
    EXPECT_EQ(maps.recoveryDataPoints.begin()->first, QDate(2024, 3, 6));
    EXPECT_TRUE(maps.recoverySamples.empty());
    // An object is valid JSON but not the list that is expected, "[{" breaks off, and the empty
    // text has nothing to parse; the three end the same way.
    for (const char *text : {"{\"night\": \"2024-03-04\"}", "[{", ""}) {
        const PolarNightlyRecoveryMaps empty =
            PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(text, std::nullopt,
                                                                                        std::nullopt);
        EXPECT_TRUE(empty.recoveryDataPoints.empty() && empty.recoverySamples.empty()) << text;
    }
}

// ---- daily activity ----

std::optional<DailyActivity> activityOf(const QByteArray &text)
{
    // Leaves out the optional error argument, which the tests of failing files pass.
    return PolarHistoryActivityParser::parseActivityFromJsonString(text);
}

TEST(PolarActivityParser, LevelsSamplesAndDistance)
{
    // The input mixes numbers and numeric strings: "5.4321" is read as kilometres and gives 5432
    // metres, and the MET value "3" counts as 3. Samples are dropped, not failed, when the time is
    // missing or has no seconds, as in "08:03".
    const std::optional<DailyActivity> day = activityOf(R"({"date": "2024-03-05",
        "summary": {"stepCount": 5000, "calories": 2100, "inactivityAlertCount": 2, "stepsDistance": "5.4321",
                    "activityLevels": [{"level": "LIGHT", "duration": "PT1H"}, {"level": "LIGHT", "duration": "PT2H"},
                                       {"level": "CONTINUOS_MODERATE", "duration": "PT10M"},
                                       {"level": "INTERMITTENT_MODERATE", "duration": "PT5M"},
                                       {"level": "INTERMITTENT_VIGOROUS", "duration": "PT1M"},
                                       {"level": "SLEEP", "duration": "PT7H"}, {"level": "SEDENTARY"}]},
        "samples": {"mets": [{"localTime": "08:00:00.000", "value": 1}, {"localTime": "08:01:00", "value": 0.875},
                             {"localTime": "08:02:00", "value": "3"}, {"localTime": "08:03", "value": 5},
                             {"value": 7}],
                    "steps": [{"localTime": "08:00:30.900", "value": 40}, {"localTime": "08:01:00", "value": 0}]}})");
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(day->date, local(2024, 3, 5));
    EXPECT_EQ(day->steps, 5000);
    EXPECT_EQ(day->caloriesTotal, 2100);
    EXPECT_EQ(day->inactivityAlerts, 2);
    EXPECT_EQ(day->equivalentWalkingDistanceMeters, 5432);
    EXPECT_EQ(day->lowActivityTime, 7200); // the later LIGHT entry
    // Both moderate levels are added up, 600 + 300 seconds, unlike the repeated LIGHT level, where
    // one entry replaces the other. The export's spelling CONTINUOS_MODERATE is the key that is
    // matched, so it must not be corrected here.
    EXPECT_EQ(day->mediumActivityTime, 900);
    EXPECT_EQ(day->highActivityTime, 60);
    EXPECT_EQ(day->restingTime, 25200);
    // A level without a duration counts as 0 seconds and doesn't fail the file.
    EXPECT_EQ(day->sedentaryTime, 0);
    // The value is in seconds despite the field's name: 7200 + 900 + 60 = 8160. Sleep and
    // sedentary time aren't part of it.
    EXPECT_EQ(day->activeTimeMinutes, 7200 + 900 + 60);
    ASSERT_TRUE(day->averageMetMinutes.has_value());
    EXPECT_DOUBLE_EQ(*day->averageMetMinutes, 2.0); // no "dailyMetMinutes": the mean of 1 and 3
    ASSERT_EQ(day->metSamples.size(), 1u);
    // The 0.875 sample is dropped from the series as well as from the mean; with it the mean would
    // be 4.875 / 3 = 1.625.
    EXPECT_EQ(day->metSamples[0].size(), 2);
    ASSERT_EQ(day->stepSamples.size(), 1u);
    // The step sample with value 0 isn't stored, and the other one loses its fraction of a second,
    // so 08:00:30.900 has the key 08:00:30.
    ASSERT_EQ(day->stepSamples[0].size(), 1);
    EXPECT_EQ(day->stepSamples[0].firstKey(), local(2024, 3, 5, 8, 0, 30));
}

// Time spent not wearing the device or sitting isn't enough for a record, even with 24 hours of
// it. A missing date also gives no record, whatever the summary holds.
TEST(PolarActivityParser, DayWithoutActivityGivesNoRecord)
{
    EXPECT_FALSE(activityOf(R"({"date": "2024-03-05", "summary": {"activityLevels": [
        {"level": "NON_WEAR", "duration": "PT20H"}, {"level": "SEDENTARY", "duration": "PT4H"}]}})"));
    EXPECT_FALSE(activityOf(R"({"summary": {"stepCount": 5000}})")); // no date
}

class PolarActivityParserFails : public ::testing::TestWithParam<BadFileCase> {};

// A file that cannot be read gives no record and says why in the log; the import learns the text.
TEST_P(PolarActivityParserFails, FileGivesNoRecordAndIsLogged)
{
    // The capture must exist before the parser runs, or the error line would be logged before
    // anything listens.
    testing::LogCapture log;
    QString error;
    EXPECT_FALSE(PolarHistoryActivityParser::parseActivityFromJsonString(GetParam().text, &error));
    // Two prefixes tell the stages apart: "activity data" when the text isn't a JSON object,
    // "activity" when the object holds a bad value. Neither prefix is the start of the other,
    // since one goes on with a space where the other has a colon, so startsWith can't mix them up.
    const bool undecodable =
        std::string(GetParam().name) == "not_json" || std::string(GetParam().name) == "a_list";
    const QString expected = undecodable ? QStringLiteral("Error parsing activity data: ")
                                         : QStringLiteral("Error parsing activity: ");
    EXPECT_TRUE(error.startsWith(expected)) << qPrintable(error);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR polar_history_import ") + expected))
        << qPrintable(log.messages().join('\n'));
}

// A step count of 5000.0 fails although its value is whole, because it is written as a real
// number. "a:b:c" and "99:00:00" have three parts and fail the file, while the two-part "08:03" of
// the test above merely loses its sample.
INSTANTIATE_TEST_SUITE_P(
    Files, PolarActivityParserFails,
    ::testing::Values(
        BadFileCase{"not_json", R"({"date": )"}, BadFileCase{"a_list", R"([{"date": "2024-03-05"}])"},
        BadFileCase{"real_step_count", R"({"date": "2024-03-05", "summary": {"stepCount": 5000.0}})"},
        BadFileCase{"bad_date", R"({"date": "2024-13-45", "summary": {"stepCount": 5}})"},
        BadFileCase{"summary_list", R"({"date": "2024-03-05", "summary": []})"},
        BadFileCase{"bad_sample_time",
                    R"({"date": "2024-03-05", "samples": {"steps": [{"localTime": "a:b:c", "value": 3}]}})"},
        BadFileCase{
            "hour_out_of_range",
            R"({"date": "2024-03-05", "samples": {"steps": [{"localTime": "99:00:00", "value": 3}]}})"},
        BadFileCase{"huge_met_minutes",
                    R"({"date": "2024-03-05", "summary": {"stepCount": 1, "dailyMetMinutes": 1e300}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- training sessions ----

const QByteArray sessionPath =
    "/export/training-session-2024-03-05-0a1b2c3d-1234-5678-9abc-def012345678.json";
// The id is taken from the file name, without the prefix, the date and the extension, since the
// session text holds none. Exercises append their index and laps a second number, as in "_0" and
// "_0_2".
const QString sessionId = QStringLiteral("0a1b2c3d-1234-5678-9abc-def012345678");

// The base exercise that the tests below edit with replaced(). Its pieces, such as "RUNNING",
// "T11:00:00" and "samples": {}, serve as search patterns, so a change of spelling or spacing here
// would turn those edits into no-ops.
const QByteArray runExercise =
    R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000",
    "sport": "RUNNING", "distance": 10000, "calories": 600.9, "heartRate": {"avg": 150.7, "max": 170},
    "speed": {"avg": 3, "max": 4}, "samples": {}})";

// Whatever is passed as extra goes in front of "exercises" and must end with a comma, or the JSON
// breaks.
QByteArray sessionText(const QByteArray &exercises, const QByteArray &stop = "2024-03-05T11:00:00.000",
                       const QByteArray &extra = {})
{
    return R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": ")" + stop +
           R"(", "duration": "PT1H", "kiloCalories": 612.5, "averageHeartRate": "150", "deviceId": "A1B2", )" +
           extra + R"("exercises": [)" + exercises + "]}";
}

// Falls back to an empty session after a failed check, so a test that then indexes sessions[0]
// without an ASSERT on the size relies on the parse having worked.
TrainingSession sessionOf(const QByteArray &text, const std::optional<QDateTime> &start = std::nullopt,
                          const std::optional<QDateTime> &end = std::nullopt)
{
    std::optional<TrainingSession> s = PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(
        text, QString::fromUtf8(sessionPath), start, end);
    EXPECT_TRUE(s.has_value());
    return s.value_or(TrainingSession());
}

TEST(PolarTrainingParser, OneExerciseWithoutLapsIsOneLap)
{
    const TrainingSession s = sessionOf(sessionText(runExercise));
    EXPECT_EQ(s.id, sessionId);
    EXPECT_EQ(s.type, QStringLiteral("running"));
    EXPECT_EQ(s.integration, QStringLiteral("polar"));
    EXPECT_EQ(s.date, local(2024, 3, 5));
    // Fractions are cut off, not rounded: 612.5 gives 612 here, and for the exercise 600.9 gives
    // 600 and a heart rate of 150.7 gives 150.
    EXPECT_EQ(s.caloriesTotal, 612);
    EXPECT_EQ(s.hrAverage, 150);
    // Durations count microseconds, so one hour is 3600 * 1,000,000.
    EXPECT_EQ(s.duration.count(), 3'600'000'000);
    ASSERT_TRUE(s.device.has_value());
    EXPECT_EQ(s.device->serialNumber, QStringLiteral("A1B2"));
    EXPECT_FALSE(s.polarCardioLoad.has_value());
    EXPECT_FALSE(s.userRpe.has_value());
    ASSERT_EQ(s.sessions.size(), 1u);
    const TrainingSubSession &sub = s.sessions[0];
    EXPECT_EQ(sub.id, sessionId + QStringLiteral("_0"));
    EXPECT_EQ(sub.caloriesTotal, 600);
    EXPECT_EQ(sub.hrAverage, 150);
    ASSERT_EQ(sub.laps.size(), 1u);
    const Lap &lap = sub.laps[0];
    EXPECT_EQ(lap.id, sessionId + QStringLiteral("_0_0"));
    EXPECT_DOUBLE_EQ(lap.totalDistance, 10000);
    // Recalculated without speed samples: the speeds stay, the pace is 0.
    EXPECT_DOUBLE_EQ(lap.speedAvg, 3);
    EXPECT_DOUBLE_EQ(lap.paceAverage, 0);
}

TEST(PolarTrainingParser, TwoExercisesAreMultisportWithTheirOwnIds)
{
    // The bike part takes over at 10:30, where the run is cut short below, so the two exercises
    // together fill the session's hour.
    const QByteArray bike =
        replaced(replaced(replaced(runExercise, "RUNNING", "CYCLING"), "T10:00", "T10:30"),
                 "\"calories\": 600.9", "\"calories\": 1");
    const TrainingSession s = sessionOf(sessionText(replaced(runExercise, "T11:00", "T10:30") + "," + bike));
    EXPECT_EQ(s.type, QStringLiteral("multisport"));
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[1].id, sessionId + QStringLiteral("_1"));
    ASSERT_EQ(s.sessions[1].laps.size(), 1u);
    // The single lap of the second exercise ends in "_1_1", not "_1_0"; stored ids depend on this,
    // so the numbering must stay as it is.
    EXPECT_EQ(s.sessions[1].laps[0].id, sessionId + QStringLiteral("_1_1"));
    EXPECT_EQ(s.sessions[1].type, QStringLiteral("cycling"));
}

// The session stops at 11:00:00. An exercise that ends 90 seconds later is cut back to that time,
// while one that ends 45 seconds later keeps its own end.
TEST(PolarTrainingParser, LastExerciseEndsAtTheSessionsStopBeyondAMinute)
{
    EXPECT_EQ(sessionOf(sessionText(replaced(runExercise, "T11:00:00", "T11:01:30"))).sessions[0].endTime,
              local(2024, 3, 5, 11, 0));
    EXPECT_EQ(sessionOf(sessionText(replaced(runExercise, "T11:00:00", "T11:00:45"))).sessions[0].endTime,
              local(2024, 3, 5, 11, 0, 45));
}

TEST(PolarTrainingParser, RemainderLapAfterTheAutomaticLaps)
{
    // The lambda returns the laps by value. That copy is needed, because the session they belong
    // to is a temporary that is gone when the call ends.
    auto withLaps = [](const QByteArray &laps) {
        return sessionOf(sessionText(replaced(runExercise, "\"samples\": {}",
                                              "\"samples\": {}, \"autoLaps\": [" + laps + "]")))
            .sessions[0]
            .laps;
    };
    // The lap covers 3599 of the exercise's 3600 seconds. One second left over is too little for a
    // further lap, even though 10 metres are also unaccounted for.
    EXPECT_EQ(withLaps(R"({"duration": "PT59M59S", "distance": 9990})").size(), 1u);
    const std::vector<Lap> laps =
        withLaps(R"({"duration": "PT30M", "distance": 7000, "speed": {"avg": 7.5, "max": 0}},
                                              {"duration": "PT29M58S", "distance": 5000})");
    // The two laps cover 1800 + 1798 = 3598 seconds, and the 2 seconds left become a third lap.
    // Its distance would be 10000 - 12000 metres, so it is held at 0.
    ASSERT_EQ(laps.size(), 3u);
    // Pace is 60 / speed, the minutes per kilometre for a speed in km/h: 60 / 7.5 = 8. A speed of
    // 0 gives pace 0 and avoids the division.
    EXPECT_DOUBLE_EQ(laps[0].paceAverage, 8.0);
    EXPECT_DOUBLE_EQ(laps[0].paceMax, 0.0);
    EXPECT_EQ(laps[1].startTime, local(2024, 3, 5, 10, 30));
    EXPECT_EQ(laps[2].id, sessionId + QStringLiteral("_0_2"));
    EXPECT_EQ(laps[2].duration.count(), 2'000'000);
    EXPECT_DOUBLE_EQ(laps[2].totalDistance, 0.0); // the laps already cover more than the exercise
}

TEST(PolarTrainingParser, SamplesGoToTheirLapsAndTheLastLapIsRecalculated)
{
    // Samples that can't be placed, here one with the time "soon" and a null, are skipped, and so
    // are kinds of samples the parser doesn't read, whatever their shape: "rr" is a plain string.
    const QByteArray samples = R"("samples": {
        "speed": [{"dateTime": "2024-03-05T10:10:00.000", "value": 7.5}, {"dateTime": "2024-03-05T10:40:00.000", "value": 5},
                  {"dateTime": "2024-03-05T10:41:00.000", "value": 0}, {"dateTime": "soon", "value": 9}, null],
        "heartRate": [{"dateTime": "2024-03-05T10:40:00.000", "value": 140.9}, {"dateTime": "2024-03-05T10:50:00.000", "value": 161}],
        "rr": "ignored", "unknownKind": [{"dateTime": "2024-03-05T10:40:00.000", "x": 1}]})";
    const TrainingSession s = sessionOf(
        sessionText(replaced(runExercise, "\"samples\": {}",
                             samples + R"(, "autoLaps": [{"duration": "PT30M"}, {"duration": "PT30M"}])")));
    const std::vector<Lap> &laps = s.sessions[0].laps;
    ASSERT_EQ(laps.size(), 2u);
    ASSERT_EQ(laps[0].speedSamples.size(), 1u);
    EXPECT_DOUBLE_EQ(*laps[0].paceSamples.find(localMs(2024, 3, 5, 10, 10)), 8.0);
    ASSERT_EQ(laps[1].speedSamples.size(), 2u);
    EXPECT_EQ(laps[1].paceSamples.size(), 1u); // a standstill has no pace
    EXPECT_EQ(laps[1].hrAverage, 150);         // (140 + 161) / 2, fraction dropped
    EXPECT_EQ(laps[1].hrMax, 161);
    // The last lap's figures come from its samples, not from the exercise's own average of 3: (5 +
    // 0) / 2 = 2.5, with the standstill counted. The best pace comes from the one moving sample,
    // 60 / 5 = 12.
    EXPECT_DOUBLE_EQ(laps[1].speedAvg, 2.5);
    EXPECT_DOUBLE_EQ(laps[1].paceMax, 12.0);
}

TEST(PolarTrainingParser, LoadInformationAndRange)
{
    // The load may be a string and is still read as a number, while the numeric sessionRpe is kept
    // as text. A value that is absent, like the muscle load, stays empty and isn't set to 0.
    const TrainingSession s = sessionOf(sessionText(
        runExercise, "2024-03-05T11:00:00.000",
        R"("loadInformation": {"cardioLoad": "45.5", "cardioLoadInterpretation": "MEDIUM", "sessionRpe": 6}, )"));
    EXPECT_EQ(s.polarCardioLoad, 45.5);
    EXPECT_EQ(s.polarCardioLoadInterpretation, QStringLiteral("MEDIUM"));
    EXPECT_FALSE(s.polarMuscleLoadInterpretation.has_value());
    EXPECT_EQ(s.userRpe, QStringLiteral("6"));

    const QByteArray text = sessionText(runExercise);
    const QString path = QString::fromUtf8(sessionPath);
    // A range ending at the day's midnight keeps that day's sessions.
    EXPECT_TRUE(PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(text, path, local(2024, 3, 5),
                                                                               local(2024, 3, 5)));
    EXPECT_FALSE(PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(text, path, local(2024, 3, 6),
                                                                                std::nullopt));
    EXPECT_FALSE(PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(text, path, std::nullopt,
                                                                                local(2024, 3, 4)));
}

class PolarTrainingParserFails : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(PolarTrainingParserFails, FileFails)
{
    // A duration too long for 64 bits fails with std::out_of_range, the rest with PolarExportError.
    EXPECT_THROW(PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(
                     GetParam().text, QString::fromUtf8(sessionPath), std::nullopt, std::nullopt),
                 std::exception);
}

// Removes the comma along with the key, so the text stays valid JSON and the missing samples are
// what fails. It must be defined after runExercise, because globals in one source file are
// initialised in order.
const QByteArray noSamples = replaced(runExercise, ", \"samples\": {}", "");

INSTANTIATE_TEST_SUITE_P(
    Files, PolarTrainingParserFails,
    ::testing::Values(
        BadFileCase{"not_json", "{\"startTime\""},
        BadFileCase{
            "no_exercises",
            R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000", "exercises": []})"},
        BadFileCase{"exercise_without_samples", sessionText(noSamples)},
        BadFileCase{"bad_start",
                    R"({"startTime": "noon", "stopTime": "2024-03-05T11:00:00.000", "exercises": [{}]})"},
        BadFileCase{
            "real_time_zone",
            R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000", "timeZoneOffset": 1.5, "exercises": [{}]})"},
        BadFileCase{
            "numeric_device",
            R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000", "deviceId": 7, "exercises": [{}]})"},
        BadFileCase{
            "huge_calories",
            R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000", "kiloCalories": 1e300, "exercises": [{}]})"},
        BadFileCase{"samples_not_list",
                    sessionText(replaced(runExercise, "\"samples\": {}", "\"samples\": {\"speed\": 3}"))},
        BadFileCase{
            "endless_lap",
            sessionText(replaced(runExercise, "\"samples\": {}",
                                 "\"samples\": {}, \"autoLaps\": [{\"duration\": \"PT99999999999H\"}]"))}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- sleep ----

// A night of 2024-03-04 from 23:30 to 07:00 the next morning.
QByteArray nightText(const QByteArray &evaluationExtra = {}, const QByteArray &hypnogramExtra = {},
                     const QByteArray &changes = R"([{"offsetFromStart": "PT0S", "state": "NONREM2"}])")
{
    // Both extras are inserted in front of another key, so a non-empty one must end with a comma.
    // The efficiency is a string on purpose of the format mix: numbers and numeric strings are
    // both accepted.
    return R"({"night": "2024-03-04", "evaluation": {"sleepType": "SLEEP_TYPE_PRIMARY", "sleepSpan": "PT7H30M", )" +
           evaluationExtra +
           R"("analysis": {"efficiencyPercent": "90", "continuityIndex": 3.5, "continuityClass": 3}},
           "sleepResult": {"hypnogram": {"sleepStart": "2024-03-04T23:30:00.000", "sleepEnd": "2024-03-05T07:00:00.000", )" +
           hypnogramExtra + R"("sleepStateChanges": )" + changes +
           R"(}, "sleepCycles": {"cycles": {"sleepCycleModels": [{}, {}, {}]}}}})";
}

// Rem, deep and light sleep add up to 6.5 hours, or 23400 seconds, and 10 minutes awake come on
// top.
const QByteArray sixHours =
    R"("phaseDurations": {"rem": "PT1H30M", "deep": "PT1H", "light": "PT4H", "wake": "PT10M"}, )";

Sleep sleepOf(const QByteArray &night, const std::optional<Value> &score = std::nullopt,
              const PolarSleepInputs &inputs = {})
{
    std::optional<Sleep> sleep =
        PolarHistorySleepDataParser::parseSleepEntryWithScoreAndHr(json(night), score, inputs);
    EXPECT_TRUE(sleep.has_value());
    return sleep.value_or(Sleep());
}

// A sleep without integration data is read as an empty map, so the comparison in the test fails
// instead of the access to an empty optional.
double extra(const Sleep &sleep, const char *key)
{
    return sleep.integrationData.value_or(ValueMap()).value(QString::fromUtf8(key)).toDouble();
}

TEST(PolarSleepParser, EstimatedScoresWithoutAScoreEntry)
{
    const Sleep sleep = sleepOf(nightText(sixHours, R"("sleepGoal": "PT7H", "rating": "SLEPT_SOMEHOW", )"));
    EXPECT_EQ(sleep.id, QStringLiteral("polar_2024-03-04"));
    EXPECT_EQ(sleep.date, local(2024, 3, 4));
    EXPECT_FALSE(sleep.breathingAvg.has_value()); // the export gives no breathing rate
    EXPECT_EQ(sleep.deepSleepDuration, 3600);
    EXPECT_EQ(sleep.remDuration, 5400);
    // Deep sleep is 3600 / 23400 = 15.4 % and rem 5400 / 23400 = 23.1 % of the time asleep. Their
    // scores may pass 100, whereas the duration score stops there: 7.5 hours against a goal of 7
    // would otherwise give 107.
    EXPECT_NEAR(extra(sleep, "deep_score"), 107.6923, 1e-3);
    EXPECT_NEAR(extra(sleep, "rem_score"), 115.3846, 1e-3);
    EXPECT_NEAR(extra(sleep, "group_regeneration_score"), 18.4615, 1e-3);
    EXPECT_DOUBLE_EQ(extra(sleep, "group_duration_score"), 100.0); // the span exceeds the goal
    // Follows the continuity index, 3.5 * 20 = 70; the continuity class of 3 on the same scale
    // would give 60.
    EXPECT_DOUBLE_EQ(extra(sleep, "group_solidity_score"), 70.0);
    EXPECT_DOUBLE_EQ(extra(sleep, "group_efficiency_score"), 90.0);
    EXPECT_EQ(sleep.sleepScore, 70); // (100 + 70 + 90 + 18.46) / 4
    // A rating the parser doesn't know becomes 0 and doesn't fail the night.
    EXPECT_EQ(extra(sleep, "sleep_rating"), 0);
    EXPECT_EQ(extra(sleep, "sleep_cycles"), 3);
    EXPECT_EQ(sleep.integrationData->value(QStringLiteral("has_score_data")), Value(false));
    EXPECT_EQ(sleep.weekday, QStringLiteral("Monday"));
    EXPECT_EQ(sleep.startTimeFromMidnightMinutes, 23 * 60 + 30);
    EXPECT_EQ(sleep.hrAvg, 0);
    EXPECT_EQ(sleep.hrMin, 0);
    EXPECT_TRUE(sleep.hrSamples.isEmpty());
}

TEST(PolarSleepParser, ScoreEntryGivesTheScores)
{
    const Value score = json(
        R"({"night": "2024-03-04", "sleepScoreResult": {"sleepScore": 81.5, "n3Score": 60, "efficiencyScore": 77}})");
    const Sleep sleep = sleepOf(nightText(sixHours, R"("rating": "SLEPT_QUITE_WELL", )"), score);
    // The score is rounded, 81.5 to 82, unlike the calories of a training session, which are cut
    // off.
    EXPECT_EQ(sleep.sleepScore, 82);
    EXPECT_DOUBLE_EQ(extra(sleep, "deep_score"), 60.0);
    EXPECT_DOUBLE_EQ(extra(sleep, "group_efficiency_score"), 77.0);
    EXPECT_EQ(extra(sleep, "sleep_rating"), 4);
    EXPECT_EQ(sleep.integrationData->value(QStringLiteral("has_score_data")), Value(true));
    // A score entry may be incomplete. Without its own efficiency score, the 90 percent from the
    // night's analysis is used, as if there were no entry.
    const Value withoutEfficiency = json(R"({"sleepScoreResult": {"sleepScore": 50}})");
    EXPECT_DOUBLE_EQ(extra(sleepOf(nightText(sixHours), withoutEfficiency), "group_efficiency_score"), 90.0);
}

TEST(PolarSleepParser, HypnogramIsFilledEvery30Seconds)
{
    const Sleep sleep = sleepOf(nightText({}, {}, R"([{"offsetFromStart": "PT0S", "state": "NONREM3"},
                                                     {"offsetFromStart": "PT1M35S", "state": "REM"}])"));
    const qint64 start = localMs(2024, 3, 4, 23, 30);
    // The first state is repeated at 0, 30, 60 and 90 seconds, and the change at 95 seconds adds
    // the fifth point, off the 30-second grid.
    ASSERT_EQ(sleep.hypnogram.size(), 5u);
    EXPECT_EQ(sleep.hypnogram.msecsAt(3), start + 90'000);
    EXPECT_EQ(*sleep.hypnogram.find(start + 60'000), SleepPhase::deep);
    EXPECT_EQ(*sleep.hypnogram.find(start + 95'000), SleepPhase::rem);
    // Without "phaseDurations" the times come from the hypnogram: deep sleep lasts up to the next
    // change, 95 seconds, and the last state counts as one step of 30 seconds, not up to the end
    // of the sleep.
    EXPECT_EQ(sleep.deepSleepDuration, 95);
    EXPECT_EQ(sleep.remDuration, 30);
}

TEST(PolarSleepParser, HeartRateAcrossMidnightAndHrvOfTheNight)
{
    PolarSleepInputs inputs;
    // The point 30 seconds before the sleep starts is still taken, while the one at exactly 07:00,
    // the end, is not. So 60, 50 and 70 remain, with a mean of 60; the 99 would show up as the
    // maximum.
    inputs.hrPoints = std::make_shared<PolarHrPoints>(PolarHrPoints{{localMs(2024, 3, 4, 23, 29, 30), 60},
                                                                    {localMs(2024, 3, 4, 23, 45), 50},
                                                                    {localMs(2024, 3, 5, 0, 30), 70},
                                                                    {localMs(2024, 3, 5, 7, 0), 99}});
    auto recovery = std::make_shared<PolarNightlyRecoveryMaps>();
    // The rmssd is left empty on purpose of the case below, where the average has to come from the
    // samples: (20 + 30.4) / 2 = 25.2, given as 25.
    recovery->recoveryDataPoints[QDate(2024, 3, 4)] = {local(2024, 3, 4), std::nullopt};
    // Every sample lies outside the sleep: those of the next day are taken.
    recovery->recoverySamples[QDate(2024, 3, 4)].hrvSamples =
        SampleSeries<double>{{localMs(2024, 3, 4, 12, 0), 20.0}, {localMs(2024, 3, 5, 12, 0), 30.4}};
    inputs.recovery = recovery;
    const Sleep sleep = sleepOf(nightText(sixHours), std::nullopt, inputs);
    EXPECT_EQ(sleep.hrAvg, 60);
    EXPECT_EQ(sleep.hrMax, 70);
    EXPECT_EQ(sleep.hrMin, 50);
    EXPECT_EQ(sleep.hrSamples.size(), 3u);
    EXPECT_EQ(sleep.hrvAvg, 25); // no rmssd: the mean of the night's samples
    EXPECT_EQ(sleep.hrvMin, 20);
    EXPECT_EQ(sleep.hrvMax, 30);
    ASSERT_EQ(sleep.hrvSamples.size(), 1u);
    EXPECT_EQ(sleep.hrvSamples.msecsAt(0), localMs(2024, 3, 5, 12, 0));
}

TEST(PolarSleepParser, NightsAreKeptByDay)
{
    // The number and the object without a night are skipped, so foreign elements in the list don't
    // fail the file.
    const QByteArray file = "[" + nightText(sixHours) + ", 7, {\"no night\": 1}]";
    PolarSleepInputs inputs;
    inputs.end = local(2024, 3, 4);
    EXPECT_EQ(
        PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(file, inputs).size(), 1u);
    // The night ends on the morning of 5 March but belongs to 4 March, so a range that starts on
    // the 5th leaves it out. The end limit is cleared first, so that the start alone decides.
    inputs.start = local(2024, 3, 5);
    inputs.end.reset();
    EXPECT_TRUE(
        PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(file, inputs).empty());
}

// Both points lie within the night and are still counted as remaining, so building a sleep doesn't
// take them out of the shared points. Without points the line isn't logged at all.
TEST(PolarSleepParser, AFileWithHeartRatePointsSaysHowManyRemain)
{
    const QByteArray file = "[" + nightText(sixHours) + "]";
    const QString line = QStringLiteral("Processed all sleep entries. Remaining HR data points: ");
    {
        // The block ends this capture before the second one starts, so the line logged here can't
        // reach the check for its absence.
        testing::LogCapture log;
        PolarSleepInputs inputs;
        inputs.hrPoints = std::make_shared<PolarHrPoints>(
            PolarHrPoints{{localMs(2024, 3, 4, 23, 45), 50}, {localMs(2024, 3, 5, 0, 30), 70}});
        EXPECT_EQ(
            PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(file, inputs).size(),
            1u);
        EXPECT_TRUE(log.contains(line + QStringLiteral("2")));
    }
    testing::LogCapture log;
    EXPECT_EQ(PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(file, {}).size(),
              1u);
    EXPECT_FALSE(log.contains(line));
}

class PolarSleepParserFails : public ::testing::TestWithParam<BadFileCase> {};

// A night that is recognised but holds a bad value fails the whole file, in contrast to elements
// that aren't nights, which are skipped.
TEST_P(PolarSleepParserFails, WholeFileFails)
{
    EXPECT_THROW(
        PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(GetParam().text, {}),
        PolarExportError);
}

// The phase durations must be complete once given: without "wake" the file fails, while leaving
// out the whole block is allowed. In the last case a gap of 999999 hours, filled every 30 seconds,
// would need about 120 million points, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, PolarSleepParserFails,
    ::testing::Values(
        BadFileCase{"not_json", "[{"}, BadFileCase{"an_object", "{}"},
        BadFileCase{"phases_without_wake",
                    ("[" +
                     nightText(R"("phaseDurations": {"rem": "PT1H", "deep": "PT1H", "light": "PT1H"}, )") +
                     "]")},
        BadFileCase{"no_evaluation", R"([{"night": "2024-03-04"}])"},
        BadFileCase{"bad_start", ("[" + replaced(nightText(), "2024-03-04T23:30:00.000", "late") + "]")},
        BadFileCase{"numeric_device", ("[" + nightText({}, R"("deviceId": 12, )") + "]")},
        BadFileCase{
            "endless_gap",
            ("[" +
             nightText(
                 {}, {},
                 R"([{"offsetFromStart": "PT0S", "state": "WAKE"}, {"offsetFromStart": "PT999999H", "state": "REM"}])") +
             "]")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz::polar_parsers_test
