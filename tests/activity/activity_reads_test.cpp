/*
 * Stores Oura, Polar and Garmin days in a temporary database and checks the DailyActivity records
 * read back, both through the reads of one integration and through the combined range and
 * single-day reads. The tests cover unit conversion, the difference between an absent value and a
 * recorded zero, and which day a sample belongs to. Samples sit in a table shared by the
 * integrations, tagged with a type and an integration number, here 0 for Polar and 1 for Oura.
 * Rows and samples have to be stored before the read, so the helpers wait for each insert.
 */
#include "activity/garmin/garmin_activity_reads.h"
#include "activity/get_activity_summaries_for_range.h"
#include "activity/oura/oura_activity_reads.h"
#include "activity/polar/polar_activity_reads.h"
#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::awaitFuture;

namespace {

// The defaults give local midnight, the form in which days are stored. A time of day is passed for
// samples and for the single-day read.
QDateTime localAt(int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

class ActivityReads : public ::testing::Test {
protected:
    // Comes before the database so that it is destroyed after it, as members are destroyed in
    // reverse order.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};

    // The default figures end just short of a full minute and so show that reads cut and do not
    // round: 1 h 30 min 59 s gives 90, 5399 s gives 89 and 119 s gives 1. An empty duration makes
    // the read fall back on the three activity times.
    void addPolar(qint64 id, const QDateTime &date, const QString &duration = QStringLiteral("PT1H30M59S"),
                  std::optional<qint64> sedentarySeconds = 5399)
    {
        PolarActivity row;
        row.id = id;
        row.date = date;
        row.created = date;
        row.calories = 2400;
        row.activeCalories = 600;
        row.duration = duration;
        row.activeSteps = 9000;
        row.sedentaryTimeSeconds = sedentarySeconds;
        row.moderateActivityTimeSeconds = 600;
        row.lightActivityTimeSeconds = 1200;
        row.highActivityTimeSeconds = 119;
        insertRow(database, polarActivitySummaryTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Each character of the classes is one five-minute slot, the first of them at midnight of the
    // given day.
    void addOura(const QString &id, const QDateTime &day, const QString &classes = QStringLiteral("0123"))
    {
        OuraActivity row;
        row.id = id;
        row.day = day;
        row.steps = 7000;
        row.targetMeters = 9000;
        row.lowActivityTime = 3600;
        row.mediumActivityTime = 1200;
        row.highActivityTime = 60;
        row.averageMetMinutes = 1.25;
        row.class5min = classes;
        row.metSampleTimeStamp = day;
        insertRow(database, ouraActivitySummaryTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Holds figures that need converting: 8765.9 metres come back as 8765, and 3659 seconds as 60
    // minutes.
    void addGarmin(const QString &id, const QDateTime &day)
    {
        GarminDailyActivity row;
        row.summaryId = id;
        row.day = day;
        row.activeKilocalories = 500;
        row.bmrKilocalories = 1700;
        row.steps = 12000;
        row.stepsGoal = 10000;
        row.distanceInMeters = 8765.9;
        row.activeTimeInSeconds = 3659;
        insertRow(database, garminDailyActivityEntitiesTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Stores one timed sample. The integration number is what keeps Oura's heart rates out of
    // Polar's day.
    void addPeriod(GenericPeriodType type, qint64 integration, const QDateTime &time, double value)
    {
        insertRow(database, genericPeriodEntitiesTable(), GenericPeriodEntity{time, value, type, integration},
                  OnConflict::Replace)
            .waitForFinished();
    }
    // Without integrations this reads all three, Garmin included, unlike the map query, which
    // wants Garmin named.
    std::vector<DailyActivity> range(const QDateTime &start, const QDateTime &end, bool samples,
                                     std::optional<QStringList> integrations = std::nullopt)
    {
        return awaitFuture(getDailyActivitySummariesForRange(database, start, end, samples, integrations));
    }
};

// Keeps order and repeats, so one comparison checks which records came, how many and in what
// order.
QStringList integrationsOf(const std::vector<DailyActivity> &records)
{
    QStringList names;
    for (const DailyActivity &record : records)
        names << record.integration;
    return names;
}

TEST_F(ActivityReads, GivenIntegrationsComeInTheirOrderEachOnce)
{
    addOura(QStringLiteral("o1"), localAt(3, 5));
    addPolar(1, localAt(3, 5));
    addGarmin(QStringLiteral("g1"), localAt(3, 5));
    // Garmin is listed twice but read once, and it stays ahead of Oura as in the list. The stored
    // Polar day is not named and stays out.
    EXPECT_EQ(integrationsOf(range(localAt(3, 1), localAt(3, 9), false,
                                   QStringList{"garmin", "oura", "garmin"})),
              (QStringList{"garmin", "oura"}));
    // Without a list the order is fixed and does not follow the order of the inserts.
    EXPECT_EQ(integrationsOf(range(localAt(3, 1), localAt(3, 9), false)), (QStringList{"oura", "polar", "garmin"}));
    // A name that is none of the three gives an empty result and does not fall back to reading
    // them all.
    EXPECT_TRUE(range(localAt(3, 1), localAt(3, 9), true, QStringList{"apple_health"}).empty());
}

TEST_F(ActivityReads, PolarSecondsBecomeWholeMinutesAndTheDurationTheActiveTime)
{
    addPolar(1, localAt(3, 5));
    addPolar(2, localAt(3, 6), QString(), std::nullopt);
    addPolar(3, localAt(3, 7), QStringLiteral("not a duration"));
    const auto records = awaitFuture(getPolarDailyActivityForRange(database, localAt(3, 5), localAt(3, 7), false));
    ASSERT_EQ(records.size(), 3u);
    // 5399 / 60 is 89.98, which is cut to 89 and not rounded to 90.
    EXPECT_EQ(records[0].sedentaryMetMinutes, 89);
    EXPECT_EQ(records[0].restingTime, 89);
    EXPECT_EQ(records[0].sedentaryTime, 89);
    // 60 + 30 minutes; the 59 seconds are dropped.
    EXPECT_EQ(records[0].activeTimeMinutes, 90);
    EXPECT_TRUE(records[1].toMap()["sedentary_time"].isNull());
    // With no duration stored, the active time is the sum of the three levels in minutes: 600 s,
    // 1200 s and 119 s give 10, 20 and 1, so 31.
    EXPECT_EQ(records[1].activeTimeMinutes, 10 + 20 + 1);
    // Text that is there but cannot be read gives 0. It does not fall back on the levels, although
    // this row has the same ones as the row before.
    EXPECT_EQ(records[2].activeTimeMinutes, 0);
    EXPECT_EQ(records[0].steps, 9000);
    EXPECT_EQ(records[0].caloriesTotal, 2400);
    // The list also gates the read of a single integration: without polar in it, nothing comes
    // back even though three days match.
    EXPECT_TRUE(awaitFuture(getPolarDailyActivityForRange(database, localAt(3, 5), localAt(3, 7), false,
                                                          QStringList{"oura"}))
                    .empty());
}

TEST_F(ActivityReads, PolarCountersADayDoesNotHoldStayAbsentAndARecordedZeroStaysZero)
{
    // A day stored by an older version or from an answer without them has no counters; another
    // day holds a recorded 0 in each.
    PolarActivity bare;
    bare.id = 1;
    bare.date = localAt(3, 5);
    bare.created = bare.date;
    bare.calories = 2100;
    bare.activeSteps = 8000;
    insertRow(database, polarActivitySummaryTable(), bare, OnConflict::Replace).waitForFinished();
    // Starts as a copy, so the two days differ only in id, date and the counters set to 0 below.
    PolarActivity zeros = bare;
    zeros.id = 2;
    zeros.date = localAt(3, 6);
    zeros.inactivityAlertCount = zeros.sedentaryTimeSeconds = zeros.nonWearTimeSeconds = 0;
    zeros.lightActivityTimeSeconds = zeros.moderateActivityTimeSeconds = zeros.highActivityTimeSeconds = 0;
    zeros.averageMetMinutes = zeros.equivalentWalkingDistanceMeters = 0;
    insertRow(database, polarActivitySummaryTable(), zeros, OnConflict::Replace).waitForFinished();

    const auto records = range(localAt(3, 5), localAt(3, 6), false, QStringList{"polar"});
    ASSERT_EQ(records.size(), 2u);
    const Value absent = records[0].toMap();
    const Value recorded = records[1].toMap();
    for (const char *key : {"sedentary_met_minutes", "resting_time", "non_wear_time", "medium_activity_time",
                            "high_activity_time", "low_activity_time", "inactivity_alerts",
                            "equivalent_walking_distance_meters", "sedentary_time", "average_met_minutes"}) {
        // Adds the key to the message of each failure in this pass, which would otherwise not say
        // which key failed.
        SCOPED_TRACE(key);
        EXPECT_TRUE(absent[key].isNull());
        // QByteArray makes this compare the text; == on two const char pointers would compare
        // addresses. The average is a real, so its recorded zero is 0.0 where the counters give an
        // integer 0.
        EXPECT_EQ(recorded[key], QByteArray(key) == "average_met_minutes" ? Value(0.0) : Value(0));
        EXPECT_TRUE(records[0]
                        .toMapDomainPrefixed()[QStringLiteral("polar.activity.") + QLatin1String(key)]
                        .isNull());
    }
    // What Polar never gives: its targets, MET minutes by level and score.
    for (const char *key :
         {"steps_target", "calories_target", "medium_activity_met_minutes", "high_activity_met_minutes",
          "low_activity_met_minutes", "target_meters", "score"}) {
        // Checked on both days, because zeros recorded in the counters must not turn into zeros in
        // fields Polar does not supply.
        EXPECT_TRUE(absent[key].isNull()) << key;
        EXPECT_TRUE(recorded[key].isNull()) << key;
    }
    // The counters the day holds read as stored; an empty duration with no activity times is none.
    EXPECT_EQ(absent["steps"], Value(8000));
    EXPECT_EQ(absent["calories_total"], Value(2100));
    // Active time comes out as 0 here, where the missing counters come out as null.
    EXPECT_EQ(absent["active_time_minutes"], Value(0));
    EXPECT_TRUE(records[0].toString().contains(QStringLiteral("inactivityAlerts: null, ")));
    EXPECT_TRUE(records[0].toString().contains(QStringLiteral("averageMetMinutes: null, ")));
    DailyActivity sameDay = records[1];
    // With different dates the records would differ anyway and the next check would prove nothing
    // about the counters.
    sameDay.date = records[0].date;
    EXPECT_FALSE(records[0] == sameDay); // absent is not 0
}

TEST_F(ActivityReads, PolarSamplesBelongToTheirOwnDay)
{
    addPolar(1, localAt(3, 5));
    // The last second still belongs to 5 March, while the sample at midnight on the next line
    // belongs to the 6th.
    addPeriod(GenericPeriodType::HeartRate, 0, localAt(3, 5, 23, 59, 59), 61);
    addPeriod(GenericPeriodType::HeartRate, 0, localAt(3, 6), 70);
    addPeriod(GenericPeriodType::HeartRate, 1, localAt(3, 5, 12), 80);  // Oura's
    addPeriod(GenericPeriodType::Steps, 0, localAt(3, 5, 10), 120.9);
    addPeriod(GenericPeriodType::Met, 0, localAt(3, 5, 10), 1.5);
    const auto records = awaitFuture(getPolarDailyActivityForRange(database, localAt(3, 5), localAt(3, 5), true));
    ASSERT_EQ(records.size(), 1u);
    // Three heart rates were stored; the one of the next day and the one tagged as Oura's must
    // both be left out.
    ASSERT_EQ(records[0].hrSamples.size(), 1u);
    EXPECT_EQ(records[0].hrSamples[0]["time"], Value(localAt(3, 5, 23, 59, 59)));
    EXPECT_EQ(records[0].hrSamples[0]["polar.activity.hr_samples"], Value(61.0));
    ASSERT_EQ(records[0].stepSamples.size(), 1u);
    // Step samples are whole numbers, so 120.9 is cut to 120, while the MET value below keeps its
    // fraction.
    EXPECT_EQ(records[0].stepSamples[0].value(localAt(3, 5, 10)), 120);
    ASSERT_EQ(records[0].metSamples.size(), 1u);
    EXPECT_EQ(records[0].metSamples[0].value(localAt(3, 5, 10)), 1.5);
}

TEST_F(ActivityReads, PolarDaysOfARangeEachGetTheirOwnSamples)
{
    // Days 4 to 7 stored, day 6 without samples; samples at both edges of each day and on day 8.
    for (int day = 4; day <= 7; ++day)
        addPolar(day, localAt(3, day));
    // Runs one day past the stored rows: the samples of 8 March have no record and must not end up
    // on the 7th.
    for (int day = 4; day <= 8; ++day) {
        // The gap shows that a day without samples does not pick up those of a neighbouring day.
        if (day == 6)
            continue;
        // Values carry the day number, 54 at midnight and 64 at the last second for 4 March, so a
        // sample put on the wrong record shows in its value.
        addPeriod(GenericPeriodType::HeartRate, 0, localAt(3, day), 50 + day);
        addPeriod(GenericPeriodType::HeartRate, 0, localAt(3, day, 23, 59, 59), 60 + day);
        addPeriod(GenericPeriodType::Steps, 0, localAt(3, day, 9), 100 + day);
        addPeriod(GenericPeriodType::Met, 0, localAt(3, day, 9), 1.0 + day);
        addPeriod(GenericPeriodType::Met, 0, localAt(3, day, 10), 2.0 + day);
    }
    const auto records = awaitFuture(getPolarDailyActivityForRange(database, localAt(3, 4), localAt(3, 7), true));
    ASSERT_EQ(records.size(), 4u);
    for (const DailyActivity &record : records) {
        const int day = record.date.date().day();
        SCOPED_TRACE(day);
        if (day == 6) {
            EXPECT_TRUE(record.hrSamples.empty());
            EXPECT_TRUE(record.stepSamples.empty());
            EXPECT_TRUE(record.metSamples.empty());
            continue;
        }
        // Both edges of the day are included, and each heart rate is an entry of its own.
        ASSERT_EQ(record.hrSamples.size(), 2u);
        EXPECT_EQ(record.hrSamples[0]["time"], Value(localAt(3, day)));
        EXPECT_EQ(record.hrSamples[0]["polar.activity.hr_samples"], Value(50.0 + day));
        EXPECT_EQ(record.hrSamples[1]["time"], Value(localAt(3, day, 23, 59, 59)));
        ASSERT_EQ(record.stepSamples.size(), 1u);
        EXPECT_EQ(record.stepSamples[0], (QMap<QDateTime, qint64>{{localAt(3, day, 9), 100 + day}}));
        // The two MET samples share one map keyed by time, so the list has a single entry.
        ASSERT_EQ(record.metSamples.size(), 1u);
        EXPECT_EQ(record.metSamples[0],
                  (QMap<QDateTime, double>{{localAt(3, day, 9), 1.0 + day}, {localAt(3, day, 10), 2.0 + day}}));
    }
}

TEST_F(ActivityReads, OuraClassesFillFiveMinuteSlotsOnlyWithSamples)
{
    addOura(QStringLiteral("o1"), localAt(3, 5), QStringLiteral("01x3"));
    const auto withSamples = awaitFuture(getOuraActivitiesForRange(database, localAt(3, 5), localAt(3, 5), true));
    ASSERT_EQ(withSamples.size(), 1u);
    // The x is no class and gets no entry, but it still takes up its five minutes: the 3 after it
    // lands at 00:15 and not at 00:10.
    const QMap<QDateTime, qint64> expected{{localAt(3, 5), 0}, {localAt(3, 5, 0, 5), 1}, {localAt(3, 5, 0, 15), 3}};
    EXPECT_EQ(withSamples[0].activityClasses, expected);
    EXPECT_EQ(withSamples[0].activeTimeMinutes, 3600 + 1200 + 60);
    EXPECT_EQ(withSamples[0].stepsTarget, 9000);
    // The same row without samples loses its slots, while the figures of the day itself still
    // come.
    const auto without = awaitFuture(getOuraActivitiesForRange(database, localAt(3, 5), localAt(3, 5), false));
    ASSERT_EQ(without.size(), 1u);
    EXPECT_TRUE(without[0].activityClasses.isEmpty());
    EXPECT_EQ(without[0].averageMetMinutes, 1.25);
    EXPECT_EQ(without[0].date, localAt(3, 5));
}

TEST_F(ActivityReads, OuraRecordsCarryTheHeartRateOfTheirOwnDay)
{
    for (int day = 4; day <= 6; ++day) {
        addOura(QStringLiteral("o%1").arg(day), localAt(3, day));
        // One sample at noon each day, worth 50 plus the day, so 55 on 5 March.
        addPeriod(GenericPeriodType::HeartRate, 1, localAt(3, day, 12), 50 + day);
    }
    const auto records = awaitFuture(getOuraActivitiesForRange(database, localAt(3, 4), localAt(3, 6), true));
    ASSERT_EQ(records.size(), 3u);
    for (const DailyActivity &record : records) {
        ASSERT_EQ(record.hrSamples.size(), 1u);
        // The expected time is worked out from the record's own date, so a sample taken from a
        // neighbouring day fails here.
        EXPECT_EQ(record.hrSamples[0]["time"], Value(record.date.addSecs(12 * 3600)));
        EXPECT_EQ(record.hrSamples[0]["oura.activity.hr_samples"], Value(50.0 + record.date.date().day()));
    }
}

TEST_F(ActivityReads, GarminRowGivesTotalCaloriesDistanceAndActiveMinutes)
{
    addGarmin(QStringLiteral("g1"), localAt(3, 5));
    // This read returns the stored Garmin rows and takes no sample flag; turning a row into a
    // DailyActivity is a separate call.
    const auto rows = awaitFuture(getGarminActivitiesForRange(database, localAt(3, 5), localAt(3, 5)));
    ASSERT_EQ(rows.size(), 1u);
    const DailyActivity record = garminActivityToDailyActivity(rows[0]);
    // 500 active + 1700 BMR = 2200.
    EXPECT_EQ(record.caloriesTotal, 2200);
    EXPECT_EQ(record.equivalentWalkingDistanceMeters, 8765);
    EXPECT_EQ(record.activeTimeMinutes, 60);
    EXPECT_EQ(record.stepsTarget, 10000);
    // Garmin's day gives no times of activity levels, counts, targets but the steps', MET or score.
    const Value map = record.toMap();
    for (const char *key :
         {"calories_target", "sedentary_met_minutes", "resting_time", "non_wear_time", "medium_activity_time",
          "medium_activity_met_minutes", "high_activity_met_minutes", "high_activity_time",
          "low_activity_time", "low_activity_met_minutes", "inactivity_alerts", "target_meters",
          "sedentary_time", "average_met_minutes", "score"})
        EXPECT_TRUE(map[key].isNull()) << key;
    // The fields Garmin does supply are filled in the same map, so the nulls above do not come
    // from an empty one.
    EXPECT_EQ(map["steps_target"], Value(10000));
    EXPECT_EQ(map["equivalent_walking_distance_meters"], Value(8765));
}

TEST_F(ActivityReads, ADayReadGivesOneRecordPerStoredRowOuraPolarGarmin)
{
    // Stored in the reverse of the expected order, so the result cannot simply follow the inserts.
    addGarmin(QStringLiteral("g1"), localAt(3, 5));
    addPolar(1, localAt(3, 5));
    addOura(QStringLiteral("o1"), localAt(3, 5));
    // A neighbouring day that must stay out of the result.
    addOura(QStringLiteral("o2"), localAt(3, 6));
    // Asked for at 15:30 while the rows are stored at midnight: the read goes by calendar day, not
    // by the exact time.
    const auto all = awaitFuture(getDailyActivitySummaryForDate(database, localAt(3, 5, 15, 30)));
    EXPECT_EQ(integrationsOf(all), (QStringList{"oura", "polar", "garmin"}));
    EXPECT_EQ(integrationsOf(awaitFuture(getDailyActivitySummaryForDate(database, localAt(3, 5), QStringLiteral("polar")))),
              (QStringList{"polar"}));
    // An unknown name falls back to all three integrations here, whereas the range read returns
    // nothing for one.
    EXPECT_EQ(integrationsOf(awaitFuture(getDailyActivitySummaryForDate(database, localAt(3, 5), QStringLiteral("other")))),
              (QStringList{"oura", "polar", "garmin"}));
}

}  // namespace
