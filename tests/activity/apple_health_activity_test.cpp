/*
 * Checks how Apple Health samples become database rows: activity samples are summed into one row
 * per source and local day, while vitals stay one row per sample. The points are built in memory,
 * run through a processor, saved to a database in a temporary folder and read back, so processor,
 * batch saver and table mapping are tested together. The daily vital statistics are a plain
 * calculation and need no database.
 */
#include "activity/apple_health/apple_health_activity_processor.h"
#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// The uuid is made of the type and the start second, so two points of one type at one time would
// share it. Times are handed over in UTC, although the tests expect local days.
HealthDataPoint healthPoint(const QString &type, double value, const QDateTime &start, const QString &source = "a.b",
                            const QString &device = "unknown")
{
    HealthDataPoint point;
    point.uuid = QStringLiteral("u-%1-%2").arg(type).arg(start.toSecsSinceEpoch());
    point.value = value;
    point.dataType = type;
    point.unit = type == QLatin1String("BLOOD_OXYGEN") ? QStringLiteral("PERCENT") : QStringLiteral("COUNT");
    point.dateFrom = start.toUTC();
    point.dateTo = start.toUTC().addSecs(600);
    point.sourceDeviceId = device;
    point.sourceId = source;
    point.sourceName = source == QLatin1String("a_b") ? QStringLiteral("Second") : QStringLiteral("Watch");
    return point;
}

QDateTime localAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// The ids end in the ISO date, so ordering by id puts the days of one source in time order and the
// tests can index them.
std::vector<AppleHealthActivity> rowsOf(const std::vector<AppleHealthActivitiesCompanion> &companions)
{
    QTemporaryDir dir;
    ZavorizDatabase database(dir.path());
    awaitFuture(batchSaveAppleHealthActivitiesToDb(database, companions));
    return awaitFuture(selectRows(database, appleHealthActivitiesTable(), QStringLiteral("ORDER BY id")));
}

TEST(AppleHealthActivity, StepsOfADayAddUpAndRoundAndEachSourceDayIsARow)
{
    // 1000.4 + 500 + 0.2 = 1500.6 gives 1501 steps; rounding each sample first would give 1500.
    // The 23:59 sample has to stay on the 5th whatever its UTC day is.
    const auto rows = rowsOf(AppleHealthActivityProcessor::processActivityData(
        {healthPoint("STEPS", 1000.4, localAt(5, 8)), healthPoint("STEPS", 500, localAt(5, 12)),
         healthPoint("STEPS", 0.2, localAt(5, 23, 59)), healthPoint("STEPS", 10, localAt(6, 7)),
         healthPoint("EXERCISE_TIME", 60, localAt(5, 9)), healthPoint("EXERCISE_TIME", 30, localAt(5, 10), "a_b", "W1"),
         healthPoint("FLIGHTS_CLIMBED", 2.5, localAt(5, 11), "a_b", "W2")}));
    ASSERT_EQ(rows.size(), 2u);   // a.b and a_b are one source; the 6th is a day of its own
    EXPECT_EQ(rows[0].id, "a_b_2024-03-05");
    EXPECT_EQ(rows[0].day, "2024-03-05");
    EXPECT_EQ(rows[0].date, localAt(5, 0));
    EXPECT_EQ(rows[0].steps, 1501);
    EXPECT_EQ(rows[0].exerciseTime, 2);   // 90 / 60 = 1.5, away from zero
    EXPECT_EQ(rows[0].flightsClimbed, 3);
    EXPECT_FALSE(rows[0].activeEnergyBurned.has_value());
    // Devices appear once each, in the order the points bring them. The name is that of the first
    // point, not the "Second" of the a_b points.
    EXPECT_EQ(rows[0].sourceDevices, R"(["unknown","W1","W2"])");
    EXPECT_EQ(rows[0].sourceName, "Watch");
    EXPECT_EQ(rows[1].id, "a_b_2024-03-06");
    EXPECT_EQ(rows[1].steps, 10);
    EXPECT_TRUE(AppleHealthActivityProcessor::processActivityData({}).empty());
}

TEST(AppleHealthVitals, OneRowPerSampleUnderItsSourceAndUuid)
{
    HealthDataPoint hrv = healthPoint("HEART_RATE_VARIABILITY_SDNN", 44.5, localAt(5, 3), "x.y");
    hrv.uuid = QStringLiteral("U");
    hrv.recordingMethod = QStringLiteral("automatic");
    const auto companions =
        AppleHealthVitalsProcessor::processVitalsData({hrv, healthPoint("BLOOD_OXYGEN", 97, localAt(5, 4))});
    QTemporaryDir dir;
    ZavorizDatabase database(dir.path());
    awaitFuture(batchSaveAppleHealthVitalsToDb(database, companions));
    // Saving the same companions again must meet the same ids and leave two rows.
    awaitFuture(batchSaveAppleHealthVitalsToDb(database, companions));
    const auto rows = awaitFuture(selectRows(database, appleHealthVitalsTable(), QStringLiteral("ORDER BY timestamp")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "x_y_U");
    EXPECT_EQ(rows[0].dataType, "hrv_sdnn");
    EXPECT_EQ(rows[0].value, 44.5);
    EXPECT_EQ(rows[0].recordingMethod, "automatic");
    EXPECT_EQ(rows[1].dataType, "blood_oxygen");
    EXPECT_EQ(rows[1].unit, "PERCENT");
    EXPECT_EQ(mapHealthDataTypeToString("DISTANCE_WALKING_RUNNING"), "walking_running_distance");
    EXPECT_EQ(mapHealthDataTypeToString("Body_Mass"), "body_mass");
    HealthDataPoint workout = hrv;
    // A workout value is not a number, so it cannot become a vital and the processor throws.
    workout.value = HealthWorkoutValue{};
    EXPECT_THROW(AppleHealthVitalsProcessor::processVitalsData({workout}), std::invalid_argument);
}

TEST(AppleHealthVitals, DailyStatisticsIncludeZeros)
{
    const auto vital = [](double value) {
        AppleHealthVital row;
        row.value = value;
        return row;
    };
    // (60 + 0 + 75) / 3 = 45; leaving the zero out would give an average of 67.5 and a minimum of
    // 60.
    const Value stats = calculateDailyVitalStats({vital(60), vital(0), vital(75)});
    EXPECT_EQ(stats.toString(), "{average: 45.0, min: 0.0, max: 75.0, count: 3, samples: 3}");
    EXPECT_EQ(calculateDailyVitalStats({vital(58)})["max"].toDouble(), 58.0);
    EXPECT_EQ(calculateDailyVitalStats({}).size(), 0u);
}

}  // namespace
