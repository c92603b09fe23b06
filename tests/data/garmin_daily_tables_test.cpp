// The Garmin daily summary and stress tables on a database file made by the real migrations:
// every column required, upserts on the key, local-midnight days, JSON and text forms.

#include "data/database.h"
#include "data/schema.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/garmin_stress_entity.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Gives each test a database file of its own in a temporary folder. The tables come from opening
// the real database class once; after that the tests write and read through one plain connection,
// with no worker thread in between.
class GarminDailyTables : public ::testing::Test {
protected:
    // The opening is waited for, so the file and its tables exist before the second connection
    // opens the same file by name. The database object ends with this function, which leaves the
    // file to the test's own connection.
    void SetUp() override
    {
        ZavorizDatabase database(tmp.path());
        database.open().waitForFinished();
        connection.open(QDir(tmp.path()).filePath(getDatabaseFileName()));
    }

    // Every field a value of its own, shifted by `seed`, so a column read from another one shows.
    static GarminDailyActivity summary(const QString &id, qint64 seed)
    {
        GarminDailyActivity row;
        row.summaryId = id;
        // Apart from the id, the day is the one field that the seed does not shift, so two
        // summaries with the same id still agree on it.
        row.day = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
        row.activityType = QStringLiteral("WALKING_%1").arg(seed);
        // Seed 1 numbers the 24 integer fields 101 to 124 and seed 2 numbers them 201 to 224, so
        // steps, third in the list, is 103 or 203. The ranges of two small seeds do not meet, and
        // a swapped or stale column shows up as a wrong number.
        qint64 next = seed * 100;
        for (qint64 *field : {&row.activeKilocalories,
                              &row.bmrKilocalories,
                              &row.steps,
                              &row.stepsGoal,
                              &row.durationInSeconds,
                              &row.activeTimeInSeconds,
                              &row.startTimeInSeconds,
                              &row.startTimeOffsetInSeconds,
                              &row.floorsClimbed,
                              &row.floorsClimbedGoal,
                              &row.minHeartRateInBeatsPerMinute,
                              &row.maxHeartRateInBeatsPerMinute,
                              &row.averageHeartRateInBeatsPerMinute,
                              &row.restingHeartRateInBeatsPerMinute,
                              &row.intensityDurationGoalInSeconds,
                              &row.averageStressLevel,
                              &row.maxStressLevel,
                              &row.moderateIntensityDurationInSeconds,
                              &row.vigorousIntensityDurationInSeconds,
                              &row.stressDurationInSeconds,
                              &row.restStressDurationInSeconds,
                              &row.activityStressDurationInSeconds,
                              &row.lowStressDurationInSeconds,
                              &row.mediumStressDurationInSeconds})
            *field = ++next;
        // Halves are exact in binary, so the stored distance can be compared with ==. Seed 1 gives
        // 1235.5.
        row.distanceInMeters = 1234.5 + double(seed);
        row.timeOffsetHeartRateSamples = QStringLiteral("{\"0\": %1}").arg(60 + seed);
        row.stressQualifier = QStringLiteral("calm_%1").arg(seed);
        return row;
    }

    std::vector<GarminDailyActivity> stored()
    {
        return selectRows(connection, garminDailyActivityEntitiesTable(), QString(), {});
    }

    // Declared before the connection and therefore destroyed after it: the file is closed by the
    // time the folder is deleted.
    QTemporaryDir tmp;
    Connection connection;
};

// An update clause that left out a column would keep the first summary's value there, such as 103
// instead of 203 for the steps, and the comparison of whole rows would fail.
TEST_F(GarminDailyTables, UpsertOnTheSummaryIdKeepsTheSecondSummaryInEveryColumn)
{
    upsert(connection, garminDailyActivityEntitiesTable(),
           GarminDailyActivityEntitiesCompanion::insert(summary("garmin_uds_2024-03-31", 1)));
    const GarminDailyActivity second = summary("garmin_uds_2024-03-31", 2);
    upsert(connection, garminDailyActivityEntitiesTable(),
           GarminDailyActivityEntitiesCompanion::insert(second));
    const std::vector<GarminDailyActivity> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front(), second)
        << garminDailyActivityEntitiesTable().toString(rows.front()).toStdString();
}

// The day has two encodings: milliseconds in JSON and whole seconds in the column. In a zone at
// UTC, this day is 1711843200000 in the first and 1711843200 in the second. Midnight has no
// fraction of a second, so the column loses nothing.
TEST_F(GarminDailyTables, LocalMidnightDayReadsBackAsTheSameInstant)
{
    const GarminDailyActivity row = summary("garmin_uds_2024-03-31", 1);
    upsert(connection, garminDailyActivityEntitiesTable(), GarminDailyActivityEntitiesCompanion::insert(row));
    const std::vector<GarminDailyActivity> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().day.toMSecsSinceEpoch(), row.day.toMSecsSinceEpoch());
    const Value json = garminDailyActivityEntitiesTable().toJson(row);
    EXPECT_EQ(json["day"], Value(row.day.toMSecsSinceEpoch()));
    EXPECT_EQ(garminDailyActivityEntitiesTable().toColumns(row).value("day"),
              Value(row.day.toSecsSinceEpoch()));
    // Thirty keys in column order, each the field's name.
    ASSERT_EQ(json.size(), 30u);
    // A map sorted by name would begin with activeKilocalories, so this also shows that the column
    // order is kept.
    EXPECT_EQ(json.asMap().begin()->first, QStringLiteral("summaryId"));
    EXPECT_EQ(json["distanceInMeters"], Value(1235.5));
    EXPECT_EQ(json["stressQualifier"], Value(QStringLiteral("calm_1")));
}

TEST_F(GarminDailyTables, MapReadsPrefixedOrBareColumnNames)
{
    const GarminDailyActivity row = summary("garmin_uds_2024-03-31", 1);
    const ValueMap columns = garminDailyActivityEntitiesTable().toColumns(row);
    ValueMap prefixed;
    for (const auto &[name, value] : columns)
        prefixed.insert(QStringLiteral("g.") + name, value);
    EXPECT_EQ(garminDailyActivityEntitiesTable().map(columns), row);
    EXPECT_EQ(garminDailyActivityEntitiesTable().map(prefixed, QStringLiteral("g")), row);
    ValueMap withoutSteps = columns;
    // One null in a required column makes the whole row unreadable: tryMap gives no row instead of
    // one with 0 steps.
    withoutSteps.insert(QStringLiteral("steps"), Value());
    EXPECT_FALSE(garminDailyActivityEntitiesTable().tryMap(withoutSteps));
}

// The flag tells an insert from an update. An insert needs all thirty columns, so 30 - 1 = 29 are
// reported, in column order; an update may leave columns out.
TEST_F(GarminDailyTables, CompanionOfTheIdAloneMissesTheOtherTwentyNineForAnInsertOnly)
{
    GarminDailyActivityEntitiesCompanion idOnly;
    idOnly.set(&GarminDailyActivity::summaryId, QStringLiteral("garmin_uds_2024-03-31"));
    const auto failures = garminDailyActivityEntitiesTable().validateIntegrity(idOnly, true);
    ASSERT_EQ(failures.size(), 29u);
    EXPECT_EQ(failures.front().fieldName, QStringLiteral("day"));
    EXPECT_EQ(failures.back().fieldName, QStringLiteral("stressQualifier"));
    EXPECT_TRUE(garminDailyActivityEntitiesTable().validateIntegrity(idOnly, false).empty());
    // The refused insert writes nothing.
    EXPECT_ANY_THROW(upsert(connection, garminDailyActivityEntitiesTable(), idOnly));
    EXPECT_TRUE(stored().empty());
}

TEST_F(GarminDailyTables, RowsDifferingInDistanceAloneAreUnequal)
{
    const GarminDailyActivity a = summary("s", 1);
    GarminDailyActivity b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // Goes from 1235.5 to 1236.0 while the other 29 fields stay equal.
    b.distanceInMeters += 0.5;
    EXPECT_FALSE(a == b);
    const QString text = garminDailyActivityEntitiesTable().toString(a);
    EXPECT_TRUE(text.startsWith(QStringLiteral("GarminDailyActivity(summaryId: s, day: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(", stressQualifier: calm_1)"))) << text.toStdString();
}

// The insert companions are filled from a row, which has no rowid field, so the rowid is printed
// as absent.
TEST_F(GarminDailyTables, CompanionTextEndsWithTheAbsentRowid)
{
    const QString daily = GarminDailyActivityEntitiesCompanion::insert(summary("s", 1)).toString();
    EXPECT_TRUE(daily.startsWith(QStringLiteral("GarminDailyActivityEntitiesCompanion(summaryId: ")));
    EXPECT_TRUE(daily.endsWith(QStringLiteral(", rowid: Value.absent())"))) << daily.toStdString();
    const GarminStressEntity stress{"st",
                                    QDateTime(QDate(2024, 3, 31), QTime(0, 0)),
                                    QDateTime(QDate(2024, 3, 31), QTime(0, 0)),
                                    3600,
                                    "{}",
                                    "{}"};
    const QString text = GarminStressEntitiesCompanion::insert(stress).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("GarminStressEntitiesCompanion(id: ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", rowid: Value.absent())"))) << text.toStdString();
}

TEST_F(GarminDailyTables, StressUpsertKeepsOneRowPerId)
{
    const QDateTime day(QDate(2024, 3, 31), QTime(0, 0));
    const GarminStressEntity first{"st", day, day.addSecs(60), 3600, "{\"0\": 20}", "{\"0\": 80}"};
    // Differs from the first row in each value but the id and the day, including a change from a
    // positive to a negative number, so equality below means that those columns were all replaced.
    const GarminStressEntity second{"st", day, day.addSecs(120), -18000, "{\"0\": 30}", "{\"0\": 70}"};
    upsert(connection, garminStressEntitiesTable(), GarminStressEntitiesCompanion::insert(first));
    upsert(connection, garminStressEntitiesTable(), GarminStressEntitiesCompanion::insert(second));
    const std::vector<GarminStressEntity> rows =
        selectRows(connection, garminStressEntitiesTable(), QString(), {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front(), second);
}

} // namespace
} // namespace zavoriz
