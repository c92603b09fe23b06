// The Apple Health activity, vital and workout tables on a database file made by the real
// migrations: required columns, insert-or-replace on the id, NULL metrics and their JSON form.

#include "data/database.h"
#include "data/schema.h"
#include "data/table_statements.h"
#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_vital.h"
#include "data/tables/apple_health_workout.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

class AppleHealthTables : public ::testing::Test {
protected:
    // Opening the database runs the migrations, and the wait makes sure that the tables exist
    // before the test's own connection opens the same file. The database object lives only until
    // the end of this method.
    void SetUp() override
    {
        ZavorizDatabase database(tmp.path());
        database.open().waitForFinished();
        connection.open(QDir(tmp.path()).filePath(getDatabaseFileName()));
    }

    // Fills just the required columns and leaves every metric unset, so a test sees only the
    // metrics that it sets itself.
    static AppleHealthActivity day(const QString &id)
    {
        AppleHealthActivity row;
        row.id = id;
        row.day = QStringLiteral("2024-03-31");
        row.date = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
        row.sourceDevices = QStringLiteral("[\"unknown\"]");
        return row;
    }

    // Lists the columns the table finds missing for an insert, in the order in which it reports
    // them. The flag is true for an insert; with false the same companion is checked as an update.
    template <typename Row>
    static QStringList missingFields(const Table<Row> &table, const Companion<Row> &companion)
    {
        QStringList names;
        for (const IntegrityFailure &failure : table.validateIntegrity(companion, true))
            names << failure.fieldName;
        return names;
    }

    // Members are destroyed in reverse order, so the connection closes before the directory with
    // its file is removed.
    QTemporaryDir tmp;
    Connection connection;
};

TEST_F(AppleHealthTables, ReplacingADayKeepsOnlyTheSecondCompanionsMetrics)
{
    AppleHealthActivity first = day(QStringLiteral("com_apple_health_2024-03-31"));
    first.steps = 1200;
    first.activeEnergyBurned = 310.5;
    first.sourceName = QStringLiteral("iPhone");
    insertCompanion(connection, appleHealthActivitiesTable(), AppleHealthActivitiesCompanion::insert(first),
                    OnConflict::Replace);
    // The same id makes the second insert collide with the first. The row is then replaced as a
    // whole and not merged: the 1200 steps, the energy and the source name are gone, and only the
    // four flights remain.
    AppleHealthActivity second = day(first.id);
    second.flightsClimbed = 4;
    insertCompanion(connection, appleHealthActivitiesTable(), AppleHealthActivitiesCompanion::insert(second),
                    OnConflict::Replace);

    const std::vector<AppleHealthActivity> rows = selectRows(connection, appleHealthActivitiesTable());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], second);
    EXPECT_FALSE(rows[0].steps.has_value());
    EXPECT_EQ(rows[0].date, QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    const Value json = appleHealthActivitiesTable().toJson(rows[0]);
    // Metrics without a value read as null in the JSON form, not as zero.
    for (const char *key : {"steps", "activeEnergyBurned", "basalEnergyBurned", "distanceWalkingRunning",
                            "exerciseTime", "sourceName"})
        EXPECT_TRUE(json[key].isNull()) << key;
    EXPECT_EQ(json["flightsClimbed"], Value(qint64(4)));
    // The date is written as milliseconds since the epoch. The expected number is computed from
    // the same local midnight, so the test does not depend on the machine's time zone.
    EXPECT_EQ(json["date"], Value(QDateTime(QDate(2024, 3, 31), QTime(0, 0)).toMSecsSinceEpoch()));
}

TEST_F(AppleHealthTables, ACompanionOfTheIdAloneMissesTheRequiredFieldsForAnInsertOnly)
{
    const QString id = QStringLiteral("x_y_U");
    AppleHealthActivitiesCompanion activity;
    activity.set(&AppleHealthActivity::id, id);
    // Only the required columns are reported; optional ones such as steps may be left out of an
    // insert.
    EXPECT_EQ(missingFields(appleHealthActivitiesTable(), activity),
              (QStringList{"day", "date", "sourceDevices"}));
    // An update may name any part of the row, so the same companion passes when the flag is false.
    EXPECT_TRUE(appleHealthActivitiesTable().validateIntegrity(activity, false).empty());

    AppleHealthVitalsCompanion vital;
    vital.set(&AppleHealthVital::id, id);
    EXPECT_EQ(missingFields(appleHealthVitalsTable(), vital),
              (QStringList{"timestamp", "dataType", "value", "unit", "sourceDeviceId", "sourceName",
                           "recordingMethod"}));
    EXPECT_TRUE(appleHealthVitalsTable().validateIntegrity(vital, false).empty());

    AppleHealthWorkoutsCompanion workout;
    workout.set(&AppleHealthWorkout::id, id);
    EXPECT_EQ(missingFields(appleHealthWorkoutsTable(), workout),
              (QStringList{"startTime", "endTime", "duration", "type", "sourceDeviceId", "sourceName",
                           "recordingMethod", "originalWorkoutType"}));
    EXPECT_TRUE(appleHealthWorkoutsTable().validateIntegrity(workout, false).empty());

    // A refused insert writes nothing.
    EXPECT_ANY_THROW(insertCompanion(connection, appleHealthVitalsTable(), vital, OnConflict::Replace));
    // Confirms that the check comes before the write: the insert threw, and the table is still
    // empty.
    EXPECT_TRUE(selectRows(connection, appleHealthVitalsTable()).empty());
}

TEST_F(AppleHealthTables, VitalsDifferingInValueAloneAreUnequalAndCompanionsEndWithTheRowid)
{
    // The values are given by position, so they must follow the order of the fields in the struct.
    const AppleHealthVital a{QStringLiteral("x_y_U"),
                             QDateTime(QDate(2024, 3, 31), QTime(7, 0)),
                             QStringLiteral("heart_rate"),
                             58.0,
                             QStringLiteral("BEATS_PER_MINUTE"),
                             QStringLiteral("watch"),
                             QStringLiteral("Apple Watch"),
                             QStringLiteral("automatic")};
    AppleHealthVital b = a;
    // The copy is hashed before it is changed, since equal rows must have equal hashes. Afterwards
    // only equality is tested, because unequal rows are allowed to share a hash.
    EXPECT_EQ(qHash(a), qHash(b));
    b.value = 59.0;
    EXPECT_FALSE(a == b);
    const QString text = appleHealthVitalsTable().toString(a);
    // Only the beginning and the end of the text are compared, so the way the timestamp is printed
    // is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("AppleHealthVital(id: x_y_U, timestamp: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(", recordingMethod: automatic)"))) << text.toStdString();
    const QString companion = AppleHealthVitalsCompanion::insert(a).toString();
    EXPECT_TRUE(companion.startsWith(QStringLiteral("AppleHealthVitalsCompanion(id: ")))
        << companion.toStdString();
    // The row has no rowid of its own, so a companion made from it marks that column as absent and
    // prints it last.
    EXPECT_TRUE(companion.endsWith(QStringLiteral(", rowid: Value.absent())"))) << companion.toStdString();
}

} // namespace
} // namespace zavoriz
