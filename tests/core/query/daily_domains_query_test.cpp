// The daily domains through the real metric query and the scripts' history query, over a real
// database with one day of Garmin, Polar and Oura records: daily activity, stress and cardio
// load, body sensing and the Garmin nights, next to a training session and a Polar night of the
// same day.

#include "core/querable_data_fields.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string_query.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/garmin_stress_entity.h"
#include "data/tables/oura_activity.h"
#include "data/tables/oura_sensing_entity.h"
#include "data/tables/oura_stress_entity.h"
#include "data/tables/polar_activity.h"
#include "data/tables/polar_cardio_load_entity.h"
#include "data/tables/polar_sensing_entity.h"
#include "data/tables/polar_sleep.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Builds a local time in March 2024. The fixture's records, the query range and the expected day
// key all come from here, so they agree whatever time zone the machine runs in.
QDateTime marchAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// One day, 5 March 2024, of every daily record of the three integrations.
class DailyDomainsQuery : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, not per test, so the tests of a suite share one filled
    // database and must only read it. DailyDomainValues inherits it as a suite of its own, which
    // means the database is built again there.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_database = new ZavorizDatabase(s_dir->path());
        ZavorizDatabase &db = *s_database;
        // The open and each insert are waited on before the next step, so the tables are there for
        // the first insert and the rows are there for the first query.
        db.open().waitForFinished();
        // Goes in ahead of the session, which refers to it through device_id 1.
        db.execute(
              "INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
              "'garmin', 'fr', 'watch')")
            .waitForFinished();
        db.execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                   "calories_total) VALUES ('run', 'running', 'garmin', ?, ?, 1, 640)",
                   {marchAt(5, 7), marchAt(5, 8)})
            .waitForFinished();

        // The Garmin records are filled broadly because the catalogue test wants a non-null answer
        // for each Garmin variable outside training. A new variable in that catalogue needs a
        // source value here or in the Garmin stress or sleep record below.
        GarminDailyActivity garmin;
        garmin.summaryId = "g-day";
        garmin.day = marchAt(5, 0);
        garmin.activityType = "WALKING";
        // Active and resting energy are stored apart. The expected calories_total of 2300 is their
        // sum, 600 + 1700, so changing either one changes that case.
        garmin.activeKilocalories = 600;
        garmin.bmrKilocalories = 1700;
        garmin.steps = 9321;
        garmin.stepsGoal = 8000;
        garmin.distanceInMeters = 7100.5;
        garmin.durationInSeconds = 86400;
        garmin.activeTimeInSeconds = 5400;
        // Local midnight of the day, from which the heart rate offsets below count in seconds.
        garmin.startTimeInSeconds = marchAt(5, 0).toSecsSinceEpoch();
        garmin.floorsClimbed = 7;
        garmin.floorsClimbedGoal = 10;
        garmin.minHeartRateInBeatsPerMinute = 44;
        garmin.maxHeartRateInBeatsPerMinute = 161;
        garmin.averageHeartRateInBeatsPerMinute = 63;
        garmin.restingHeartRateInBeatsPerMinute = 47;
        // 28800 s is 8 h after midnight and 28860 s one minute more, which gives the 08:00 and
        // 08:01 that the series test expects.
        garmin.timeOffsetHeartRateSamples = R"({"28800": 58, "28860": 61})";
        garmin.intensityDurationGoalInSeconds = 9000;
        garmin.averageStressLevel = 31;
        garmin.maxStressLevel = 88;
        garmin.moderateIntensityDurationInSeconds = 1200;
        garmin.vigorousIntensityDurationInSeconds = 600;
        garmin.stressDurationInSeconds = 14000;
        garmin.restStressDurationInSeconds = 30000;
        garmin.activityStressDurationInSeconds = 4000;
        garmin.lowStressDurationInSeconds = 9000;
        garmin.mediumStressDurationInSeconds = 4000;
        garmin.stressQualifier = "calm";
        insertRow(db, garminDailyActivityEntitiesTable(), garmin).waitForFinished();

        PolarActivity polar;
        polar.id = 1;
        polar.date = marchAt(5, 0);
        polar.created = marchAt(5, 23);
        polar.duration = "PT1H30M";
        // The three step counts differ (9321, 8123 and 7123), so an answer taken from the wrong
        // integration's table fails its case.
        polar.activeSteps = 8123;
        insertRow(db, polarActivitySummaryTable(), polar).waitForFinished();

        OuraActivity oura;
        oura.id = "o-day";
        oura.day = marchAt(5, 0);
        oura.metSampleTimeStamp = oura.day;
        oura.steps = 7123;
        oura.targetMeters = 9000;
        oura.metersToTarget = 1200;
        oura.mediumActivityMetMinutes = 30;
        insertRow(db, ouraActivitySummaryTable(), oura).waitForFinished();

        OuraStressEntity ouraStress;
        ouraStress.id = "o-stress";
        ouraStress.date = marchAt(5, 0);
        ouraStress.stressHigh = 5400;
        ouraStress.recoveryHigh = 3600;
        ouraStress.daySummary = "restored";
        insertRow(db, ouraStressEntitiesTable(), ouraStress).waitForFinished();

        PolarCardioLoadEntity cardio;
        cardio.id = "p-load";
        cardio.date = marchAt(5, 0);
        cardio.cardioLoadStatus = "PRODUCTIVE";
        cardio.cardioLoad = 72.5;
        insertRow(db, polarCardioLoadEntitiesTable(), cardio).waitForFinished();

        GarminStressEntity garminStress;
        garminStress.id = "g-stress";
        garminStress.date = marchAt(5, 0);
        garminStress.startTime = marchAt(5, 0);
        // Keys are seconds from the start time, values are stress levels. The level 80 at 0 is
        // followed by 20 at 180, and the expected garmin.stress.stress_high of 180.0 equals the
        // time between them. No field of this record stores that figure.
        garminStress.timeOffsetStressLevelValues = R"({"0": 80, "180": 20})";
        garminStress.timeOffsetBodyBatteryValues = R"({"0": 55})";
        insertRow(db, garminStressEntitiesTable(), garminStress).waitForFinished();

        OuraSensingEntity ouraSensing;
        ouraSensing.date = marchAt(5, 0);
        ouraSensing.vo2Max = 51.5;
        insertRow(db, ouraSensingEntitiesTable(), ouraSensing).waitForFinished();

        PolarSensingEntity polarSensing;
        polarSensing.id = "p-sense";
        polarSensing.date = marchAt(5, 0);
        polarSensing.heartRateVariabilityMs = 64;
        insertRow(db, polarSensingEntitiesTable(), polarSensing).waitForFinished();

        GarminSleep night;
        night.summaryId = "g-night";
        night.calendarDate = "2024-03-05";
        night.durationInSeconds = 27000;
        night.totalNapDurationInSeconds = 1200;
        // The night begins at 23:00 on the 4th and ends on the 5th, while its calendarDate names
        // the 5th.
        night.startTime = marchAt(4, 23);
        night.endTime = marchAt(5, 7);
        night.unmeasurableSleepInSeconds = 60;
        // Deep, light and REM sleep add up to the duration set above: 5400 + 14400 + 7200 = 27000.
        // Keep the sum when changing one of them.
        night.deepSleepDurationInSeconds = 5400;
        night.lightSleepDurationInSeconds = 14400;
        night.remSleepInSeconds = 7200;
        night.awakeDurationInSeconds = 900;
        night.sleepLevelsMap = "{}";
        night.validation = "ENHANCED_CONFIRMED";
        night.timeOffsetSleepSpo2 = R"({"0": 96})";
        night.timeOffsetSleepRespiration = R"({"0": 14.5})";
        night.hrvAverage = 45;
        night.hrvMin = 30;
        night.hrvMax = 70;
        night.hrvSamples = R"({"0": 45})";
        // No average is set next to the samples. The mean of 50 and 53 is 51.5, and the expected
        // garmin.sleep.hr_average is the whole number 52.
        night.heartRateSamples = R"({"0": 50, "60": 53})";
        night.overallSleepScoreValue = 82;
        night.overallSleepScoreQualifier = "GOOD";
        night.sleepScore = 82;
        night.sleepScoreDuration = "GOOD";
        night.sleepScoreStress = "FAIR";
        night.sleepScoreAwakeCount = "EXCELLENT";
        night.sleepScoreRemPercentage = "GOOD";
        night.sleepScoreRestlessness = "GOOD";
        night.sleepScoreLightPercentage = "GOOD";
        night.sleepScoreDeepPercentage = "FAIR";
        insertRow(db, garminSleepsTable(), night).waitForFinished();

        PolarSleep polarNight;
        polarNight.date = "2024-03-05";
        polarNight.startTime = marchAt(5, 0, 10); // a night is dated by its start
        polarNight.endTime = marchAt(5, 6, 50);
        polarNight.deviceId = "dev";
        polarNight.heartRateAvg = 52;
        insertRow(db, polarSleepsTable(), polarNight).waitForFinished();
    }

    static void TearDownTestSuite()
    {
        // The database goes first because it was opened on the directory's path, and deleting the
        // QTemporaryDir removes that directory from disk.
        delete s_database;
        delete s_dir;
    }

    static MetricQueryContext context()
    {
        MetricQueryContext c;
        c.database = s_database;
        c.trainingZones = TrainingZones::defaults();
        return c;
    }

    // Runs the metric query over the whole of March and blocks until its result is there. As the
    // records lie around 5 March, a second combined row means that a record was put on the wrong
    // day. With combine false the rows are not merged per day.
    static ValueList rowsOf(const QStringList &variables, bool combine)
    {
        MetricQueryOptions options;
        options.performDateCombining = combine;
        return zavorizMetricQuery(context(), variables, {marchAt(1, 0), marchAt(31, 23, 59)}, options)
            .result();
    }

    // The first row that has the variable, or null.
    static Value valueOf(const QString &variable)
    {
        // The list returned by rowsOf lives until the loop ends, and v points into one of its
        // rows, so the value is returned as a copy. Rows that lack the variable or hold null for
        // it are passed over.
        for (const Value &row : rowsOf({variable}, false))
            if (const Value *v = row.asMap().find(variable); v && !v->isNull())
                return *v;
        // No rows, rows without the variable and rows with only nulls all end here, so a caller
        // can't tell them apart.
        return Value();
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline ZavorizDatabase *s_database = nullptr;
};

// One expected answer. The name becomes the end of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct DomainCase {
    const char *name;
    const char *variable;
    Value expected;
};
class DailyDomainValues : public DailyDomainsQuery, public ::testing::WithParamInterface<DomainCase> {};

TEST_P(DailyDomainValues, AreAnsweredByTheMetricQuery)
{
    // An unanswered variable comes back as a null Value and fails against the expected one, so no
    // separate check for presence is needed.
    EXPECT_EQ(valueOf(QLatin1String(GetParam().variable)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Domains, DailyDomainValues,
    ::testing::Values(
        DomainCase{"garmin_steps", "garmin.activity.steps", Value(9321)},
        DomainCase{"polar_steps", "polar.activity.steps", Value(8123)},
        DomainCase{"oura_steps", "oura.activity.steps", Value(7123)},
        DomainCase{"garmin_resting_heart_rate", "garmin.activity.hr_resting", Value(47)},
        DomainCase{"garmin_daily_stress", "garmin.activity.stress_average", Value(31)},
        DomainCase{"garmin_stress_qualifier", "garmin.activity.stress_qualifier", Value("calm")},
        DomainCase{"garmin_total_energy", "garmin.activity.calories_total", Value(2300)},
        DomainCase{"oura_meters_to_target", "oura.activity.meters_to_target", Value(1200)},
        DomainCase{"oura_stress", "oura.stress.stress_high", Value(5400.0)},
        DomainCase{"polar_cardio_load", "polar.stress.cardio_load", Value(72.5)},
        DomainCase{"garmin_stress_high", "garmin.stress.stress_high", Value(180.0)},
        DomainCase{"garmin_stress_samples", "garmin.stress.stress_level_samples",
                   Value(R"({"0": 80, "180": 20})")},
        DomainCase{"oura_vo2_max", "oura.sensing.vo2_max", Value(51.5)},
        DomainCase{"polar_hrv", "polar.sensing.heart_rate_variability_ms", Value(64)},
        DomainCase{"garmin_sleep_score", "garmin.sleep.sleep_score", Value(82)},
        DomainCase{"garmin_sleep_duration", "garmin.sleep.duration", Value(27000)},
        DomainCase{"garmin_night_hrv", "garmin.sleep.hrv_average", Value(45)},
        DomainCase{"garmin_night_heart_rate", "garmin.sleep.hr_average", Value(52)},
        DomainCase{"garmin_night_qualifier", "garmin.sleep.overall_sleep_score_qualifier", Value("GOOD")}),
    [](const ::testing::TestParamInfo<DomainCase> &info) { return std::string(info.param.name); });

TEST_F(DailyDomainsQuery, TheDayCombinesTrainingSleepAndTheDailyDomains)
{
    // One variable from each of five domains, spread over the three integrations, so the single
    // row has to be merged from five different tables.
    const ValueList days =
        rowsOf({"garmin.training.calories", "polar.sleep.hr_average", "garmin.activity.steps",
                "oura.stress.stress_high", "polar.sensing.heart_rate_variability_ms"},
               true);
    // Stops the test here on a wrong count, since days[0] on an empty list would be out of range.
    ASSERT_EQ(days.size(), 1u);
    const Value &day = days[0];
    // The combined row carries local midnight as its date, although the session starts at 07:00
    // and the Polar night at 00:10.
    EXPECT_EQ(day["date"].toDateTime(), marchAt(5, 0));
    EXPECT_EQ(day["garmin.training.calories"], Value(640));
    // This is the Polar night's stored average. The Garmin night's average also comes to 52, but
    // under its own key.
    EXPECT_EQ(day["polar.sleep.hr_average"], Value(52));
    EXPECT_EQ(day["garmin.activity.steps"], Value(9321));
    EXPECT_EQ(day["oura.stress.stress_high"], Value(5400.0));
    EXPECT_EQ(day["polar.sensing.heart_rate_variability_ms"], Value(64));
    // The domain that comes last in the query's domains wins the shared keys.
    EXPECT_EQ(day["domainType"], Value("sensing"));
}

TEST_F(DailyDomainsQuery, TheDaysHeartRateSeriesExpandsIntoSampleRows)
{
    QStringList times;
    // Only rows with both the samples key and a date-time under "time" are counted, so a row
    // without a sample time adds nothing to the list.
    for (const Value &row : rowsOf({"garmin.activity.hr_samples"}, false))
        if (row.asMap().find("garmin.activity.hr_samples") && row["time"].isDateTime())
            times << row["time"].toDateTime().toString("HH:mm");
    // Compares order as well as content: a missing, extra or swapped sample fails.
    EXPECT_EQ(times, (QStringList{"08:00", "08:01"}));
}

TEST_F(DailyDomainsQuery, EveryGarminSleepActivityAndStressMetricOfTheCatalogueIsAnswered)
{
    QStringList unanswered;
    for (const ZavorizQuerableMetric &metric : querableDataFieldClasses()) {
        const QString &v = metric.variable;
        // Training is left out because the one session inserted sets few of its values, such as
        // 640 calories, and the other integrations' records are filled only in part.
        if (!v.startsWith("garmin.") || v.startsWith("garmin.training."))
            continue;
        // Runs a query of its own for each variable, so one that goes unanswered can't be hidden
        // by another's row.
        if (valueOf(v).isNull())
            unanswered << v;
    }
    // The names are gathered first, so one run reports all the unanswered variables together.
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(", ").toStdString();
}

TEST_F(DailyDomainsQuery, TheScriptsHistoryReadsTheDailyDomainsAndTheirTags)
{
    const std::vector<ZavorizVariableString> variables{
        ZavorizVariableString::fromString("garmin.activity.steps"),
        ZavorizVariableString::fromString("oura.stress.stress_high"),
        ZavorizVariableString::fromString("polar.sensing.heart_rate_variability_ms")};
    // Takes parsed variables instead of plain names and is given no options, yet it must still
    // return the day as one row.
    const ValueList days =
        zavorizVariableStringQuery(context(), variables, {marchAt(1, 0), marchAt(31, 23, 59)}).result();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0]["garmin.activity.steps"].toDouble(), 9321.0);
    EXPECT_EQ(days[0]["oura.stress.stress_high"].toDouble(), 5400.0);
    EXPECT_EQ(days[0]["polar.sensing.heart_rate_variability_ms"].toDouble(), 64.0);
}

TEST(DomainFetchRegistry, EveryDomainOfBothPipelinesHasItsFetch)
{
    // A default context with no database set is enough, because the fetches are only looked up and
    // never run.
    const MetricQueryContext none;
    // The domain is streamed into the failure message, since the loop would otherwise not show
    // which lookup came back null.
    for (const char *domain : {"sleep", "training", "activity", "apple_health", "stress", "sensing"})
        EXPECT_NE(findDomainFetch(none, QueryPipeline::MetricQuery, domain), nullptr) << domain;
    for (const char *domain : {"sleep", "training", "activity", "tag", "stress", "sensing"})
        EXPECT_NE(findDomainFetch(none, QueryPipeline::VariableStringQuery, domain), nullptr) << domain;
    // The two pipelines differ in one domain each: "tag" belongs to the history query and
    // "apple_health" to the metric query. Asking the other pipeline for it must give null, not a
    // fetch borrowed from its neighbour.
    EXPECT_EQ(findDomainFetch(none, QueryPipeline::MetricQuery, "tag"), nullptr);
    EXPECT_EQ(findDomainFetch(none, QueryPipeline::VariableStringQuery, "apple_health"), nullptr);
}

} // namespace
} // namespace zavoriz
