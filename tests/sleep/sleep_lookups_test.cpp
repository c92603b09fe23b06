/*
 * Checks the lookups that read stored Oura, Polar and Garmin nights and turn them into one common
 * sleep record or search result. The fixture stores one night per provider under the same date, so
 * the order between providers, the provider filter and the averages can each be told from the
 * results. The lookups return futures; result() blocks until they are ready, while the one-worker
 * test spins the event loop with a time limit instead. Ids listed by the search are also fed back
 * into the other lookups.
 */
#include "sleep/data/sleep_lookups.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"
#include "sleep/sleep_workbench_data.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// The date a night is filed under is the one it ends on, so the fixture's bedtimes fall on the
// evening of 4 March.
const QDate kLookupNight(2024, 3, 5);

class SleepLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        OuraSleep oura;
        oura.id = QStringLiteral("o1");
        oura.day = kLookupNight.toString(Qt::ISODate);
        oura.type = QStringLiteral("long_sleep");
        oura.bedtimeStart = QDateTime(kLookupNight.addDays(-1), QTime(23, 0));
        oura.bedtimeEnd = QDateTime(kLookupNight, QTime(7, 0));
        oura.sleepScore = 70;
        oura.averageHeartRate = 50;
        insertRow(db, ouraSleepsTable(), oura).waitForFinished();

        PolarSleep polar;
        polar.date = kLookupNight.toString(Qt::ISODate);
        polar.startTime = QDateTime(kLookupNight.addDays(-1), QTime(23, 30));
        polar.endTime = QDateTime(kLookupNight, QTime(6, 30));
        polar.deviceId = QStringLiteral("d");
        polar.sleepScore = 90;
        // The keys are clock times without a date and lie on both sides of midnight.
        polar.heartRateSamples = QStringLiteral(R"({"23:30":52,"00:30":48})");
        insertRow(db, polarSleepsTable(), polar).waitForFinished();

        GarminSleep garmin;
        garmin.summaryId = QStringLiteral("g1");
        // Garmin copies Polar's date and times, so the two can only be ordered by provider, not by
        // when they began.
        garmin.calendarDate = polar.date;
        garmin.startTime = polar.startTime;
        garmin.endTime = polar.endTime;
        garmin.sleepLevelsMap = QStringLiteral("null");
        garmin.validation = QStringLiteral("DEVICE");
        insertRow(db, garminSleepsTable(), garmin).waitForFinished();
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

// A night from Garmin is listed too, after Oura's and Polar's (the sleep card of a Garmin user
// said "No sleep data for last night" with every night stored).
TEST_F(SleepLookups, ADayGivesOuraThenPolarThenGarmin)
{
    // With no provider named, all three are searched.
    const std::vector<Sleep> day = getSleepForDate(db, kLookupNight).result();
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].integration, QStringLiteral("oura"));
    EXPECT_EQ(day[1].integration, QStringLiteral("polar"));
    EXPECT_EQ(day[2].integration, QStringLiteral("garmin"));
    const std::vector<Sleep> garmin = getSleepForDate(db, kLookupNight, QStringLiteral("garmin")).result();
    ASSERT_EQ(garmin.size(), 1u);
    EXPECT_EQ(garmin[0].id, QStringLiteral("g1"));
    EXPECT_EQ(getSleepForDate(db, kLookupNight, QStringLiteral("polar")).result().size(), 1u);
    EXPECT_TRUE(getSleepForDate(db, kLookupNight.addDays(1), QStringLiteral("garmin")).result().empty());
    // A provider that is not known gives an empty list, not an error.
    EXPECT_TRUE(getSleepForDate(db, kLookupNight, QStringLiteral("fitbit")).result().empty());
}

// Both providers' rows are converted on the global pool; the lookup joins them without holding a
// worker, so it ends on a one-core machine too.
TEST_F(SleepLookups, BothProvidersAreJoinedOnAPoolOfOneWorker)
{
    // Set up before the lookup starts, so that the conversions run on the narrowed pool.
    testing::OneWorkerGlobalPool oneWorker;
    QFuture<std::vector<Sleep>> day = getSleepForDate(db, kLookupNight);
    // A timed wait rather than result(): a lookup that blocked the only worker would hang the
    // whole run there, while here it fails with a message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.isFinished(); }, 10000)) << "the lookup never ended";
    EXPECT_EQ(day.result().size(), 3u);
}

TEST_F(SleepLookups, ById)
{
    // The provider name matches whatever its case: "Polar" finds a night whose integration is
    // "polar".
    const auto polar = getSleepById(db, QStringLiteral("2024-03-05-polar"), QStringLiteral("Polar")).result();
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->sleepScore, 90);
    // The bare date, without the "-polar" ending, finds the Polar night too.
    EXPECT_EQ(getSleepById(db, QStringLiteral("2024-03-05")).result()->integration, QStringLiteral("polar"));
    EXPECT_EQ(getSleepById(db, QStringLiteral("o1")).result()->integration, QStringLiteral("oura"));
    EXPECT_EQ(getSleepById(db, QStringLiteral("g1")).result()->integration, QStringLiteral("garmin"));
    // The id exists, but under Oura. Naming another provider gives no value and does not fall back
    // to searching the rest.
    EXPECT_FALSE(getSleepById(db, QStringLiteral("o1"), QStringLiteral("fitbit")).result().has_value());
    EXPECT_FALSE(getSleepById(db, QStringLiteral("nothing")).result().has_value());
}

TEST_F(SleepLookups, WorkbenchRecordsInProviderOrder)
{
    const auto records =
        getSleepForWorkbench(db, {QStringLiteral("g1"), QStringLiteral("2024-03-05-polar"), QStringLiteral("o1")}).result();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].integration, QStringLiteral("oura"));
    EXPECT_EQ(records[1].integration, QStringLiteral("polar"));
    EXPECT_EQ(records[2].integration, QStringLiteral("garmin"));
    EXPECT_TRUE(getSleepForWorkbench(db, {}).result().empty());

    // Keys in this form are built from the integration, the word sleep and the field name;
    // domainType comes first and has no prefix.
    const ValueMap map = records[1].toMapDomainPrefixed();
    EXPECT_EQ(map.keys().front(), QStringLiteral("domainType"));
    // The date is written as the epoch milliseconds of local midnight.
    EXPECT_EQ(map.value(QStringLiteral("polar.sleep.date")),
              Value(QDateTime(kLookupNight, QTime(0, 0)).toMSecsSinceEpoch()));
    EXPECT_TRUE(map.contains(QStringLiteral("polar.sleep.hr_samples")));
    // Missing values are treated in two ways: the fixture gives no breathing samples and that key
    // is left out, while the breathing average it does not set either keeps its key.
    EXPECT_FALSE(map.contains(QStringLiteral("polar.sleep.breathing_samples")));
    EXPECT_TRUE(map.contains(QStringLiteral("polar.sleep.breathing_average")));
    EXPECT_EQ(map.value(QStringLiteral("polar.sleep.hr_samples")).size(), 2u);
}

TEST_F(SleepLookups, AveragesOverTheLast28Days)
{
    // The current time is passed in, so the 28 days do not depend on the day the test runs.
    const QDateTime now(kLookupNight, QTime(12, 0));
    const ValueMap averages =
        getAverageForSleepFields(db, {QStringLiteral("sleep_score"), QStringLiteral("hr_average")}, now).result();
    // Oura's 70 and Polar's 90 give 80. The Garmin night has no score set and must not pull the
    // mean down.
    EXPECT_EQ(averages.value(QStringLiteral("sleep_score")).toDouble(), 80.0);
    // Sixty days on, the window opens about 32 days after the night. With nothing to average the
    // field reads as 0, which a caller cannot tell from a real zero.
    const ValueMap none = getAverageForSleepFields(db, {QStringLiteral("sleep_score")}, now.addDays(60)).result();
    EXPECT_EQ(none.value(QStringLiteral("sleep_score")).toDouble(), 0.0);
}

TEST_F(SleepLookups, SearchResultsNewestDayFirstWithTheRowsFigures)
{
    // A later Oura nap and a Polar night with stage durations, besides the fixture's night.
    OuraSleep nap;
    nap.id = QStringLiteral("o2");
    nap.day = QStringLiteral("2024-03-07");
    // The explorer leaves rest rows out, but this search lists them.
    nap.type = QStringLiteral("rest");
    nap.bedtimeStart = QDateTime(QDate(2024, 3, 7), QTime(14, 0));
    nap.bedtimeEnd = QDateTime(QDate(2024, 3, 7), QTime(14, 40));
    // 2100 seconds is 35 minutes, while the time in bed is 40, so the duration checked below can
    // only be the stored total.
    nap.totalSleepDuration = 2100;
    nap.averageHeartRate = 51.7;
    nap.readinessScore = 77;
    insertRow(db, ouraSleepsTable(), nap).waitForFinished();
    PolarSleep polar;
    polar.date = QStringLiteral("2024-03-06");
    polar.startTime = QDateTime(QDate(2024, 3, 5), QTime(23, 0));
    polar.endTime = QDateTime(QDate(2024, 3, 6), QTime(7, 0));
    polar.deviceId = QStringLiteral("d");
    // No total is set for this night. Its duration must come from the stages: 3600 + 14400 + 7500
    // = 25500 seconds, against 28800 in bed.
    polar.deepSleep = 3600;
    polar.lightSleep = 14400;
    polar.remSleep = 7500;
    polar.heartRateAvg = 49;
    insertRow(db, polarSleepsTable(), polar).waitForFinished();

    const std::vector<SleepSessionSearchResult> results = getSleepSearchResults(db).result();
    ASSERT_EQ(results.size(), 5u);
    QStringList ids;
    for (const SleepSessionSearchResult &r : results)
        ids << r.id;
    // Three nights share 5 March; among them the order is Oura, Polar, Garmin.
    EXPECT_EQ(ids, (QStringList{"o2", "2024-03-06-polar", "o1", "2024-03-05-polar", "g1"}));

    const SleepSessionSearchResult &napResult = results[0];
    EXPECT_EQ(napResult.type, QStringLiteral("rest"));
    EXPECT_EQ(napResult.duration, 2100);
    EXPECT_EQ(napResult.hrAvg, 51);   // truncated
    EXPECT_EQ(napResult.readinessScore, 77);
    // The date is midnight of the day, while the start time keeps the hour.
    EXPECT_EQ(napResult.date, QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(napResult.startTime, nap.bedtimeStart);

    const SleepSessionSearchResult &polarResult = results[1];
    EXPECT_EQ(polarResult.integration, QStringLiteral("polar"));
    EXPECT_EQ(polarResult.type, QStringLiteral("sleep"));
    EXPECT_EQ(polarResult.duration, 3600 + 14400 + 7500);
    // A score the row does not have stays absent and is not turned into 0.
    EXPECT_FALSE(polarResult.readinessScore.has_value());
    EXPECT_EQ(polarResult.hrAvg, 49);
    EXPECT_EQ(polarResult.remSleepDuration, 7500);

    EXPECT_EQ(results[4].integration, QStringLiteral("garmin"));
    EXPECT_EQ(results[4].date, QDateTime(kLookupNight, QTime(0, 0)));

    // Every listed id finds its sleep again.
    for (const SleepSessionSearchResult &r : results) {
        // Looked up once with the provider named and once, through the workbench, by the id alone,
        // so ids must not clash between providers.
        const std::optional<Sleep> found = getSleepById(db, r.id, r.integration).result();
        ASSERT_TRUE(found) << r.id.toStdString();
        EXPECT_EQ(found->id, r.id);
        EXPECT_EQ(getSleepForWorkbench(db, {r.id}).result().size(), 1u) << r.id.toStdString();
    }
}

TEST_F(SleepLookups, SearchResultMapFormAndAnEmptyDatabase)
{
    const std::vector<SleepSessionSearchResult> results = getSleepSearchResults(db).result();
    ASSERT_FALSE(results.empty());
    // Only the fixture's rows exist here, so the first result is the Oura night.
    const ValueMap map = results.front().toMap();
    const std::vector<QString> keys = map.keys();
    EXPECT_EQ(QStringList(keys.begin(), keys.end()), (QStringList{"id", "type", "date", "startTime", "endTime", "duration", "sleepScore",
                                       "readinessScore", "hrAvg", "hrvAvg", "remSleepDuration", "deepSleepDuration",
                                       "lightSleepDuration", "integration", "resultType"}));
    EXPECT_EQ(map.value(QStringLiteral("resultType")), Value(QStringLiteral("sleep")));
    // Here the date is ISO text with milliseconds, unlike the prefixed map, which holds a number.
    EXPECT_EQ(map.value(QStringLiteral("date")), Value(QStringLiteral("2024-03-05T00:00:00.000")));
    // An unset figure keeps its key in the list above and holds null.
    EXPECT_TRUE(map.value(QStringLiteral("hrvAvg")).isNull());

    QTemporaryDir emptyDir;
    ZavorizDatabase empty{emptyDir.path()};
    // A new database must already have the tables the search reads, so the outcome is no rows and
    // not a failure.
    EXPECT_TRUE(getSleepSearchResults(empty).result().empty());
}

} // namespace
} // namespace zavoriz
