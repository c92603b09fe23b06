// The Polar daily activity summary table on a database file made by the real migrations: the row
// id SQLite assigns, upserts that keep the heart rates they do not carry, the required columns
// and the date-times in whole seconds.

#include "data/database.h"
#include "data/schema.h"
#include "data/table_statements.h"
#include "data/tables/polar_activity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Each test gets its own fixture object and so its own temporary directory and database file,
// which is why row ids start at 1 in every test. `tmp` is declared before `connection`, so the
// connection is destroyed first and the file is no longer in use by it when the directory is
// removed.
class PolarActivitySummaryTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening the full database object is what puts the tables into the file. The wait
        // matters: a plain connection opened before the work has finished could find the table
        // missing.
        ZavorizDatabase database(tmp.path());
        database.open().waitForFinished();
        connection.open(QDir(tmp.path()).filePath(getDatabaseFileName()));
    }

    // Fills one day's row but leaves the id, the heart rates and the two sample fields at their
    // defaults, which the tests rely on.
    static PolarActivity day(const QDate &date, qint64 steps)
    {
        PolarActivity row;
        row.date = date.startOfDay();
        // The 450 milliseconds are there to be lost: 23:05:07.450 has to read back as 23:05:07.
        row.created = QDateTime(date, QTime(23, 5, 7, 450));
        row.calories = 2400;
        row.activeCalories = 600;
        row.duration = QStringLiteral("PT24H");
        row.activeSteps = steps;
        row.sedentaryTimeSeconds = 30000;
        return row;
    }

    QTemporaryDir tmp;
    Connection connection;
};

TEST_F(PolarActivitySummaryTable, AnInsertWithoutIdGetsTheNextRowIdAndDateTimesKeepWholeSeconds)
{
    const PolarActivitySummaryCompanion first =
        PolarActivitySummaryCompanion::insert(day(QDate(2024, 3, 5), 9000));
    // insert() leaves the id out of the companion even though the row has an id field, so SQLite
    // picks the number that upsert() returns.
    EXPECT_FALSE(first.isPresent(&PolarActivity::id));
    EXPECT_EQ(upsert(connection, polarActivitySummaryTable(), first), 1);
    EXPECT_EQ(upsert(connection, polarActivitySummaryTable(),
                     PolarActivitySummaryCompanion::insert(day(QDate(2024, 3, 6), 7000))),
              2);

    const std::vector<PolarActivity> rows =
        selectRows(connection, polarActivitySummaryTable(), QStringLiteral("ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].date, QDate(2024, 3, 5).startOfDay());
    EXPECT_EQ(rows[0].date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(rows[0].created, QDateTime(QDate(2024, 3, 5), QTime(23, 5, 7)));
    // Reads the raw column to show that the database holds seconds, while the JSON form checked
    // further down holds the same instant in milliseconds.
    EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT date FROM polar_activity_summary WHERE id = 1")),
              Value(QDate(2024, 3, 5).startOfDay().toSecsSinceEpoch()));

    // Heart rates never filled: null in the JSON, left out of the column map.
    const Value json = polarActivitySummaryTable().toJson(rows[0]);
    for (const char *key : {"averageHeartRate", "maxHeartRate", "minHeartRate"})
        EXPECT_TRUE(json[key].isNull()) << key;
    EXPECT_EQ(json["date"], Value(QDate(2024, 3, 5).startOfDay().toMSecsSinceEpoch()));
    EXPECT_EQ(json.asMap().keys().size(), 20u);
    const ValueMap columns = polarActivitySummaryTable().toColumns(rows[0]);
    for (const char *column : {"average_heart_rate", "max_heart_rate", "min_heart_rate"})
        EXPECT_FALSE(columns.contains(QLatin1String(column))) << column;
    EXPECT_TRUE(
        polarActivitySummaryTable().toString(rows[0]).startsWith(QStringLiteral("PolarActivity(id: 1, ")));
}

TEST_F(PolarActivitySummaryTable, AnUpsertOfAKnownIdKeepsTheColumnsItDoesNotCarry)
{
    PolarActivity row = day(QDate(2024, 3, 5), 9000);
    row.id = 1709596800000;
    // Because insert() drops the id, it has to be set by hand; without it the second upsert would
    // add a row instead of meeting the first one.
    upsert(connection, polarActivitySummaryTable(),
           PolarActivitySummaryCompanion::insert(row).set(&PolarActivity::id, row.id));
    // Plain SQL fills the heart rates, so the record in `row` knows nothing of them and the next
    // companion does not carry them.
    connection.execute(QStringLiteral("UPDATE polar_activity_summary SET average_heart_rate = 61, "
                                      "max_heart_rate = 150, min_heart_rate = 44"));
    row.activeSteps = 12000;
    upsert(connection, polarActivitySummaryTable(),
           PolarActivitySummaryCompanion::insert(row).set(&PolarActivity::id, row.id));

    const std::vector<PolarActivity> rows = selectRows(connection, polarActivitySummaryTable());
    // One row proves that the second upsert updated: the steps went from 9000 to 12000 and the
    // heart rates stayed at 61, 150 and 44.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].activeSteps, 12000);
    EXPECT_EQ(rows[0].averageHeartRate, 61);
    EXPECT_EQ(rows[0].maxHeartRate, 150);
    EXPECT_EQ(rows[0].minHeartRate, 44);
}

TEST_F(PolarActivitySummaryTable, HeartRatesAloneLackTheEightRequiredColumnsOnlyForAnInsert)
{
    PolarActivitySummaryCompanion heartRates;
    heartRates.set(&PolarActivity::averageHeartRate, qint64(60))
        .set(&PolarActivity::maxHeartRate, qint64(150))
        .set(&PolarActivity::minHeartRate, qint64(44));
    std::vector<QString> missing;
    for (const IntegrityFailure &failure : polarActivitySummaryTable().validateIntegrity(heartRates, true)) {
        EXPECT_EQ(failure.message, kRequiredMessage);
        missing.push_back(failure.fieldName);
    }
    // Failures come in column order and carry field names such as activeCalories, not column names
    // such as active_calories.
    EXPECT_EQ(missing, (std::vector<QString>{"date", "created", "calories", "activeCalories", "duration",
                                             "activeSteps", "stepSamples", "zoneSamples"}));
    EXPECT_TRUE(polarActivitySummaryTable().validateIntegrity(heartRates, false).empty());
    // An upsert is held to the insert rules, since its row may not exist yet, so heart rates alone
    // are refused and the table stays empty.
    EXPECT_THROW(upsert(connection, polarActivitySummaryTable(), heartRates), DatabaseError);
    EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT COUNT(*) FROM polar_activity_summary")),
              Value(qint64(0)));
}

} // namespace
} // namespace zavoriz
