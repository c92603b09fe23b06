// The Oura daily activity, stress and sensing tables on a database file made by the real
// migrations: required columns, nullable heart rates and sensing values, keys and date-times.

#include "data/database.h"
#include "data/schema.h"
#include "data/table_statements.h"
#include "data/tables/oura_activity.h"
#include "data/tables/oura_sensing_entity.h"
#include "data/tables/oura_stress_entity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Each test gets its own temporary directory and database file, so rows written by one test cannot
// be seen by another.
class OuraDailyTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database object is needed only to create the file and its tables. Waiting for open()
        // to finish matters, because the plain connection opened next expects the tables to be
        // there already. The object goes away when SetUp returns, and the tests then work through
        // the connection alone.
        ZavorizDatabase database(tmp.path());
        database.open().waitForFinished();
        connection.open(QDir(tmp.path()).filePath(getDatabaseFileName()));
    }

    // Fills the row but leaves the three heart rates unset, so tests can use it both as the
    // smallest valid row and as the expected value after a read.
    static OuraActivity activity(const QString &id)
    {
        OuraActivity row;
        row.id = id;
        row.steps = 9000;
        row.averageMetMinutes = 1.5;
        row.class5min = QStringLiteral("0011");
        row.metSamples = QStringLiteral("0.9,1.2");
        row.metSampleInterval = 60;
        row.metSampleTimeStamp = QDateTime::fromSecsSinceEpoch(1709856000);
        row.day = QDateTime::fromSecsSinceEpoch(1709856000);
        return row;
    }
    // The braces fill the fields by position, in the order of the key list checked in the stress
    // test: 1800 is recoveryHigh, and 70, 60 and 50 are the two contributors and stress.
    // Reordering the struct's fields would silently shift these values.
    static OuraStressEntity stress(const QString &id, double high, const QString &level)
    {
        return {id, QDateTime::fromSecsSinceEpoch(1709856000), high, 1800, "normal", 70, 60, 50, level};
    }
    // The table name is joined into the SQL text because a name cannot be a bound parameter;
    // callers pass literals.
    qint64 count(const char *table)
    {
        return connection.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // Declared before the connection so that it is destroyed after it: the connection is gone
    // before the directory and its database file are removed.
    QTemporaryDir tmp;
    Connection connection;
};

TEST_F(OuraDailyTables, ActivityNeedsEveryColumnButTheHeartRates)
{
    // Clearing a field makes it absent in the companion, which differs from holding a null. The
    // missing day is reported by validateIntegrity as a single failure, while upsert turns it into
    // an exception and must leave the table empty.
    OuraActivitySummaryCompanion withoutDay = OuraActivitySummaryCompanion::insert(activity("a1"));
    withoutDay.clear(&OuraActivity::day);
    const auto failures = ouraActivitySummaryTable().validateIntegrity(withoutDay, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], (IntegrityFailure{"day", kRequiredMessage}));
    EXPECT_THROW(upsert(connection, ouraActivitySummaryTable(), withoutDay), DatabaseError);
    EXPECT_EQ(count("oura_activity_summary"), 0);

    const OuraActivitySummaryCompanion plain = OuraActivitySummaryCompanion::insert(activity("a1"));
    // insert() leaves an unset optional absent instead of present with null, and a nullable column
    // may be absent without failing validation.
    EXPECT_FALSE(plain.isPresent(&OuraActivity::averageHeartRate));
    EXPECT_TRUE(ouraActivitySummaryTable().validateIntegrity(plain, true).empty());
    upsert(connection, ouraActivitySummaryTable(), plain);

    const OuraActivity read = ouraActivitySummaryTable().map(
        connection.query(QStringLiteral("SELECT * FROM oura_activity_summary")).at(0));
    EXPECT_FALSE(read.averageHeartRate);
    EXPECT_FALSE(read.maxHeartRate);
    EXPECT_FALSE(read.minHeartRate);
    EXPECT_EQ(read, activity("a1"));
    // Needs its own check, since QDateTime equality compares the instant and would accept the same
    // moment in UTC.
    EXPECT_EQ(read.day.timeSpec(), Qt::LocalTime);
    const Value json = ouraActivitySummaryTable().toJson(read);
    EXPECT_TRUE(json["averageHeartRate"].isNull());
    // JSON carries milliseconds while the column holds seconds, so 1709856000 becomes
    // 1709856000000.
    EXPECT_EQ(json["day"], Value(1709856000000LL));
    // Pins the size of the JSON object; adding or removing a JSON key means changing this count.
    EXPECT_EQ(json.asMap().keys().size(), 35u);
    EXPECT_FALSE(ouraActivitySummaryTable().toColumns(read).contains(QStringLiteral("average_heart_rate")));
    EXPECT_TRUE(
        ouraActivitySummaryTable().toString(read).startsWith(QStringLiteral("OuraActivity(id: a1, ")));
    EXPECT_TRUE(ouraActivitySummaryTable().toString(read).contains(QStringLiteral("averageHeartRate: null")));

    // An upsert of the same id without heart rates leaves the stored ones as they were.
    connection.execute(QStringLiteral("UPDATE oura_activity_summary SET average_heart_rate = 61"));
    OuraActivity again = activity("a1");
    again.steps = 12000;
    upsert(connection, ouraActivitySummaryTable(), OuraActivitySummaryCompanion::insert(again));
    // In SQL, joining with NULL gives NULL, so this one comparison fails if the upsert wiped the
    // heart rate as well as if the steps were not updated. It also relies on 61 being held as an
    // integer, since SQLite would write a real as 61.0.
    EXPECT_EQ(connection.queryValue(
                  QStringLiteral("SELECT steps || ' ' || average_heart_rate FROM oura_activity_summary")),
              Value(QStringLiteral("12000 61")));
}

TEST_F(OuraDailyTables, ActivityRowsReadUnderATablePrefixAndTheAliasNamesTheTable)
{
    upsert(connection, ouraActivitySummaryTable(), OuraActivitySummaryCompanion::insert(activity("a1")));
    const ValueMap bare = connection.query(QStringLiteral("SELECT * FROM oura_activity_summary")).at(0);
    // Builds the row shape of a join, where each column name carries its table's alias, such as
    // "o.steps". The bare "steps" of 1 is a decoy: reading 9000 shows that the prefixed entry was
    // used.
    ValueMap prefixed;
    for (const auto &[name, value] : bare)
        prefixed.insert(QStringLiteral("o.") + name, value);
    prefixed.insert(QStringLiteral("steps"), Value(1)); // a bare name is not read under a prefix
    EXPECT_EQ(ouraActivitySummaryTable().map(prefixed, QStringLiteral("o")).steps, 9000);
    EXPECT_THROW(ouraActivitySummaryTable().map(prefixed), DatabaseError); // no bare id, day, ...

    EXPECT_EQ(ouraActivitySummaryTable().aliasedName(), QStringLiteral("oura_activity_summary"));
    // In an SQLite upsert, "excluded" names the row that was to be inserted. The alias changes
    // only the name used in expressions; the real table name stays available.
    const Table<OuraActivity> excluded = ouraActivitySummaryTable().createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.actualTableName(), QStringLiteral("oura_activity_summary"));
}

TEST_F(OuraDailyTables, StressNeedsItsLevelAndASecondWriteOfAnIdReplacesTheValues)
{
    OuraStressEntitiesCompanion withoutLevel =
        OuraStressEntitiesCompanion::insert(stress("s1", 3600, "solid"));
    withoutLevel.clear(&OuraStressEntity::level);
    const auto failures = ouraStressEntitiesTable().validateIntegrity(withoutLevel, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fieldName, QStringLiteral("level"));
    EXPECT_THROW(upsert(connection, ouraStressEntitiesTable(), withoutLevel), DatabaseError);
    EXPECT_EQ(count("oura_stress_entities"), 0);

    upsert(connection, ouraStressEntitiesTable(),
           OuraStressEntitiesCompanion::insert(stress("s1", 3600, "solid")));
    // Same id as the row just written, so 900 and "strong" replace 3600 and "solid" and the table
    // still holds one row.
    upsert(connection, ouraStressEntitiesTable(),
           OuraStressEntitiesCompanion::insert(stress("s1", 900, "strong")));
    const std::vector<OuraStressEntity> rows = selectRows(connection, ouraStressEntitiesTable());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], stress("s1", 900, "strong"));
    // Compares vectors, so the order of the JSON keys is checked along with their names.
    EXPECT_EQ(
        ouraStressEntitiesTable().toJson(rows[0]).asMap().keys(),
        (std::vector<QString>{"id", "date", "stressHigh", "recoveryHigh", "daySummary",
                              "contributorSleepRecovery", "contributorDaytimeRecovery", "stress", "level"}));
}

TEST_F(OuraDailyTables, SensingRowsAreKeyedByTheirTimestampAndMayLackEveryValue)
{
    const QDateTime day = QDateTime::fromSecsSinceEpoch(1709856000);
    // Every row shares the same date and differs only in timestamp, which makes the offset alone
    // decide whether two rows collide.
    const auto sensing = [&](qint64 offsetSeconds, std::optional<double> vo2Max) {
        OuraSensingEntity row;
        row.date = day;
        row.timestamp = day.addSecs(offsetSeconds);
        row.vo2Max = vo2Max;
        return row;
    };
    const OuraSensingEntitiesCompanion bare = OuraSensingEntitiesCompanion::insert(sensing(0, std::nullopt));
    EXPECT_TRUE(ouraSensingEntitiesTable().validateIntegrity(bare, true).empty());
    upsert(connection, ouraSensingEntitiesTable(), bare);
    // Uses IS NULL because a comparison with = NULL is never true in SQL and would count nothing.
    EXPECT_EQ(connection.queryValue(
                  QStringLiteral("SELECT COUNT(*) FROM oura_sensing_entities WHERE cardiovascular_age IS "
                                 "NULL AND vo2_max IS NULL AND spo2_percentage IS NULL AND "
                                 "breathing_disturbance_index IS NULL")),
              Value(1));

    // Another timestamp of the same day is a second row; the same timestamp updates the first.
    upsert(connection, ouraSensingEntitiesTable(), OuraSensingEntitiesCompanion::insert(sensing(3600, 41)));
    // Offset 0 hits the row written first, so the two upserts add only one row: the count is 2,
    // and the vo2_max of the first goes from NULL to 44.
    upsert(connection, ouraSensingEntitiesTable(), OuraSensingEntitiesCompanion::insert(sensing(0, 44)));
    EXPECT_EQ(count("oura_sensing_entities"), 2);
    // The key is bound as whole seconds, the form in which the timestamp column stores it.
    EXPECT_EQ(
        connection.queryValue(QStringLiteral("SELECT vo2_max FROM oura_sensing_entities WHERE timestamp = ?"),
                              {Value(1709856000LL)}),
        Value(44.0));

    OuraSensingEntitiesCompanion withoutDate = OuraSensingEntitiesCompanion::insert(sensing(7200, 40));
    withoutDate.clear(&OuraSensingEntity::date);
    const auto failures = ouraSensingEntitiesTable().validateIntegrity(withoutDate, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fieldName, QStringLiteral("date"));

    // An unset optional is dropped from the column map, leaving just the two required columns, yet
    // it reads as null in JSON and prints as "null" in the text form.
    const OuraSensingEntity absent = sensing(0, std::nullopt);
    const ValueMap columns = ouraSensingEntitiesTable().toColumns(absent);
    EXPECT_EQ(columns.keys(), (std::vector<QString>{"date", "timestamp"}));
    const Value json = ouraSensingEntitiesTable().toJson(absent);
    EXPECT_TRUE(json["vo2Max"].isNull());
    EXPECT_TRUE(json["breathingDisturbanceIndex"].isNull());
    EXPECT_TRUE(ouraSensingEntitiesTable().toString(absent).contains(QStringLiteral("vo2Max: null")));
}

TEST_F(OuraDailyTables, DateTimesAreStoredInWholeSecondsAndReadAsLocalTime)
{
    OuraStressEntity row = stress("s1", 3600, "solid");
    // The 789 milliseconds and the UTC spec are both there to be lost: 1709856000789 is stored as
    // 1709856000 and comes back as 1709856000000 in local time. A row with a sub-second date
    // therefore does not equal itself after a round trip.
    row.date = QDateTime::fromMSecsSinceEpoch(1709856000789, Qt::UTC);
    upsert(connection, ouraStressEntitiesTable(), OuraStressEntitiesCompanion::insert(row));
    EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT date FROM oura_stress_entities")),
              Value(1709856000LL));
    const std::vector<OuraStressEntity> rows = selectRows(connection, ouraStressEntitiesTable());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date.toMSecsSinceEpoch(), 1709856000000);
    EXPECT_EQ(rows[0].date.timeSpec(), Qt::LocalTime);
}

} // namespace
} // namespace zavoriz
