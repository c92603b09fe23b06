/*
 * Feeds small hand-written Garmin inputs, JSON text and FIT bytes, to the history parsers and pins
 * what comes out: field values, defaults, dropped entries and log lines. JSON tests write their
 * text into a temporary directory through a shared fixture and hand the parser the path, while FIT
 * tests mostly build messages or raw records in memory and hand over the bytes. Later tests cover
 * the text form of heart-rate pairs, the walk that tells whether a FIT file may hold sleep levels,
 * and the merging of a JSON day or night with its FIT counterpart. The tests share no mutable
 * state, so they can run in any order.
 */
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_data_merger.h"
#include "integrations/garmin/history_file_parsing/garmin_export_json.h"
#include "integrations/garmin/history_file_parsing/garmin_sleep_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_uds_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_zone_parser.h"
#include "packages/fit_codec/wellness_files.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace zavoriz {
namespace {

// GoogleTest builds a new fixture object for each test, so each test starts with an empty
// directory and the same file name can be used again in another test or parameter.
class GarminParsersTest : public ::testing::Test {
protected:
    // Writes the bytes as they are and returns the full path, ready to pass to a parser. Calling
    // it twice with one name in a test replaces the first content, because opening with WriteOnly
    // truncates.
    QString file(const char *name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The QFile goes out of scope on return, which flushes and closes it, so the content is on
        // disk before the caller's parser opens the path.
        return path;
    }
    // Owns the files: the directory is deleted together with the fixture, so a path from file()
    // must not outlive its test.
    QTemporaryDir m_dir;
};

TEST_F(GarminParsersTest, UdsDayWithOnlyItsDateTakesTheDefaults)
{
    // Of the three entries, the number 7 and the object without a calendarDate give no record and
    // do not fail the file; the dated one alone is kept.
    const auto records =
        parseGarminUdsJsonData(file("UDSFile_1.json", R"([{"calendarDate": "2024-03-05"}, 7, {"x": 1}])"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    const Value &r = (*records)[0];
    EXPECT_EQ(r["summaryId"].toQString(), QStringLiteral("garmin_uds_2024-03-05"));
    EXPECT_EQ(r["activityType"].toQString(), QStringLiteral("DAILY_UDS"));
    EXPECT_EQ(r["durationInSeconds"], Value(86400));
    // The default goal is already in seconds: 9000 is 150 minutes times 60.
    EXPECT_EQ(r["intensityDurationGoalInSeconds"], Value(9000));
    EXPECT_EQ(r["floorsClimbedGoal"], Value(10));
    // A day without samples holds the text of an empty object, not an empty list. The daily merge
    // depends on this placeholder, since it lets the FIT samples take its place.
    EXPECT_EQ(r["timeOffsetHeartRateSamples"].toQString(), QStringLiteral("{}"));
    EXPECT_EQ(r["stressQualifier"].toQString(), QStringLiteral("uds_parsed"));
    EXPECT_EQ(r["steps"], Value(0));
    EXPECT_EQ(r["distanceInMeters"], Value(0.0));
    // The map keeps insertion order: sorted by name, activityType would come before summaryId.
    EXPECT_EQ(r.asMap().keys().front(), QStringLiteral("summaryId"));
    // Pins the whole field count, so a field added to or lost from the record fails here even when
    // no line above names it.
    EXPECT_EQ(r.size(), 30u);
}

// A JSON file past the bound fails alone, before its bytes are read; one at the bound is read.
TEST_F(GarminParsersTest, JsonFileLargerThanTheBoundFailsBeforeItIsRead)
{
    // One bracket, 1000 spaces and the two characters "1]" make 1003 bytes. The spaces are plain
    // JSON whitespace, so the list still has a single element, and bounds of 1003 and 1002 sit on
    // either side of the limit.
    const QString small = file("small.json", QByteArray("[") + QByteArray(1000, ' ') + "1]");
    EXPECT_EQ(garmin_export::readJsonList(small, 1003).size(), 1u);
    try {
        garmin_export::readJsonList(small, 1002);
        ADD_FAILURE() << "a file past the bound was read";
    } catch (const garmin_export::ExportValueError &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("is larger than")), -1) << e.what();
    }

    // A sleep file of 257 MiB (sparse: it takes no disk) gives a clear error and no night.
    const QString huge = file("2024_sleepData.json", "[");
    // The bound plus 1 MiB is 257 MiB. The content would not parse as JSON either, so the message
    // checked below proves that the size was tested first.
    ASSERT_TRUE(QFile::resize(huge, garmin_export::kMaxJsonFileBytes + (qint64(1) << 20)));
    try {
        garmin_export::readJsonList(huge);
        ADD_FAILURE() << "a file past the bound was read";
    } catch (const garmin_export::ExportValueError &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("is larger than 256 MiB")), -1)
            << e.what();
    }
    // The reader throws, but the sleep parser turns the error into an empty result, so its callers
    // need no catch for an oversized file.
    EXPECT_FALSE(parseGarminSleepData(huge));
}

TEST_F(GarminParsersTest, UdsValuesAreTruncatedAndAWrongTypeDropsOnlyItsDay)
{
    // The first day carries fractions and two stress aggregates, the second has text where a
    // number belongs, and the third has a zero minimum heart rate and no TOTAL aggregate.
    const auto records = parseGarminUdsJsonData(file("UDSFile_2.json", R"([
        {"calendarDate": "2024-03-05", "minHeartRate": 100, "maxHeartRate": 151, "floorsAscendedInMeters": 12.9,
         "userIntensityMinutesGoal": 0, "totalSteps": 8000.7, "moderateIntensityMinutes": 3,
         "allDayStress": {"aggregatorList": [{"type": "AWAKE", "averageStressLevel": 50},
                                             {"type": "TOTAL", "averageStressLevel": 31, "restDuration": 600}]}},
        {"calendarDate": "2024-03-06", "totalSteps": "many"},
        {"calendarDate": "2024-03-07", "minHeartRate": 0, "maxHeartRate": 160,
         "allDayStress": {"aggregatorList": [{"type": "ASLEEP", "averageStressLevel": 20}]}}
    ])"));
    ASSERT_TRUE(records);
    // The day with "many" steps is gone, so index 1 below is 7 March, not 6 March.
    ASSERT_EQ(records->size(), 2u);
    const Value &day = (*records)[0];
    // The mean of 100 and 151 is 125.5 and comes out as 126, so the average is rounded, whereas
    // 12.9 floors and 8000.7 steps below lose their fraction.
    EXPECT_EQ(day["averageHeartRateInBeatsPerMinute"], Value(126));
    EXPECT_EQ(day["floorsClimbed"], Value(12));
    // A goal of 0 that is present in the file stays 0; the default of 9000 is for a missing goal.
    EXPECT_EQ(day["intensityDurationGoalInSeconds"], Value(0));
    EXPECT_EQ(day["steps"], Value(8000));
    EXPECT_EQ(day["moderateIntensityDurationInSeconds"], Value(180));
    // The TOTAL entry counts even though AWAKE comes first with 50.
    EXPECT_EQ(day["averageStressLevel"], Value(31));
    EXPECT_EQ(day["restStressDurationInSeconds"], Value(600));
    // A minimum of 0 means there is no average: the plain mean with 160 would have been 80.
    EXPECT_EQ((*records)[1]["averageHeartRateInBeatsPerMinute"], Value(0));
    // The ASLEEP level of 20 is not used in place of a missing TOTAL.
    EXPECT_EQ((*records)[1]["averageStressLevel"], Value(0));

    // An empty list, a text cut off in the middle and an object at the top level all give no
    // result, as opposed to an empty list of records.
    EXPECT_FALSE(parseGarminUdsJsonData(file("UDSFile_3.json", "[]")));
    EXPECT_FALSE(parseGarminUdsJsonData(file("UDSFile_4.json", R"([{"calendarDate": )")));
    EXPECT_FALSE(parseGarminUdsJsonData(file("UDSFile_5.json", R"({"calendarDate": "2024-01-01"})")));
}

// An export file a parser cannot read gives nothing and is logged with its path.
struct UnreadableFileCase {
    const char *name;
    const char *file; // nullptr: the file is not there
    QByteArray content;
    // The parsers return different optional types, so each case wraps its own in a lambda that
    // reduces the result to whether there is a value.
    std::function<bool(const QString &)> parses;
    const char *logged; // followed by the file's path
};

class GarminUnreadableFile : public GarminParsersTest,
                             public ::testing::WithParamInterface<UnreadableFileCase> {};

TEST_P(GarminUnreadableFile, GivesNothingAndLogsThePath)
{
    const UnreadableFileCase &c = GetParam();
    // For a null file name nothing is written, so the path points into the existing directory at a
    // file that was never created.
    const QString path = c.file ? file(c.file, c.content) : m_dir.filePath(QStringLiteral("missing.fit"));
    // Must be in place before the parser runs, or the line it logs would not be captured.
    testing::LogCapture log;
    EXPECT_FALSE(c.parses(path));
    // Prefix and path are matched as one string, so a message that names the failure but leaves
    // out the path does not pass.
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged) + path))
        << log.messages().join('\n').toStdString();
}

// Covers JSON that is cut off, JSON of the wrong shape and FIT files that do not exist. The last
// argument names each test after its case; GoogleTest needs these names to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(
    Files, GarminUnreadableFile,
    ::testing::Values(
        UnreadableFileCase{"uds_not_json", "UDSFile_x.json", R"([{"calendarDate": )",
                           [](const QString &p) { return parseGarminUdsJsonData(p).has_value(); },
                           "Failed to parse UDS JSON file: "},
        UnreadableFileCase{"sleep_not_a_list", "x_sleepData.json", R"({"calendarDate": "2024-01-01"})",
                           [](const QString &p) { return parseGarminSleepData(p).has_value(); },
                           "Failed to parse sleep data from "},
        UnreadableFileCase{"heart_rate_zone_not_an_object", "x_heartRateZones.json", "[3]",
                           [](const QString &p) { return parseGarminHeartRateZones(p).has_value(); },
                           "Failed to parse heart rate zones from "},
        UnreadableFileCase{"power_zone_not_an_object", "x_powerZones.json", "[3]",
                           [](const QString &p) { return parseGarminPowerZones(p).has_value(); },
                           "Failed to parse power zones from "},
        UnreadableFileCase{"sleep_fit_missing",
                           nullptr,
                           {},
                           [](const QString &p) { return parseSleepDataFromFit(p).has_value(); },
                           "Failed to parse sleep FIT file: "},
        UnreadableFileCase{"daily_activity_fit_missing",
                           nullptr,
                           {},
                           [](const QString &p) { return parseDailyActivityFromFit(p).has_value(); },
                           "Failed to parse daily activity FIT file: "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GarminParsersTest, AnUnreadableWellnessStartKeepsTheDayWithStartZeroAndIsLogged)
{
    testing::LogCapture log;
    // "noon" is no timestamp. Unlike a step count of the wrong type, which drops its day, this
    // costs the day just its start, which becomes 0.
    const auto records = parseGarminUdsJsonData(
        file("UDSFile_6.json", R"([{"calendarDate": "2024-03-05", "wellnessStartTimeLocal": "noon"}])"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0]["startTimeInSeconds"], Value(0));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to parse wellnessStartTimeLocal: noon")));
}

TEST_F(GarminParsersTest, HeartRateZonesRunFromFloorToTheNextFloorBelow)
{
    // The second entry has valid but very different floors, so the bounds below also prove that
    // the first entry is the one used.
    const auto zones = parseGarminHeartRateZones(file("a_heartRateZones.json", R"([
        {"zone1Floor": 100, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160, "zone5Floor": 175, "maxHeartRateUsed": 190},
        {"zone1Floor": 1, "zone2Floor": 2, "zone3Floor": 3, "zone4Floor": 4, "zone5Floor": 5, "maxHeartRateUsed": 6}])"));
    ASSERT_TRUE(zones);
    EXPECT_EQ(zones->maxHeartRateUsed, 190);
    // Each zone ends one beat below the next floor, so zone 1 runs from 100 to 120 - 1 = 119. Zone
    // 5 has no next floor and ends at maxHeartRateUsed, 190.
    const std::vector<std::pair<qint64, qint64>> bounds = {
        {100, 119}, {120, 139}, {140, 159}, {160, 174}, {175, 190}};
    ASSERT_EQ(zones->zones.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(zones->zones[i].name, QStringLiteral("Zone %1").arg(i + 1));
        EXPECT_EQ(zones->zones[i].lowerBound, bounds[i].first);
        EXPECT_EQ(zones->zones[i].upperBound, bounds[i].second);
        EXPECT_EQ(zones->zones[i].color, 0xFFF44336u);
    }
    // A missing floor or a fractional one such as 100.5 makes the whole result empty; no partial
    // list of zones comes back. This is stricter than the power zones, which take fractional
    // numbers.
    EXPECT_FALSE(parseGarminHeartRateZones(file("b_heartRateZones.json", R"([{"zone1Floor": 100}])")));
    EXPECT_FALSE(parseGarminHeartRateZones(file(
        "c_heartRateZones.json",
        R"([{"zone1Floor": 100.5, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160, "zone5Floor": 175, "maxHeartRateUsed": 190}])")));
}

// Builds one entry of a power zone file. The FTP and the seventh floor are pasted in as raw text,
// so a caller decides whether the JSON holds 300 or 300.0. The fixed floors mix both spellings on
// purpose of the same check: integers and reals must both be read.
QByteArray powerEntry(const char *sport, const char *ftp, const char *zone7 = "400")
{
    return QStringLiteral(
               R"({"sport": "%1", "functionalThresholdPower": %2, "zone1Floor": 0, "zone2Floor": 138.0,
        "zone3Floor": 188, "zone4Floor": 225.0, "zone5Floor": 263.0, "zone6Floor": 300.0, "zone7Floor": %3})")
        .arg(QLatin1String(sport), QLatin1String(ftp), QLatin1String(zone7))
        .toUtf8();
}

TEST_F(GarminParsersTest, PowerZonesTakeTheCyclingFtpAndAnyNumber)
{
    // Running comes first in the file, yet the FTP must be the cycling one. The sports keep the
    // file's order and their names become lower case.
    const auto zones =
        parseGarminPowerZones(file("a_powerZones.json", "[" + powerEntry("RUNNING", "300.0") + "," +
                                                            powerEntry("CYCLING", "250.0") + "]"));
    ASSERT_TRUE(zones);
    EXPECT_EQ(zones->ftp, 250);
    ASSERT_EQ(zones->zonesBySport.size(), 2u);
    EXPECT_EQ(zones->zonesBySport[0].first, QStringLiteral("running"));
    EXPECT_EQ(zones->zonesBySport[1].first, QStringLiteral("cycling"));
    const std::vector<PowerZone> &cycling = zones->zonesBySport[1].second;
    ASSERT_EQ(cycling.size(), 7u);
    EXPECT_EQ(cycling[0].name, QStringLiteral("Z1 Active Recovery"));
    EXPECT_DOUBLE_EQ(cycling[1].lowerBound, 138.0);
    // As with heart rate, a zone ends 1 below the next floor: 188 - 1 = 187.
    EXPECT_DOUBLE_EQ(cycling[1].upperBound, 187.0);
    // The last zone never ends below its floor.
    EXPECT_DOUBLE_EQ(cycling[6].lowerBound, 400.0);
    // The top zone normally ends at 1.5 times the FTP. For cycling that is 375, below the floor of
    // 400, so the floor is used; for running it is 450, which stands.
    EXPECT_DOUBLE_EQ(cycling[6].upperBound, 400.0);
    EXPECT_DOUBLE_EQ(zones->zonesBySport[0].second[6].upperBound, 450.0);

    // The same two entries in the other order give the same FTP, so the choice follows the sport
    // and not the position.
    EXPECT_EQ(parseGarminPowerZones(file("b_powerZones.json", "[" + powerEntry("CYCLING", "250.0") + "," +
                                                                  powerEntry("RUNNING", "300.0") + "]"))
                  ->ftp,
              250);
    // Without a cycling entry the FTP comes from the first one here, 300 for running and not 200
    // for swimming.
    EXPECT_EQ(parseGarminPowerZones(file("c_powerZones.json", "[" + powerEntry("RUNNING", "300") + "," +
                                                                  powerEntry("SWIMMING", "200.0") + "]"))
                  ->ftp,
              300);
    // The FTP is cut to a whole number, not rounded: 249.9 gives 249.
    EXPECT_EQ(
        parseGarminPowerZones(file("d_powerZones.json", "[" + powerEntry("CYCLING", "249.9") + "]"))->ftp,
        249);
    // An entry without floors and one whose sport is a number are both skipped; with no entry left
    // there is no result at all.
    EXPECT_FALSE(parseGarminPowerZones(
        file("e_powerZones.json", R"([{"sport": "CYCLING", "functionalThresholdPower": 250.0}])")));
    EXPECT_FALSE(parseGarminPowerZones(
        file("f_powerZones.json", R"([{"sport": 3, "functionalThresholdPower": 250.0}])")));
}

// The log lines print an entry and an FTP as the values themselves: a real keeps its ".0", an
// entry reads as its keys and values.
struct PowerZoneLogCase {
    const char *name;
    const char *entries;
    const char *logged;
};

class PowerZoneLogTest : public GarminParsersTest, public ::testing::WithParamInterface<PowerZoneLogCase> {};

TEST_P(PowerZoneLogTest, NamesTheEntryAndItsFtpAsWritten)
{
    testing::LogCapture log;
    // The result is ignored on purpose: two of the cases parse to nothing, and the log line is
    // what matters here.
    parseGarminPowerZones(file("x_powerZones.json", GetParam().entries));
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged)))
        << log.messages().join('\n').toStdString();
}

// The three cases are an entry that is used, one skipped for its missing FTP and one skipped for
// its missing floors. The second prints the whole entry, its keys in file order; the others name
// the sport.
INSTANTIATE_TEST_SUITE_P(
    Garmin, PowerZoneLogTest,
    ::testing::Values(
        PowerZoneLogCase{"whole_ftp",
                         R"([{"sport": "CYCLING", "functionalThresholdPower": 250.0, "zone1Floor": 0.0,
                         "zone2Floor": 138.0, "zone3Floor": 188.0, "zone4Floor": 225.0, "zone5Floor": 263.0,
                         "zone6Floor": 300.0, "zone7Floor": 375.0}])",
                         "Parsed power zones for CYCLING (FTP: 250.0): 7 zones"},
        PowerZoneLogCase{"no_ftp", R"([{"sport": "CYCLING", "zone1Floor": 1.5}])",
                         "Skipping entry missing sport or FTP: {sport: CYCLING, zone1Floor: 1.5}"},
        PowerZoneLogCase{"no_floors", R"([{"sport": "RUNNING", "functionalThresholdPower": 300.0}])",
                         "Skipping entry missing zone floors for sport: RUNNING"}),
    [](const auto &info) { return std::string(info.param.name); });

struct QualifierCase {
    // Pasted into the JSON without quotes, so it arrives as a number, whole or fractional.
    const char *score;
    const char *qualifier;
};

class SleepScoreQualifierTest : public GarminParsersTest,
                                public ::testing::WithParamInterface<QualifierCase> {};

TEST_P(SleepScoreQualifierTest, JsonPartScores)
{
    // The night has an overall score and a single part score, remScore, which is the value under
    // test. The other parts are left out so that their fallback can be checked too.
    const QByteArray night =
        QStringLiteral(R"([{"calendarDate": "2024-03-05", "sleepStartTimestampGMT": "2024-03-04T22:00:00.0",
        "sleepEndTimestampGMT": "2024-03-05T06:00:00.0", "deepSleepSeconds": 3600,
        "sleepScores": {"overallScore": 71, "remScore": %1}}])")
            .arg(QLatin1String(GetParam().score))
            .toUtf8();
    const auto records = parseGarminSleepData(file("x_sleepData.json", night));
    ASSERT_TRUE(records);
    const Value &r = (*records)[0];
    EXPECT_EQ(r["sleepScores"]["remPercentage"]["qualifierKey"].toQString(),
              QLatin1String(GetParam().qualifier));
    // No deep score was given, so the part is still present but its qualifier is UNKNOWN. The 3600
    // seconds of deep sleep do not stand in for a score.
    EXPECT_EQ(r["sleepScores"]["deepPercentage"]["qualifierKey"].toQString(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(r["overallSleepScore"]["value"], Value(71));
    // The overall score keeps its value of 71 but gets no qualifier derived from it.
    EXPECT_EQ(r["overallSleepScore"]["qualifierKey"].toQString(), QStringLiteral("UNKNOWN"));
    // From 22:00 to 06:00 is 8 hours, or 28800 seconds, across midnight.
    EXPECT_EQ(r["durationInSeconds"], Value(8 * 3600));
    EXPECT_EQ(r["startTimeInSeconds"], Value(qint64(1709589600))); // read as UTC
    EXPECT_EQ(r["validation"].toQString(), QStringLiteral("AUTO"));
}

// The pairs sit on both sides of two thresholds: 80 starts EXCELLENT and 40 starts FAIR. The
// fractional 85.5 is not rounded into EXCELLENT but counts as UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Scores, SleepScoreQualifierTest,
                         ::testing::Values(QualifierCase{"79", "GOOD"}, QualifierCase{"80", "EXCELLENT"},
                                           QualifierCase{"40", "FAIR"}, QualifierCase{"39", "POOR"},
                                           QualifierCase{"85.5", "UNKNOWN"}));

TEST_F(GarminParsersTest, SleepNightWithoutEndOrOverallScore)
{
    // A start without an end is kept with a duration of 0. A night with no start, or with one that
    // cannot be read, is dropped, so one record of three remains.
    const auto records = parseGarminSleepData(file("y_sleepData.json", R"([
        {"calendarDate": "2024-03-05", "sleepStartTimestampGMT": "2024-03-04T22:00:00", "sleepScores": {"remScore": 80}},
        {"calendarDate": "2024-03-06"},
        {"calendarDate": "2024-03-07", "sleepStartTimestampGMT": "yesterday"}])"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0]["durationInSeconds"], Value(0));
    EXPECT_FALSE((*records)[0].contains(QStringLiteral("overallSleepScore")));
    // The remScore of 80 is not enough: without an overallScore neither score field is written.
    EXPECT_FALSE((*records)[0].contains(QStringLiteral("sleepScores")));
}

TEST_F(GarminParsersTest, FitSleepLevelsAreKeyedBySecondsInNumericOrder)
{
    using namespace wellness;
    // A local time late in the evening: the night gets the date on which it starts, 1 May,
    // although most nights that begin at 23:10 end on the next day.
    const int64_t start = localMs(2024, 5, 1, 23, 10);
    const Bytes bytes =
        encode({sleepLevel(start, 2), sleepLevel(start + 5000, 3), sleepLevel(start + 30000, 4),
                sleepLevel(start + 120000, 1), sleepLevel(start + 180000, 1)});
    // The encoder returns unsigned bytes and the parser takes a QByteArray; this constructor
    // copies them, so the array does not depend on the vector.
    const auto night = parseSleepDataFromFitBytes(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    ASSERT_TRUE(night);
    EXPECT_EQ((*night)["calendarDate"].toQString(), QStringLiteral("2024-05-01"));
    EXPECT_EQ((*night)["validation"].toQString(), QStringLiteral("FIT"));
    EXPECT_TRUE((*night)["timeOffsetSleepRespiration"].isNull());
    EXPECT_TRUE((*night)["heartRateSamples"].isNull());
    const std::vector<QString> keys = (*night)["sleepLevelsMap"].asMap().keys();
    // Guards the indexing below. It asks for at least four keys because the last two levels are
    // equal, and the test leaves open whether the repeated one gets a key of its own.
    ASSERT_GE(keys.size(), 4u);
    // Sorted as text, the keys would read 0, 120, 30, 5. The expected order is that of the
    // numbers, which are the seconds since the first level.
    EXPECT_EQ(keys[0], QStringLiteral("0"));
    EXPECT_EQ(keys[1], QStringLiteral("5"));
    EXPECT_EQ(keys[2], QStringLiteral("30"));
    EXPECT_EQ(keys[3], QStringLiteral("120"));
    EXPECT_EQ((*night)["startTimeInSeconds"], Value(qint64(start / 1000)));
}

TEST_F(GarminParsersTest, MonitoringHeartRateBecomesOffsetPairsFromMidnight)
{
    using namespace wellness;
    const int64_t midnight = localMs(2024, 3, 5, 0, 0);
    // The messages are deliberately out of time order. Field 27 holds the heart rate that ends up
    // in the pairs, so 600000 ms after midnight with 70 becomes [600,70].
    const Bytes bytes = encode({monitoring(midnight + 600000, {{5, 6}, {3, 100}, {27, 70}}),
                                monitoring(midnight, {{5, 6}, {3, 50}, {27, 60}}),
                                monitoring(midnight + 60000, {{5, 6}, {3, 80}, {27, 65}})});
    const auto day = parseDailyActivityFromFitBytes(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    ASSERT_TRUE(day);
    EXPECT_EQ((*day)["calendarDate"].toQString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ((*day)["timeOffsetHeartRateSamples"].toQString(), QStringLiteral("[[0,60],[60,65],[600,70]]"));
    // The day starts at local midnight, not at the first message in the file, and lasts a full
    // 86400 seconds.
    EXPECT_EQ((*day)["startTimeInSeconds"], Value(qint64(midnight / 1000)));
    EXPECT_EQ((*day)["durationInSeconds"], Value(86400));
    EXPECT_EQ((*day)["activityType"].toQString(), QStringLiteral("DAILY_FIT"));
    EXPECT_EQ((*day)["stressQualifier"].toQString(), QStringLiteral("fit_parsed"));
}

// The heart-rate text is written straight from the pairs; it is the text Value's JSON writer
// gives for the same list of two-integer lists.
struct HeartRateTextCase {
    const char *name;
    HeartRatePairs pairs;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the type's namespace. Without it a failure could print well over a thousand pairs.
void PrintTo(const HeartRateTextCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeartRateSamplesText : public ::testing::TestWithParam<HeartRateTextCase> {};

TEST_P(HeartRateSamplesText, IsTheJsonTextOfThePairList)
{
    const HeartRatePairs &pairs = GetParam().pairs;
    // Builds the expected text the slow way, through the general JSON writer, so the direct writer
    // is compared with an independent path.
    ValueList list;
    for (const auto &[offset, bpm] : pairs)
        list.push_back(Value(ValueList{Value(offset), Value(bpm)}));
    // No pairs is the one exception to the list form: the text is "{}" where the JSON writer would
    // give an empty list.
    const QString expected =
        pairs.empty() ? QStringLiteral("{}") : QString::fromUtf8(Value(list).toJsonText());
    EXPECT_EQ(heartRateSamplesText(pairs), expected);
}

// A realistic full day: offsets from 0 to 86340 in steps of 60, with rates that cycle from 50 to
// 146 and so switch between two and three digits.
HeartRatePairs everyMinuteOfADay()
{
    HeartRatePairs pairs;
    for (qint64 m = 0; m < 1440; ++m)
        pairs.emplace_back(m * 60, 50 + m % 97);
    return pairs;
}

// Each count of digits at its ends, both signs: 9, 10, 99, 100, ... up to 10^18.
HeartRatePairs digitLengths()
{
    HeartRatePairs pairs;
    qint64 power = 1;
    for (int digits = 1; digits <= 19; ++digits, power = digits < 19 ? power * 10 : power) {
        for (qint64 v : {power - 1, power, power + 1, power * 2 - 1})
            if (v >= 0) {
                // Each value is used with both signs in both positions of a pair: 9 gives (9,-9)
                // and (-9,9).
                pairs.emplace_back(v, -v);
                pairs.emplace_back(-v, v);
            }
    }
    return pairs;
}

// The extremes case matters for any writer that prints digits by negating first: the smallest
// qint64 has no positive counterpart, so a plain negation would overflow.
INSTANTIATE_TEST_SUITE_P(Shapes, HeartRateSamplesText,
                         ::testing::Values(HeartRateTextCase{"none", {}}, HeartRateTextCase{"one", {{0, 60}}},
                                           HeartRateTextCase{"before_midnight_and_negative",
                                                             {{-3600, 55}, {-1, -7}, {0, 0}}},
                                           HeartRateTextCase{"extremes",
                                                             {{std::numeric_limits<qint64>::min(),
                                                               std::numeric_limits<qint64>::max()},
                                                              {86399, 255}}},
                                           HeartRateTextCase{"every_minute", everyMinuteOfADay()},
                                           HeartRateTextCase{"every_length_of_digits", digitLengths()}),
                         [](const auto &info) { return std::string(info.param.name); });

// Hand-made FIT records for the sleep-level walk: a definition (local type, global number,
// fields and developer fields as number/size/type triples), a data record of `size` bytes.
using Triple = std::array<uint8_t, 3>;
// The first byte holds 0x40 for a definition, 0x20 if developer fields follow, and the local type
// in the low bits. Then come a reserved byte, the byte order flag and the global number in that
// order: 275 is 0x0113, written 13 01 in little endian and 01 13 in big endian. Each field list
// starts with its count in one byte, so a list may hold up to 255 triples.
wellness::Bytes definition(uint8_t local, uint16_t global, const std::vector<Triple> &fields,
                           const std::vector<Triple> &developer = {}, bool bigEndian = false)
{
    wellness::Bytes out{uint8_t(0x40 | (developer.empty() ? 0 : 0x20) | local), 0,
                        uint8_t(bigEndian ? 1 : 0)};
    if (bigEndian)
        out.insert(out.end(), {uint8_t(global >> 8), uint8_t(global)});
    else
        out.insert(out.end(), {uint8_t(global), uint8_t(global >> 8)});
    out.push_back(uint8_t(fields.size()));
    for (const Triple &f : fields)
        out.insert(out.end(), f.begin(), f.end());
    // The developer count is written just when the flag in the first byte is set. Writing one
    // without the other would shift the records that follow.
    if (!developer.empty()) {
        out.push_back(uint8_t(developer.size()));
        for (const Triple &f : developer)
            out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// The header byte comes on top of `size`, so the record is 1 + size bytes long. The size must
// match the sum of the field sizes in the definition in force, developer fields included; nothing
// here checks that.
wellness::Bytes dataRecord(uint8_t header, size_t size)
{
    wellness::Bytes out{header};
    out.resize(1 + size, 0x01);
    return out;
}

// A file of the records with a header of `headerSize` bytes (its data type `dataType`) and two
// CRC bytes; the CRCs are not made (the walk reads none).
wellness::Bytes fitFileOf(const std::vector<wellness::Bytes> &records, uint8_t headerSize = 14,
                          const char *dataType = ".FIT")
{
    wellness::Bytes body;
    for (const wellness::Bytes &r : records)
        body.insert(body.end(), r.begin(), r.end());
    // The header starts as zeros, so bytes not set below, such as the last two of a 14-byte
    // header, stay 0. The size must be at least 12, because the data type fills bytes 8 to 11.
    wellness::Bytes out(headerSize, 0);
    out[0] = headerSize;
    out[1] = 0x20;
    out[2] = 0x70;
    out[3] = 0x08;
    // The length in bytes 4 to 7, lowest byte first, counts the records alone, without the header
    // and the two CRC bytes.
    for (int i = 0; i < 4; ++i)
        out[size_t(4 + i)] = uint8_t(body.size() >> (8 * i));
    // Copies exactly four characters, leaving out the terminating zero.
    std::memcpy(out.data() + 8, dataType, 4);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), {0, 0});
    return out;
}

// Global message numbers for the hand-made definitions. 55 fits in one byte, but 275 needs both,
// so a walk that mixes up the byte order would read 4865 and miss the sleep level.
constexpr uint16_t kMonitoring = 55;
constexpr uint16_t kSleepLevel = 275;

// Monitoring with developer fields, compressed-timestamp records, a second local type, a record
// of an undefined type (read with the first type's definition), and at the end `last`.
std::vector<wellness::Bytes> mixedRecords()
{
    // Local type 0 takes 4 + 1 bytes of fields and 3 + 2 of developer data, 10 in all; type 1
    // takes 4 + 1 + 4 = 9. In a compressed header the type sits in bits 5 and 6, so 0xA0 means
    // type 1. One wrong size would make the walk take a filler byte for the next record header and
    // lose its place.
    return {definition(0, kMonitoring, {{253, 4, 0x86}, {27, 1, 0x02}}, {{0, 3, 0}, {1, 2, 0}}),
            dataRecord(0x00, 4 + 1 + 3 + 2),
            dataRecord(0x80, 10), // compressed timestamp, local type 0
            definition(1, 20, {{253, 4, 0x86}, {3, 1, 0x02}, {0, 4, 0x85}}, {}, true),
            dataRecord(0x01, 9),
            dataRecord(0xA0, 9),   // compressed timestamp, local type 1
            dataRecord(0x05, 10),  // undefined local type 5: local type 0's layout
            dataRecord(0x10, 10)}; // bit 4 set, local type 0
}

// Puts the extra record last, so the walk reaches it only if it got the length of each record
// before it right.
wellness::Bytes withRecord(std::vector<wellness::Bytes> records, wellness::Bytes record)
{
    records.push_back(std::move(record));
    return fitFileOf(records);
}

wellness::Bytes withHeaderSize(wellness::Bytes encoded, uint8_t size)
{
    // The 14-byte header the encoder writes, grown to `size` with zero bytes before the records.
    encoded[0] = size;
    // The length field stays valid, since it does not count the header. `size` must not be below
    // 14: the difference would turn negative and become a huge count.
    encoded.insert(encoded.begin() + 14, size_t(size - 14), 0);
    return encoded;
}

wellness::Bytes withDataType(wellness::Bytes encoded, const char *type)
{
    // Overwrites bytes 8 to 11 in place, so the input must hold at least 12 bytes.
    std::memcpy(encoded.data() + 8, type, 4);
    return encoded;
}

// Meant for a size below the current one; a larger size would append zeros instead of cutting.
wellness::Bytes cutTo(wellness::Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct SleepWalkCase {
    const char *name;
    wellness::Bytes bytes;
    // True also stands for "cannot tell": files the walk cannot follow to the end must not be
    // ruled out.
    bool mayHold;
};

void PrintTo(const SleepWalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class SleepLevelWalk : public ::testing::TestWithParam<SleepWalkCase> {};

// The walk says a file holds no sleep level only where the sleep parse finds no night.
TEST_P(SleepLevelWalk, TellsAFileWithoutSleepLevelsApart)
{
    const wellness::Bytes &bytes = GetParam().bytes;
    const QByteArray file(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    EXPECT_EQ(mayHoldSleepLevels(file), GetParam().mayHold);
    // Checked in one direction: a "no" must agree with the full parse, because a wrong "no" would
    // lose a night. A "yes" promises nothing, so nothing is asked of the parse there.
    if (!GetParam().mayHold)
        EXPECT_FALSE(parseSleepDataFromFitBytes(file));
}

// Thirty one-minute messages from midnight, with no sleep level among them; also the base for the
// cases that alter the header.
wellness::Bytes aMonitoringDay()
{
    using namespace wellness;
    const int64_t midnight = localMs(2024, 3, 5, 0, 0);
    std::vector<fit::DataMessage> minutes;
    for (int m = 0; m < 30; ++m)
        minutes.push_back(monitoring(midnight + m * 60000, {{5, 6}, {3, double(m)}, {27, 60}}));
    return encode(minutes);
}

// Two levels an hour apart, the plain positive case.
wellness::Bytes aNight()
{
    using namespace wellness;
    const int64_t start = localMs(2024, 5, 1, 23, 10);
    return encode({sleepLevel(start, 2), sleepLevel(start + 3600000, 3)});
}

// A definition of the sleep-level message is enough for a "yes"; no data record has to follow it.
// Headers of 12 and 14 bytes are walked, while one of 16 bytes, another data type, a cut file or
// data before a definition gives "yes" because the walk gives up. The cut at 20 bytes leaves the
// 14-byte header and 6 bytes of the first definition, so its field list is missing. A file with a
// sound header and no records is a certain "no".
INSTANTIATE_TEST_SUITE_P(
    Files, SleepLevelWalk,
    ::testing::Values(
        SleepWalkCase{"monitoring_day", aMonitoringDay(), false},
        SleepWalkCase{"night", aNight(), true},
        SleepWalkCase{"monitoring_then_a_sleep_level",
                      wellness::encode({wellness::monitoring(wellness::localMs(2024, 3, 5, 0, 0), {{27, 60}}),
                                        wellness::sleepLevel(wellness::localMs(2024, 3, 5, 1, 0), 2)}),
                      true},
        SleepWalkCase{"mixed_records_without_sleep_levels", fitFileOf(mixedRecords()), false},
        SleepWalkCase{"mixed_records_then_a_sleep_level", withRecord(mixedRecords(), definition(2, kSleepLevel, {{0, 1, 0}})),
                      true},
        SleepWalkCase{"big_endian_sleep_level",
                      withRecord(mixedRecords(), definition(3, kSleepLevel, {{0, 1, 0}}, {}, true)), true},
        SleepWalkCase{"sleep_level_past_the_records_length",
                      [] {
                          // The last definition is 9 bytes long: 6 fixed ones and one triple.
                          // Taking 9 off the stated length leaves it in the file but outside the
                          // records, where the walk must not look.
                          wellness::Bytes bytes = withRecord(mixedRecords(), definition(2, kSleepLevel, {{0, 1, 0}}));
                          bytes[4] = uint8_t(bytes[4] - 9); // the last definition is not a record
                          // Borrows from the next byte if the subtraction wrapped: a low byte of 0
                          // to 8 becomes 247 to 255, which is above 0xF6. With 4, for example, 4 -
                          // 9 gives 251, so the second byte goes down by 1.
                          bytes[5] = uint8_t(bytes[4] > 0xF6 ? bytes[5] - 1 : bytes[5]);
                          return bytes;
                      }(),
                      false},
        SleepWalkCase{"twelve_byte_header", fitFileOf(mixedRecords(), 12), false},
        SleepWalkCase{"sixteen_byte_header", withHeaderSize(aMonitoringDay(), 16), true},
        SleepWalkCase{"data_type_not_fit", withDataType(aMonitoringDay(), ".FIX"), true},
        SleepWalkCase{"cut_inside_a_definition", cutTo(fitFileOf(mixedRecords()), 20), true},
        SleepWalkCase{"data_before_any_definition", fitFileOf({dataRecord(0x00, 4)}), true},
        SleepWalkCase{"no_records", fitFileOf({}), false},
        SleepWalkCase{"shorter_than_a_header", cutTo(aMonitoringDay(), 10), true}),
    [](const auto &info) { return std::string(info.param.name); });

struct MergeCase {
    // No value means that the JSON day lacks the steps key altogether, which is a different case
    // from a stored 0.
    std::optional<int> json;
    int fit;
    int merged;
};

class DailyMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DailyMergeTest, JsonZeroGivesWayToAPositiveFitValue)
{
    Value json = Value::map({{QStringLiteral("summaryId"), QStringLiteral("garmin_uds_2024-03-05")},
                             {QStringLiteral("timeOffsetHeartRateSamples"), QStringLiteral("{}")}});
    // The key is added just for cases that have a value, so the nullopt case merges a day without
    // steps.
    if (GetParam().json)
        json[QStringLiteral("steps")] = *GetParam().json;
    // Each field tests one rule: summaryId clashes with a JSON value that must win, the heart-rate
    // text meets the "{}" placeholder that must give way, and extra exists on the FIT side alone
    // and must be carried over.
    const Value fit = Value::map({{QStringLiteral("summaryId"), QStringLiteral("garmin_activity_2024-03-05")},
                                  {QStringLiteral("steps"), GetParam().fit},
                                  {QStringLiteral("timeOffsetHeartRateSamples"), QStringLiteral("[[0,60]]")},
                                  {QStringLiteral("extra"), 5}});
    const auto merged = mergeDailyActivityData(json, fit);
    ASSERT_TRUE(merged);
    EXPECT_EQ((*merged)["steps"], Value(GetParam().merged));
    EXPECT_EQ((*merged)["summaryId"].toQString(), QStringLiteral("garmin_uds_2024-03-05"));
    EXPECT_EQ((*merged)["timeOffsetHeartRateSamples"].toQString(), QStringLiteral("[[0,60]]"));
    EXPECT_EQ((*merged)["extra"], Value(5));
}

// A JSON 7000 beats the FIT 8000, while 0 and a missing key yield to it. The -1 shows that the
// test is for zero exactly: a negative JSON value is kept.
INSTANTIATE_TEST_SUITE_P(Steps, DailyMergeTest,
                         ::testing::Values(MergeCase{0, 8000, 8000}, MergeCase{7000, 8000, 7000},
                                           MergeCase{std::nullopt, 8000, 8000}, MergeCase{-1, 8000, -1}));

TEST(GarminSleepMerge, FitOffsetLevelsAndScoresFillTheJsonNight)
{
    // The JSON night has a zero offset and an empty level map, which the FIT night should fill,
    // next to a validation and a score, which it must leave alone.
    const Value json =
        Value::map({{QStringLiteral("summaryId"), QStringLiteral("garmin_sleep_2024-03-05")},
                    {QStringLiteral("startTimeOffsetInSeconds"), 0},
                    {QStringLiteral("validation"), QStringLiteral("AUTO")},
                    {QStringLiteral("sleepLevelsMap"), Value(ValueMap{})},
                    {QStringLiteral("overallSleepScore"), Value::map({{QStringLiteral("value"), 80}})}});
    // One hour ahead of UTC and five hours behind. Both signs are needed, because a rule that
    // accepted positive offsets alone would leave the second night at 0.
    for (int offset : {3600, -18000}) {
        const Value fit = Value::map(
            {{QStringLiteral("startTimeOffsetInSeconds"), offset},
             {QStringLiteral("validation"), QStringLiteral("FIT")},
             {QStringLiteral("hrvAverage"), 41},
             {QStringLiteral("sleepLevelsMap"), Value::map({{QStringLiteral("0"), QStringLiteral("light")}})},
             {QStringLiteral("overallSleepScore"), Value::map({{QStringLiteral("value"), 60}})}});
        const auto merged = mergeSleepData(json, fit);
        ASSERT_TRUE(merged);
        EXPECT_EQ((*merged)["startTimeOffsetInSeconds"], Value(offset));
        EXPECT_EQ((*merged)["validation"].toQString(), QStringLiteral("AUTO"));
        EXPECT_EQ((*merged)["sleepLevelsMap"]["0"].toQString(), QStringLiteral("light"));
        EXPECT_EQ((*merged)["hrvAverage"], Value(41));
        // The score of 80 from the JSON stands against the 60 from the FIT night.
        EXPECT_EQ((*merged)["overallSleepScore"]["value"], Value(80));
    }
    // With one side missing the merge still returns a night, here the JSON one with nothing added;
    // with both missing there is no result.
    EXPECT_FALSE(mergeSleepData(json, std::nullopt)->contains(QStringLiteral("hrvAverage")));
    EXPECT_FALSE(mergeSleepData(std::nullopt, std::nullopt));
}

} // namespace
} // namespace zavoriz
