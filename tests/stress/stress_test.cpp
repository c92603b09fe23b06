/*
 * Checks how stress data from three sources becomes StressModel records. The parameterised cases
 * turn a Garmin row's JSON of sample levels into time totals and a day summary. A second test pins
 * the map, text, equality and hash forms of a hand-built model. The last one writes Oura, Polar
 * and Garmin rows to a temporary database and reads them back through the range query, checking
 * order and date bounds.
 */
#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_stress_entity.h"
#include "data/tables/polar_cardio_load_entity.h"
#include "stress/garmin/garmin_stress_entity.h"
#include "stress/stress_queries.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::awaitFuture;

namespace {

// Local time, so a test's dates and range bounds share one time zone; hour 0 makes a bound equal
// to a row's own date.
QDateTime stressDay(int day, int hour = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::LocalTime);
}

GarminStressEntity garminRow(const QString &levels)
{
    GarminStressEntity row;
    row.id = QStringLiteral("g");
    row.date = stressDay(5);
    row.startTime = stressDay(5);
    row.timeOffsetStressLevelValues = levels;
    row.timeOffsetBodyBatteryValues = QStringLiteral("{}");
    return row;
}

// One case: the level JSON maps a sample's offset in seconds to its level, and the two totals are
// in seconds.
struct GarminStressCase {
    // Becomes the generated test's name suffix, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    const char *levels;
    double stressHigh;
    double recoveryHigh;
    const char *summary;
};

class GarminStress : public ::testing::TestWithParam<GarminStressCase> {};

TEST_P(GarminStress, CountsHighAndLowLevelsForTheSampleSpacing)
{
    const StressModel stress = stressFromGarmin(garminRow(QString::fromUtf8(GetParam().levels)));
    EXPECT_EQ(stress.stressHigh, GetParam().stressHigh);
    EXPECT_EQ(stress.recoveryHigh, GetParam().recoveryHigh);
    EXPECT_EQ(stress.daySummary, QString::fromUtf8(GetParam().summary));
    EXPECT_EQ(stress.integration, "garmin");
}

// A level of 71 is high and 70 is not; 20 is recovery and 30 is not; 75.0 and a string count as
// neither. In three_minute_spacing, two high samples of 180 seconds give 360 and one low sample
// gives 180; the wider gap from 360 to 900 does not stretch the spacing. A lone sample counts for
// 60. High at exactly twice the recovery (120 to 60) still reads as elevated.
INSTANTIATE_TEST_SUITE_P(
    Levels, GarminStress,
    ::testing::Values(GarminStressCase{"empty", "{}", 0, 0, "Balanced"},
                      GarminStressCase{"one_high_sample", R"({"0": 71})", 60, 0, "High stress day"},
                      GarminStressCase{"elevated", R"({"0": 71, "60": 71, "120": 10})", 120, 60, "Elevated stress"},
                      GarminStressCase{"balanced", R"({"0": 71, "60": 10})", 60, 60, "Balanced"},
                      GarminStressCase{"recovery", R"({"0": 10, "60": 10, "120": 71})", 60, 120, "Good recovery"},
                      GarminStressCase{"bounds_count_nowhere", R"({"0": 70, "60": 30, "120": 75.0, "180": "x"})", 0, 0,
                                       "Balanced"},
                      GarminStressCase{"negative_is_recovery", R"({"0": -1})", 0, 60, "Good recovery"},
                      GarminStressCase{"three_minute_spacing", R"({"0": 80, "180": 80, "360": 20, "900": 50})", 360,
                                       180, "Elevated stress"},
                      GarminStressCase{"not_json", "not json", 0, 0, "Balanced"},
                      GarminStressCase{"json_null", "null", 0, 0, "Balanced"}),
    [](const ::testing::TestParamInfo<GarminStressCase> &info) { return std::string(info.param.name); });

TEST(StressModelForms, PrefixedMapsKeepTheIntegrationsApart)
{
    StressModel polar;
    polar.id = QStringLiteral("p");
    polar.date = stressDay(5);
    polar.integration = QStringLiteral("polar");
    polar.cardioLoad = 42.5;
    polar.cardioLoadStatus = QStringLiteral("MAINTAINING");
    const Value map = polar.toMapDomainPrefixed();
    // One entry more than toMap() below; an assertion, so the key checks run only on a map of the
    // right size.
    ASSERT_EQ(map.size(), 18u);
    EXPECT_EQ(map.asMap().keys().front(), "domainType");
    EXPECT_EQ(map["domainType"], Value("stress"));
    EXPECT_EQ(map["polar.stress.day_summary"], Value(""));
    EXPECT_TRUE(map["polar.stress.resilience_level"].isNull());
    EXPECT_EQ(map["polar.stress.cardio_load"], Value(42.5));
    EXPECT_EQ(map["polar.stress.date"], Value(stressDay(5).toMSecsSinceEpoch()));
    EXPECT_EQ(polar.toMap().size(), 17u);
    EXPECT_EQ(polar.toString(),
              QStringLiteral("StressModel(id: p, date: %1, stressHigh: 0.0, recoveryHigh: 0.0, daySummary: , "
                             "cardioLoad: 42.5, strain: null, tolerance: null, cardioLoadRatio: null, veryLowLevel: "
                             "null, lowLevel: null, mediumLevel: null, highLevel: null, veryHighLevel: null)")
                  .arg(Value(stressDay(5)).toString()));

    StressModel other = polar;
    other.integration = QStringLiteral("oura");
    // Equality leaves the integration out, so equal models must hash alike; cardioLoadStatus does
    // take part, as the reset below shows.
    EXPECT_EQ(polar, other);
    EXPECT_EQ(qHash(polar), qHash(other));
    other.cardioLoadStatus.reset();
    EXPECT_NE(polar, other);
}

class StressQuery : public ::testing::Test {
protected:
    // Declared before the database: the directory exists when the database is built, and is
    // removed only after the database is destroyed.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
};

TEST_F(StressQuery, OuraThenPolarThenGarminEachNewestFirstBothEndsIncluded)
{
    EXPECT_TRUE(awaitFuture(getStressForRange(database, stressDay(1), stressDay(9))).empty());
    for (int day : {4, 6}) {
        OuraStressEntity oura{QStringLiteral("o%1").arg(day), stressDay(day), 3600, 1800, "restored", 0, 0, 0, "solid"};
        // Inserts return futures; waiting here makes the row present before the query runs.
        insertRow(database, ouraStressEntitiesTable(), oura, OnConflict::Replace).waitForFinished();
    }
    PolarCardioLoadEntity polar;
    polar.id = QStringLiteral("p5");
    polar.date = stressDay(5);
    polar.cardioLoad = 80;
    insertRow(database, polarCardioLoadEntitiesTable(), polar, OnConflict::Replace).waitForFinished();
    GarminStressEntity garmin = garminRow(R"({"0": 71})");
    insertRow(database, garminStressEntitiesTable(), garmin, OnConflict::Replace).waitForFinished();
    GarminStressEntity late = garminRow("{}");
    late.id = QStringLiteral("late");
    late.date = stressDay(7);
    insertRow(database, garminStressEntitiesTable(), late, OnConflict::Replace).waitForFinished();

    // Rows on days 4 and 6 lie exactly on the bounds and are returned, while the one on day 7 is
    // not.
    const std::vector<StressModel> records = awaitFuture(getStressForRange(database, stressDay(4), stressDay(6)));
    QStringList ids;
    for (const StressModel &record : records)
        ids << record.id;
    // Sources are joined one after another, not merged by date: o4 comes before p5 although it is
    // a day older.
    EXPECT_EQ(ids, (QStringList{"o6", "o4", "p5", "g"}));
    EXPECT_EQ(records[0].resilienceLevel, QStringLiteral("solid"));
    EXPECT_FALSE(records[0].cardioLoad.has_value());
    EXPECT_EQ(records[2].cardioLoad, 80.0);
    EXPECT_EQ(records[2].daySummary, "");
    EXPECT_EQ(records[3].daySummary, "High stress day");
}

}  // namespace
