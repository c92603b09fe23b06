/*
 * Runs getSleepForRangeMap against a database in a temporary directory and checks the rows it
 * returns as maps keyed by variable name. The fixture stores one Polar night and two Oura sleeps
 * before each test; rows() then queries from 4 February 00:00 to 23:59 of a chosen day and blocks
 * for the result. The tests vary the variables asked for, the end day and the long-sleep flag.
 * They rely on the exact seeded times, so moving one shifts the expected counts and durations.
 */
#include "sleep/data/get_sleep_for_range_map.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

QDateTime sleepRowsAt(int day, int h, int m)
{
    return QDateTime(QDate(2024, 2, day), QTime(h, m));
}

class SleepRangeRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        PolarSleep polar;
        polar.date = QStringLiteral("2024-02-05");
        polar.startTime = sleepRowsAt(4, 23, 10);
        polar.endTime = sleepRowsAt(5, 7, 0);
        polar.deviceId = QStringLiteral("dev");
        polar.totalInterruptionDuration = 900;
        polar.heartRateAvg = 52;
        polar.heartRateSamples = QStringLiteral("{\"23:10\":52}");
        // The insert hands back a future, so it is waited for here; a test that queried earlier
        // could miss the row.
        insertRow(db, polarSleepsTable(), polar).waitForFinished();

        OuraSleep oura;
        oura.id = QStringLiteral("o1");
        oura.bedtimeStart = sleepRowsAt(4, 23, 0);
        oura.bedtimeEnd = sleepRowsAt(5, 7, 0);
        oura.day = QStringLiteral("2024-02-05");
        oura.totalSleepDuration = 25200;
        oura.averageHeartRate = 51.5;
        oura.type = QStringLiteral("long_sleep");
        insertRow(db, ouraSleepsTable(), oura).waitForFinished();
        // Only the id, type and bedtimes change. The day, total sleep and heart rate carry over
        // from o1, so the two rows share 2024-02-05 and are told apart by id, start and type.
        oura.id = QStringLiteral("o2");
        oura.type = QStringLiteral("rest");
        oura.bedtimeStart = sleepRowsAt(5, 14, 0);
        oura.bedtimeEnd = sleepRowsAt(5, 14, 30);
        insertRow(db, ouraSleepsTable(), oura).waitForFinished();
    }

    // Even the default endDay of 4 finds all the seeded sleeps, since an end up to a day past the
    // range still counts: 4 February 23:59 plus a day takes in o2, which ends on the 5th at 14:30.
    ValueList rows(const QStringList &variables, bool longSleepOnly = false, int endDay = 4)
    {
        return getSleepForRangeMap(db, sleepRowsAt(4, 0, 0), sleepRowsAt(endDay, 23, 59), variables, longSleepOnly)
            .result();
    }

    // Must stay above db: members are built in order and destroyed in reverse, so the directory
    // exists before the database opens and outlives it.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(SleepRangeRows, PolarInterruptionsReadAsAwakeDurationAndEndsUpToADayLaterCount)
{
    const ValueList result = rows({QStringLiteral("polar.sleep.total_interruption_duration"),
                                   QStringLiteral("polar.sleep.duration"),
                                   QStringLiteral("polar.sleep.start_time_from_midnight_minutes")});
    ASSERT_EQ(result.size(), 1u);
    const Value &row = result[0];
    EXPECT_EQ(row["polar.sleep.awake_duration"], Value(900));
    EXPECT_FALSE(row.contains(QStringLiteral("polar.sleep.total_interruption_duration")));
    // The whole span from 23:10 to 07:00, 28200 seconds; the 900 seconds of interruptions are not
    // taken off.
    EXPECT_EQ(row["polar.sleep.duration"], Value(7 * 3600 + 50 * 60));
    EXPECT_EQ(row["polar.sleep.start_time_from_midnight_minutes"], Value(23 * 60 + 10));
    EXPECT_EQ(row["id"], Value(QStringLiteral("2024-02-05")));
    EXPECT_EQ(row["integration"], Value(QStringLiteral("polar")));
    EXPECT_EQ(row["polar.sleep.start_time"], Value(sleepRowsAt(4, 23, 10)));
    EXPECT_FALSE(row.contains(QStringLiteral("polar.sleep.hr_samples")));   // not asked for
}

// A Polar night holding the 0.0 an export import stored for no breathing rate has no breathing
// figures in its row; a measured rate is there.
TEST_F(SleepRangeRows, APolarBreathingRateOfZeroIsLeftOutOfTheRow)
{
    const QStringList breathing{QStringLiteral("polar.sleep.breathing_average"),
                                QStringLiteral("polar.sleep.breathing_min"),
                                QStringLiteral("polar.sleep.breathing_max")};
    // Starts from the stored row so that the upsert meets the same key and replaces the night. A
    // second night would break the size checks of 1 below.
    PolarSleep polar = selectRows(db, polarSleepsTable()).result().at(0);
    polar.breathingRateAvg = polar.breathingRateMin = polar.breathingRateMax = 0.0;
    upsert(db, polarSleepsTable(), Companion<PolarSleep>::fromRow(polar)).waitForFinished();
    ValueList result = rows(breathing);
    ASSERT_EQ(result.size(), 1u);
    for (const QString &key : breathing)
        EXPECT_FALSE(result[0].contains(key)) << key.toStdString();

    polar.breathingRateAvg = 14.5;
    upsert(db, polarSleepsTable(), Companion<PolarSleep>::fromRow(polar)).waitForFinished();
    result = rows(breathing);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["polar.sleep.breathing_average"], Value(14.5));
}

TEST_F(SleepRangeRows, OuraDurationIsTheBedtimeSpanAndLongSleepOnlyFilters)
{
    const ValueList all = rows({QStringLiteral("oura.sleep.hr_average"), QStringLiteral("oura.sleep.duration")},
                               false, 5);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["oura.sleep.id"], Value(QStringLiteral("o2")));   // newest start first
    // 23:00 to 07:00 is 28800 seconds; the stored totalSleepDuration of 25200 is not what this key
    // reports.
    EXPECT_EQ(all[1]["oura.sleep.duration"], Value(28800));
    EXPECT_EQ(all[1]["oura.sleep.hr_average"], Value(51.5));
    EXPECT_EQ(all[1]["integration"], Value(QStringLiteral("oura")));

    const ValueList longOnly = rows({QStringLiteral("oura.sleep.hr_average")}, true, 5);
    ASSERT_EQ(longOnly.size(), 1u);
    EXPECT_EQ(longOnly[0]["oura.sleep.id"], Value(QStringLiteral("o1")));
}

TEST_F(SleepRangeRows, ProvidersByVariable)
{
    EXPECT_TRUE(rows({QStringLiteral("garmin.sleep.duration")}).empty());
    EXPECT_TRUE(rows({}).empty());
    // A custom variable names no provider, and all three seeded sleeps come back, the Polar one
    // ahead of the Oura ones.
    const ValueList custom = rows({QStringLiteral("custom.my_metric")}, false, 5);
    ASSERT_EQ(custom.size(), 3u);
    EXPECT_EQ(custom[0]["integration"], Value(QStringLiteral("polar")));
    EXPECT_EQ(custom[1]["integration"], Value(QStringLiteral("oura")));
    // Each provider is read once, however many of its variables are asked for.
    const ValueList oura = rows({QStringLiteral("oura.sleep.hr_average"), QStringLiteral("oura.sleep.sleep_score")});
    ASSERT_EQ(oura.size(), 2u);
    EXPECT_NE(oura[0]["oura.sleep.id"], oura[1]["oura.sleep.id"]);
}

TEST_F(SleepRangeRows, ASleepEndingBeforeTheStartIsLeftOut)
{
    // The latest seeded end is 5 February 14:30, before this range opens at midnight on the 6th.
    const ValueList result = getSleepForRangeMap(db, sleepRowsAt(6, 0, 0), sleepRowsAt(7, 0, 0),
                                                 {QStringLiteral("polar.sleep.hr_average")})
                                 .result();
    EXPECT_TRUE(result.empty());
}

} // namespace
} // namespace zavoriz
