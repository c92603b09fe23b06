#include "sleep/data/sleep_lookups.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"
#include "sleep/sleep_workbench_data.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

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
        polar.heartRateSamples = QStringLiteral(R"({"23:30":52,"00:30":48})");
        insertRow(db, polarSleepsTable(), polar).waitForFinished();

        GarminSleep garmin;
        garmin.summaryId = QStringLiteral("g1");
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

TEST_F(SleepLookups, ADayGivesOuraThenPolarAndGarminNothing)
{
    const std::vector<Sleep> day = getSleepForDate(db, kLookupNight).result();
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0].integration, QStringLiteral("oura"));
    EXPECT_EQ(day[1].integration, QStringLiteral("polar"));
    EXPECT_TRUE(getSleepForDate(db, kLookupNight, QStringLiteral("garmin")).result().empty());
    EXPECT_EQ(getSleepForDate(db, kLookupNight, QStringLiteral("polar")).result().size(), 1u);
}

TEST_F(SleepLookups, ById)
{
    const auto polar = getSleepById(db, QStringLiteral("2024-03-05-polar"), QStringLiteral("Polar")).result();
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->sleepScore, 90);
    EXPECT_EQ(getSleepById(db, QStringLiteral("2024-03-05")).result()->integration, QStringLiteral("polar"));
    EXPECT_EQ(getSleepById(db, QStringLiteral("o1")).result()->integration, QStringLiteral("oura"));
    EXPECT_EQ(getSleepById(db, QStringLiteral("g1")).result()->integration, QStringLiteral("garmin"));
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

    const ValueMap map = records[1].toMapDomainPrefixed();
    EXPECT_EQ(map.keys().front(), QStringLiteral("domainType"));
    EXPECT_EQ(map.value(QStringLiteral("polar.sleep.date")),
              Value(QDateTime(kLookupNight, QTime(0, 0)).toMSecsSinceEpoch()));
    EXPECT_TRUE(map.contains(QStringLiteral("polar.sleep.hr_samples")));
    EXPECT_FALSE(map.contains(QStringLiteral("polar.sleep.breathing_samples")));
    EXPECT_TRUE(map.contains(QStringLiteral("polar.sleep.breathing_average")));
    EXPECT_EQ(map.value(QStringLiteral("polar.sleep.hr_samples")).size(), 2u);
}

TEST_F(SleepLookups, AveragesOverTheLast28Days)
{
    const QDateTime now(kLookupNight, QTime(12, 0));
    const ValueMap averages =
        getAverageForSleepFields(db, {QStringLiteral("sleep_score"), QStringLiteral("hr_average")}, now).result();
    EXPECT_EQ(averages.value(QStringLiteral("sleep_score")).toDouble(), 80.0);
    const ValueMap none = getAverageForSleepFields(db, {QStringLiteral("sleep_score")}, now.addDays(60)).result();
    EXPECT_EQ(none.value(QStringLiteral("sleep_score")).toDouble(), 0.0);
}

} // namespace
} // namespace zavoriz
