/*
 * Upgrades database files of schema versions 4 to 21 to version 22 and checks the resulting
 * columns, rows and version number, then checks the schema snapshots those files are built from.
 * An upgrade test writes an old file from a SchemaSnapshot, lets ZavorizDatabase open it, which
 * runs the migration steps, and reads the result through a Connection of its own. The sample
 * values depend on column and seed alone, so the expected rows are computed again rather than
 * kept. Further tests cover steps that fail, files of a foreign schema, and upgrades killed
 * part-way and resumed.
 */
#include "data/database.h"
#include "data/migration.h"
#include "data/schema.h"
#include "data/schema_history.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "support/kill_trial.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace zavoriz {
namespace {

// A value of the column's kind, different per seed.
Value sampleValue(const ColumnInfo &column, int seed)
{
    // The result depends on nothing but the column and the seed, so a test can call this again
    // after an upgrade to get the value it expects. For seed 2 a text column named type gives
    // "type-2", a real one 2.5 and a date-time 1700000002.
    switch (column.kind) {
    case ColumnKind::Text:
        return Value(QStringLiteral("%1-%2").arg(column.name).arg(seed));
    case ColumnKind::Real:
        return Value(seed + 0.5);
    case ColumnKind::Boolean:
        // Stays within 0 and 1, since a boolean column can carry a CHECK that refuses other
        // numbers: seed 1 gives 1 and seed 2 gives 0.
        return Value(seed % 2);
    case ColumnKind::DateTime:
        return Value(1700000000LL + seed);
    default:
        // The column's name plays no part here, so an integer key and an integer column referring
        // to it get the same number for the same seed: 1001 in the first row, 1002 in the second.
        return Value(1000 + seed);
    }
}

// Builds the file of a historical version: its tables exactly as that version declared them,
// two rows in each, and its user_version.
void buildHistoricalFile(const QString &path, int version)
{
    Connection c;
    c.open(path);
    // Tables, rows and version number are committed together at the end, so no half-built file is
    // left under a version number. The connection closes on return, before the caller opens the
    // file for the upgrade.
    Transaction transaction(c);
    for (const SnapshotTable &table : SchemaSnapshot(version).entities()) {
        c.execute(table.createStatement());
        for (int seed = 1; seed <= 2; ++seed) {
            QStringList names;
            QStringList marks;
            ValueList values;
            for (const ColumnInfo &column : table.columns) {
                // Names, marks and values grow together, so the n-th question mark takes the value
                // of the n-th name. Columns id and type give ("id", "type") VALUES (?, ?). The
                // double quotes make SQLite read each name as an identifier.
                names << '"' + column.name + '"';
                marks << "?";
                values.push_back(sampleValue(column, seed));
            }
            c.execute("INSERT INTO \"" + table.name + "\" (" + names.join(", ") + ") VALUES (" +
                          marks.join(", ") + ")",
                      values);
        }
    }
    // The tables do not tell their version by themselves; this number is what marks the file as
    // one of the given version when it is opened.
    c.setUserVersion(version);
    transaction.commit();
}

// What is compared between a stored table and its current declaration: name, type and nullability.
// Position, keys, defaults and CHECK texts are left out, so two tables whose columns stand in a
// different order can still be equal.
struct ColumnShape {
    QString name;
    QString type;
    bool notNull;
    // Orders by name alone, which is enough because a table has no two columns of one name;
    // equality below still compares all three fields.
    bool operator<(const ColumnShape &o) const { return name < o.name; }
    bool operator==(const ColumnShape &) const = default;
};

// Reads the columns SQLite reports for a table, sorted by name to line up with currentColumns(). A
// table that is not in the file gives an empty list, which then differs from the declared columns.
std::vector<ColumnShape> storedColumns(Connection &c, const QString &table)
{
    std::vector<ColumnShape> columns;
    for (const ValueMap &row : c.query("SELECT name, type, \"notnull\" FROM pragma_table_info(?)", {table}))
        columns.push_back({row.value("name").toQString(), row.value("type").toQString(),
                           row.value("notnull").toInt() != 0});
    std::sort(columns.begin(), columns.end());
    return columns;
}

// The declared counterpart of storedColumns(). SQLite reports "not null" while ColumnInfo holds
// "nullable", so the flag is turned round to make the two lists comparable.
std::vector<ColumnShape> currentColumns(const TableInfo &table)
{
    std::vector<ColumnShape> columns;
    for (const ColumnInfo &c : table.columnInfos())
        columns.push_back({c.name, c.sqlType(), !c.nullable});
    std::sort(columns.begin(), columns.end());
    return columns;
}

// The parameter is the version the old file is built with.
class UpgradeFrom : public testing::TestWithParam<int> {};

TEST_P(UpgradeFrom, ReachesVersion22WithEveryRowKept)
{
    const int version = GetParam();
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    buildHistoricalFile(path, version);
    {
        // The inner scope destroys the database object before the test opens the same file itself.
        // Waiting on the future also rethrows an error of the upgrade, so a failed step ends the
        // test here.
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    Connection c;
    c.open(path);
    EXPECT_EQ(c.userVersion(), 22);
    const SchemaSnapshot old(version);
    // Goes through the current tables, not the old ones, so tables that came after the starting
    // version are checked too.
    for (const TableInfo *table : allSchemaEntities()) {
        EXPECT_EQ(storedColumns(c, table->actualTableName()), currentColumns(*table))
            << table->actualTableName().toStdString();
        // Every row of the old file is still there with its values; added columns are NULL.
        const SnapshotTable before = old.table(table->actualTableName());
        // Rowid order is the order of insertion here, so rows[0] was written with seed 1 and
        // rows[1] with seed 2.
        const SqlRows rows = c.query("SELECT * FROM \"" + table->actualTableName() + "\" ORDER BY rowid");
        // An empty name means the starting version had no such table. The upgrade must then have
        // created it without rows, and there are no old values to compare.
        if (before.name.isEmpty()) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        // An ASSERT, because the loop below indexes both rows and would read past the end if one
        // were missing.
        ASSERT_EQ(rows.size(), 2u) << before.name.toStdString();
        for (int seed = 1; seed <= 2; ++seed) {
            for (const ColumnInfo &column : table->columnInfos()) {
                const Value stored = rows[seed - 1].value(column.name);
                // The expected value comes from the column as the old version declared it, because
                // that is the declaration the row was written with.
                if (before.column(column.name))
                    EXPECT_EQ(stored, sampleValue(*before.column(column.name), seed))
                        << column.name.toStdString();
                else
                    EXPECT_TRUE(stored.isNull()) << column.name.toStdString();
            }
        }
    }
    // The table routes belongs to versions up to 11 and is not among the current tables, so the
    // loop above does not see it. The upgrade does not drop it: a file from version 11 keeps
    // routes with both rows, and a file from version 12 must not gain it.
    const bool hadRoutes = version <= 11;
    EXPECT_EQ(c.query("SELECT name FROM sqlite_master WHERE name = 'routes'").size(), hadRoutes ? 1u : 0u);
    if (hadRoutes)
        EXPECT_EQ(c.query("SELECT * FROM routes").size(), 2u);
}

// Range leaves out its end, so this runs for versions 4 to 21, named v4 to v21. A new schema
// version needs the end raised, as well as the 22 the test expects.
INSTANTIATE_TEST_SUITE_P(AllVersions, UpgradeFrom, testing::Range(4, 22),
                         [](const auto &info) { return "v" + std::to_string(info.param); });

TEST(Upgrade, AddedColumnsGoToTheEndOfStoredTables)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    buildHistoricalFile(path, 4);
    {
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    Connection c;
    c.open(path);
    QStringList sessionColumns;
    // The names come in stored order. The version 4 table fills positions 0 to 25, so mid(26) is
    // what the upgrade added: 21 columns, then 4, which makes 51 in all. As mid() runs to the end
    // of the list, an unexpected extra column fails the comparison too.
    for (const ValueMap &row : c.query("SELECT name FROM pragma_table_info('training_sessions')"))
        sessionColumns << row.value("name").toQString();
    // The 21 columns of the step to 5 follow the old ones in the step's order, then those of 8.
    EXPECT_EQ(sessionColumns.mid(26), QStringList({"polar_cardio_load",
                                                   "polar_muscle_load",
                                                   "polar_perceived_load",
                                                   "polar_rpe",
                                                   "polar_cardio_load_interpretation",
                                                   "polar_muscle_load_interpretation",
                                                   "polar_perceived_load_interpretation",
                                                   "user_rpe",
                                                   "protein_percentage",
                                                   "fat_percentage",
                                                   "carbs_percentage",
                                                   "running_index",
                                                   "hr_zone1",
                                                   "hr_zone2",
                                                   "hr_zone3",
                                                   "hr_zone4",
                                                   "hr_zone5",
                                                   "hr_zone6",
                                                   "hr_zone7",
                                                   "hr_zone8",
                                                   "start_time_utc_offset",
                                                   "exercise_load",
                                                   "primary_benefit",
                                                   "anaerobic_training_effect",
                                                   "aerobic_training_effect"}));
    // garmin_daily_activity_entities keeps the column order it was created with at version 7.
    EXPECT_EQ(
        c.queryValue("SELECT name FROM pragma_table_info('garmin_daily_activity_entities') WHERE cid = 12"),
        Value("moderate_intensity_duration_in_seconds"));
    // The table had 26 columns up to version 20, at cid 0 to 25, so the first column added at
    // version 21 gets cid 26. A table declared at version 21 has hrv_average as its 17th column
    // instead.
    EXPECT_EQ(c.queryValue("SELECT name FROM pragma_table_info('garmin_sleeps') WHERE cid = 26"),
              Value("hrv_average"));
}

// The stored column order of a daily-data table: upgraded from an older file (added columns
// follow the stored ones) or made new at version 22 (the declared order).
struct DailyOrderCase {
    // Ends the generated test name, so it must be unique in the list and hold only letters, digits
    // and underscores.
    const char *name;
    int fromVersion; // 0: a new database
    const char *table;
    // Entry i belongs to entry i of the names below, so the two lists must have the same length;
    // the test loops over the names and indexes this one unchecked. Positions count from 0.
    std::vector<int> positionsOf; // the stored position (cid) of each column below
    std::vector<const char *> columns;
};

class DailyTableOrder : public testing::TestWithParam<DailyOrderCase> {};

TEST_P(DailyTableOrder, FollowsTheFilesHistory)
{
    const DailyOrderCase &c = GetParam();
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    // With version 0 no file is written first, so opening the database creates one with the
    // current tables.
    if (c.fromVersion > 0)
        buildHistoricalFile(path, c.fromVersion);
    {
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    Connection connection;
    connection.open(path);
    QStringList stored;
    // Sorted by cid, so that an index into the list is the stored position.
    for (const ValueMap &row : connection.query("SELECT name FROM pragma_table_info(?) ORDER BY cid",
                                                {QString::fromLatin1(c.table)}))
        stored << row.value("name").toQString();
    // QStringList::value() gives an empty string for an index past the end, so a table with too
    // few columns fails the comparison instead of stopping the run.
    for (size_t i = 0; i < c.columns.size(); ++i)
        EXPECT_EQ(stored.value(c.positionsOf[i]), QString::fromLatin1(c.columns[i])) << c.columns[i];
    EXPECT_EQ(connection.query("SELECT * FROM \"" + QString::fromLatin1(c.table) + "\"").size(),
              c.fromVersion > 0 ? 2u : 0u);
}

// A daily summary written into a table of the version-7 column order reads back whole, each
// value under its own column, and so do the rows the old file held.
TEST(Upgrade, GarminDailySummariesOfTheOldColumnOrderReadBackWhole)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    // At version 7 the table had moderate_intensity_duration_in_seconds at cid 12, where a new
    // file has floors_climbed. Code that read or wrote by declared position would mix up the
    // values in this file.
    buildHistoricalFile(path, 7);
    {
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    Connection connection;
    connection.open(path);
    GarminDailyActivity row;
    row.summaryId = QStringLiteral("garmin_uds_2024-03-31");
    row.day = QDateTime::fromSecsSinceEpoch(1711836000);
    row.activityType = QStringLiteral("WALKING");
    row.steps = 8000;
    row.floorsClimbed = 12;
    row.maxStressLevel = 77;
    // The values differ from field to field, so two swapped columns show up: 1200 here against 600
    // for the vigorous duration.
    row.moderateIntensityDurationInSeconds = 1200;
    row.vigorousIntensityDurationInSeconds = 600;
    row.stressDurationInSeconds = 3000;
    row.timeOffsetHeartRateSamples = QStringLiteral("{}");
    row.stressQualifier = QStringLiteral("calm");
    // The old rows have the keys summary_id-1 and summary_id-2, so this one clashes with neither
    // and is added as a third.
    upsert(connection, garminDailyActivityEntitiesTable(), GarminDailyActivityEntitiesCompanion::insert(row));
    const std::vector<GarminDailyActivity> stored =
        selectRows(connection, garminDailyActivityEntitiesTable(), QStringLiteral("WHERE summary_id = ?"),
                   {row.summaryId});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front(), row)
        << garminDailyActivityEntitiesTable().toString(stored.front()).toStdString();
    // Asks SQLite for the column by name. If writing and reading both used the same wrong
    // position, the comparison above would still pass, but this one would not.
    EXPECT_EQ(connection.queryValue("SELECT vigorous_intensity_duration_in_seconds FROM "
                                    "garmin_daily_activity_entities WHERE summary_id = ?",
                                    {row.summaryId}),
              Value(600));
    // The two rows from the old file and the new one. Reading them through the table's mapping
    // also shows that old rows can be read with NULL in the added columns.
    EXPECT_EQ(selectRows(connection, garminDailyActivityEntitiesTable()).size(), 3u);
}

// Pairs of cases show the same table with two histories. In polar_activity_summary, step_samples
// is at 7 when upgraded from version 13 and at 18 in a new file. The garmin table keeps the
// moderate duration at 12 whether the file comes from version 7 or 20, against 22 when new. Code
// that reads these tables must therefore go by column name.
INSTANTIATE_TEST_SUITE_P(
    Tables, DailyTableOrder,
    testing::Values(
        DailyOrderCase{"polar_activity_from_13",
                       13,
                       "polar_activity_summary",
                       {6, 7, 8, 9, 16, 17, 19},
                       {"active_steps", "step_samples", "zone_samples", "inactivity_alert_count",
                        "equivalent_walking_distance_meters", "average_heart_rate", "min_heart_rate"}},
        DailyOrderCase{"polar_activity_new",
                       0,
                       "polar_activity_summary",
                       {6, 7, 14, 15, 17, 18, 19},
                       {"active_steps", "inactivity_alert_count", "equivalent_walking_distance_meters",
                        "average_heart_rate", "min_heart_rate", "step_samples", "zone_samples"}},
        DailyOrderCase{
            "oura_activity_from_15",
            15,
            "oura_activity_summary",
            {26, 27, 31, 32, 34},
            {"contribution_training_volume", "class5min", "day", "average_heart_rate", "min_heart_rate"}},
        DailyOrderCase{
            "oura_activity_new",
            0,
            "oura_activity_summary",
            {26, 27, 29, 30, 34},
            {"contribution_training_volume", "average_heart_rate", "min_heart_rate", "class5min", "day"}},
        DailyOrderCase{"garmin_daily_from_7",
                       7,
                       "garmin_daily_activity_entities",
                       {11, 12, 13, 23, 29},
                       {"start_time_offset_in_seconds", "moderate_intensity_duration_in_seconds",
                        "vigorous_intensity_duration_in_seconds", "max_stress_level", "stress_qualifier"}},
        DailyOrderCase{"garmin_daily_from_20",
                       20,
                       "garmin_daily_activity_entities",
                       {12, 13},
                       {"moderate_intensity_duration_in_seconds", "vigorous_intensity_duration_in_seconds"}},
        DailyOrderCase{"garmin_daily_new",
                       0,
                       "garmin_daily_activity_entities",
                       {11, 12, 21, 22, 23},
                       {"start_time_offset_in_seconds", "floors_climbed", "max_stress_level",
                        "moderate_intensity_duration_in_seconds", "vigorous_intensity_duration_in_seconds"}},
        DailyOrderCase{"apple_activities_from_20",
                       20,
                       "apple_health_activities",
                       {9, 10},
                       {"source_devices", "source_name"}},
        DailyOrderCase{"apple_activities_from_21",
                       21,
                       "apple_health_activities",
                       {9, 10},
                       {"source_devices", "source_name"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Upgrade, AppleHealthActivitiesGainANullSourceName)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    // Version 21 has no source_name yet. Were it part of that version, the builder would have
    // filled it and the count of NULL values below would not be 2.
    buildHistoricalFile(path, 21);
    {
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    Connection connection;
    connection.open(path);
    EXPECT_EQ(connection.queryValue("SELECT COUNT(*) FROM apple_health_activities WHERE source_name IS NULL"),
              Value(2));
}

TEST(Upgrade, FailedStepLeavesTheFileAtThePreviousVersion)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    // Starts one step below the one that is to fail, so no earlier step commits and the version
    // expected afterwards is the starting one.
    buildHistoricalFile(path, 13);
    {
        Connection c;
        c.open(path);
        // The sixth column of the step to 14 already exists: the step fails part-way.
        c.execute("ALTER TABLE polar_activity_summary ADD COLUMN high_activity_time_seconds INTEGER NULL");
    }
    {
        ZavorizDatabase db(tmp.path());
        // The error of the failed step travels through the future and is thrown again by
        // waitForFinished().
        EXPECT_THROW(db.open().waitForFinished(), DatabaseError);
    }
    Connection c;
    c.open(path);
    EXPECT_EQ(c.userVersion(), 13);
    // The statements of the failed step were rolled back with it.
    EXPECT_TRUE(c.query("SELECT name FROM pragma_table_info('polar_activity_summary') WHERE name = "
                        "'inactivity_alert_count'")
                    .empty());
}

// A file of another schema that carries a version number of ours: refused before any step
// commits, so its tables and version stay as they were.
TEST(Upgrade, FileOfAForeignSchemaIsLeftAsItWas)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    QString schemaBefore;
    {
        Connection c;
        c.open(path);
        c.execute("CREATE TABLE notes (id TEXT PRIMARY KEY, body TEXT)");
        c.execute("INSERT INTO notes VALUES ('a', 'kept')");
        c.setUserVersion(5);
        // Sorting by name makes the text before and after comparable. The rows include the index
        // SQLite creates for the TEXT key, so an added or dropped object would change the text as
        // well as an altered table.
        for (const ValueMap &row : c.query("SELECT sql FROM sqlite_master ORDER BY name"))
            schemaBefore += row.value("sql").toQString() + '\n';
    }
    {
        ZavorizDatabase db(tmp.path());
        try {
            db.open().waitForFinished();
            // Reached only if opening did not throw. The try block is used instead of EXPECT_THROW
            // so that the message can be checked as well.
            ADD_FAILURE() << "a foreign schema was upgraded";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains("does not hold the schema of that version"))
                << e.message().toStdString();
        }
    }
    Connection c;
    c.open(path);
    EXPECT_EQ(c.userVersion(), 5);
    QString schemaAfter;
    for (const ValueMap &row : c.query("SELECT sql FROM sqlite_master ORDER BY name"))
        schemaAfter += row.value("sql").toQString() + '\n';
    EXPECT_EQ(schemaAfter, schemaBefore);
    EXPECT_EQ(c.queryValue("SELECT body FROM notes WHERE id = 'a'"), Value("kept"));
}

TEST(Upgrade, StepToTwentyToleratesATableThatAlreadyExists)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
    buildHistoricalFile(path, 19);
    {
        Connection c;
        c.open(path);
        // Version 20 is the first with this table, so the file now holds it while its version
        // number still says 19. The step to 20 then meets a table it would otherwise create.
        c.execute(SchemaSnapshot(20).table("apple_health_sleeps").createStatement());
    }
    ZavorizDatabase db(tmp.path());
    // There is no call to open() here: the first query has the file opened and upgraded before it
    // runs. result() rethrows a failure of that opening.
    EXPECT_EQ(db.select("PRAGMA user_version").result().at(0).value("user_version"), Value(22));
}

TEST(Upgrade, UnknownVersionsAreArgumentErrors)
{
    Connection c;
    c.open(":memory:");
    // The argument is the version a step starts from, so 4 to 21 are valid. The list takes both
    // edges, 3 and 22, and values beyond them; 22 is the current version and has no step leading
    // on.
    for (int version : {-1, 0, 3, 22, 23}) {
        try {
            runMigrationStep(c, version);
            ADD_FAILURE() << version;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unknown migration from %1").arg(version));
            EXPECT_EQ(e.kind(), DatabaseError::Kind::Argument);
            // message() holds the bare text, while what() adds the kind and quotes. For version 3
            // it reads: Invalid argument: "Unknown migration from 3".
            EXPECT_EQ(std::string(e.what()),
                      "Invalid argument: \"Unknown migration from " + std::to_string(version) + "\"");
        }
    }
}

TEST(Snapshots, VersionTwentyTwoEqualsTheCurrentTables)
{
    const SchemaSnapshot latest(22);
    const auto current = allSchemaEntities();
    ASSERT_EQ(latest.tableNames().size(), current.size());
    size_t columns = 0;
    for (const TableInfo *table : current) {
        // Tables are matched by name, so their order may differ between the two lists. The order
        // of columns may not, since they are compared index by index below.
        const SnapshotTable snapshot = latest.table(table->actualTableName());
        ASSERT_EQ(snapshot.columns.size(), table->columnInfos().size()) << snapshot.name.toStdString();
        for (size_t i = 0; i < snapshot.columns.size(); ++i)
            EXPECT_EQ(snapshot.columns[i].definition(), table->columnInfos()[i].definition());
        columns += snapshot.columns.size();
    }
    // The loop only compares the two descriptions with each other. This fixed total also fails
    // when a column is lost from, or added to, both at once, and has to be changed with the
    // schema.
    EXPECT_EQ(columns, 470u);
}

TEST(Snapshots, TableListsFollowTheVersions)
{
    EXPECT_EQ(SchemaSnapshot(5).tableNames().size(), 15u);
    EXPECT_EQ(SchemaSnapshot(5).tableNames().first(), "routes");
    EXPECT_EQ(SchemaSnapshot(12).tableNames().size(), 18u);
    EXPECT_FALSE(SchemaSnapshot(12).hasTable("routes"));
    EXPECT_EQ(SchemaSnapshot(20).tableNames().size(), 25u);
    // Checks the place in the list as well as the presence: the new table comes directly after
    // garmin_sleeps.
    EXPECT_EQ(SchemaSnapshot(20).tableNames().indexOf("apple_health_sleeps"),
              SchemaSnapshot(20).tableNames().indexOf("garmin_sleeps") + 1);
    // Adds up the table counts of versions 5 to 22. A table added to or missing from a single
    // version changes the sum, including versions not checked by name above.
    int entries = 0;
    for (int v = 5; v <= 22; ++v)
        entries += SchemaSnapshot(v).tableNames().size();
    EXPECT_EQ(entries, 349);
}

// The sleep tables as each version declares them: their column counts and where the columns
// that later versions brought stand.
struct SleepShape {
    const char *table;
    int version;
    // 0 stands for a version that does not have the table.
    size_t columns;
    std::vector<std::pair<size_t, const char *>> at; // 1-based position -> column
};
class SleepTableShapes : public testing::TestWithParam<SleepShape> {};

TEST_P(SleepTableShapes, FollowTheirVersion)
{
    const SleepShape &c = GetParam();
    // A table the version lacks comes back without columns, which is how the cases with a count of
    // 0 pass.
    const SnapshotTable table = SchemaSnapshot(c.version).table(c.table);
    ASSERT_EQ(table.columns.size(), c.columns);
    // Positions in the cases count from 1, so {4, "average_hrv"} looks at index 3.
    for (const auto &[position, name] : c.at)
        EXPECT_EQ(table.columns.at(position - 1).name, name) << position;
}

// The cases show that later versions declare new columns in the middle of a table, not at its end.
// In garmin_sleeps the 17th column is overall_sleep_score_value at version 20 and hrv_average at
// version 21. The last two cases take the version just before each table appears.
INSTANTIATE_TEST_SUITE_P(
    Versions, SleepTableShapes,
    testing::Values(
        SleepShape{
            "oura_sleeps", 5, 49, {{1, "id"}, {4, "average_hrv"}, {19, "low_battery_alert"}, {49, "type"}}},
        SleepShape{
            "oura_sleeps",
            17,
            53,
            {{4, "min_heart_rate"}, {5, "max_heart_rate"}, {7, "min_hrv"}, {8, "max_hrv"}, {53, "type"}}},
        SleepShape{"polar_sleeps", 5, 32, {{1, "date"}, {15, "sleep_charde"}, {32, "breathing_samples"}}},
        SleepShape{"polar_sleeps",
                   15,
                   40,
                   {{25, "heart_rate_min"},
                    {26, "heart_rate_max"},
                    {28, "beat_to_beat_min"},
                    {29, "beat_to_beat_max"},
                    {31, "hrv_min"},
                    {32, "hrv_max"},
                    {34, "breathing_rate_min"},
                    {35, "breathing_rate_max"}}},
        SleepShape{"garmin_sleeps", 6, 26, {{1, "summary_id"}, {26, "sleep_score_deep_percentage"}}},
        SleepShape{"garmin_sleeps", 20, 26, {{17, "overall_sleep_score_value"}}},
        SleepShape{"garmin_sleeps", 21, 35, {{17, "hrv_average"}, {25, "heart_rate_samples"}}},
        SleepShape{"apple_health_sleeps", 20, 16, {{1, "id"}, {16, "health_data_json"}}},
        SleepShape{"apple_health_sleeps", 22, 16, {{12, "source_device_id"}}},
        SleepShape{"garmin_sleeps", 5, 0, {}}, SleepShape{"apple_health_sleeps", 19, 0, {}}),
    [](const auto &info) {
        // Gives names such as oura_sleeps_v5. Test names must be unique, so a table and version
        // pair may appear only once in the list.
        return std::string(info.param.table) + "_v" + std::to_string(info.param.version);
    });

// In a file upgraded from version 16 the columns of version 17 follow the stored ones; in a new
// file they stand where version 17 declares them. Either way low_battery_alert takes 0 and 1 only.
TEST(Upgrade, OuraSleepColumnsOfVersionSeventeenEndAnOlderTable)
{
    QTemporaryDir tmp;
    // Both databases have the same file name, so the old one gets a subfolder of its own and the
    // new one sits in the temporary folder itself.
    const QString upgraded = QDir(tmp.path()).filePath(QStringLiteral("old/") + getDatabaseFileName());
    // SQLite creates a missing file but not a missing folder, so the folder must exist before the
    // file is built.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(upgraded).path()));
    buildHistoricalFile(upgraded, 16);
    {
        ZavorizDatabase db(QFileInfo(upgraded).path());
        db.open().waitForFinished();
    }
    {
        ZavorizDatabase db(tmp.path());
        db.open().waitForFinished();
    }
    const QString fresh = QDir(tmp.path()).filePath(getDatabaseFileName());
    const auto columns = [](Connection &c) {
        QStringList names;
        for (const ValueMap &row : c.query("SELECT name FROM pragma_table_info('oura_sleeps')"))
            names << row.value("name").toQString();
        return names;
    };
    Connection old;
    old.open(upgraded);
    // The version 16 table has 49 columns, at positions 0 to 48, so the four added ones start at
    // 49. In the new file below, the same four stand around average_hrv from position 3 on.
    EXPECT_EQ(columns(old).mid(49), QStringList({"min_heart_rate", "max_heart_rate", "min_hrv", "max_hrv"}));
    Connection made;
    made.open(fresh);
    EXPECT_EQ(columns(made).mid(3, 5),
              QStringList({"min_heart_rate", "max_heart_rate", "average_hrv", "min_hrv", "max_hrv"}));
    // The upgraded file holds rows: SQLite refuses to set one to 2.
    EXPECT_THROW(old.execute("UPDATE oura_sleeps SET low_battery_alert = 2"), DatabaseError);
    // The stored CREATE text is compared in both files because the new one has no rows: an UPDATE
    // there would touch nothing and so could not trigger the CHECK.
    for (Connection *c : {&old, &made}) {
        EXPECT_TRUE(
            c->queryValue("SELECT sql FROM sqlite_master WHERE name = 'oura_sleeps'")
                .toQString()
                .contains(R"("low_battery_alert" INTEGER NOT NULL CHECK ("low_battery_alert" IN (0, 1)))"));
        // One row per date text in polar_sleeps.
        EXPECT_EQ(c->query("SELECT name FROM pragma_table_info('polar_sleeps') WHERE pk = 1").size(), 1u);
    }
}

TEST(Snapshots, StatementsUseTheTableConstraintText)
{
    const SchemaSnapshot v22(22);
    EXPECT_TRUE(v22.table("generic_period_entities")
                    .createStatement()
                    .endsWith(", PRIMARY KEY(type, integration, timestamp));"));
    // The key of devices belongs to its id column, so the statement ends with the last column and
    // has no PRIMARY KEY clause after it.
    EXPECT_TRUE(v22.table("devices").createStatement().endsWith("\"device_type\" TEXT NOT NULL);"));
    EXPECT_EQ(SchemaSnapshot(6).table("garmin_sleeps").columns.size(), 26u);
    EXPECT_EQ(v22.table("garmin_sleeps").addColumnStatement("hrv_samples"),
              "ALTER TABLE \"garmin_sleeps\" ADD COLUMN \"hrv_samples\" TEXT NULL;");
    // The same column is at index 12 in version 7 and at index 22 in version 22. A snapshot gives
    // the order its version declares, which for an upgraded file is not the stored order.
    EXPECT_EQ(SchemaSnapshot(7).table("garmin_daily_activity_entities").columns.at(12).name,
              "moderate_intensity_duration_in_seconds");
    EXPECT_EQ(v22.table("garmin_daily_activity_entities").columns.at(22).name,
              "moderate_intensity_duration_in_seconds");
}

// The training-side tables as their history declares them: the sub-sessions table gains its four
// training-effect columns at version 8 and ends with them before its key; across every version
// only a session's device and a template tag's tag refer to other tables, and only devices and
// routes have an auto-increment key.
TEST(Snapshots, TrainingSideTablesFollowTheirHistory)
{
    EXPECT_EQ(SchemaSnapshot(7).table("training_session_sessions").columns.size(), 25u);
    for (int version = 8; version <= 22; ++version) {
        const SnapshotTable sub = SchemaSnapshot(version).table("training_session_sessions");
        ASSERT_EQ(sub.columns.size(), 29u) << version;
        EXPECT_TRUE(
            sub.createStatement().endsWith("\"aerobic_training_effect\" REAL NULL, PRIMARY KEY(id));"))
            << sub.createStatement().toStdString();
    }
    for (int version = 5; version <= 22; ++version) {
        // Declared inside the loop so that each version starts with empty lists and is judged
        // alone.
        QStringList references, autoIncrement;
        const SchemaSnapshot snapshot(version);
        for (const QString &name : snapshot.tableNames())
            for (const ColumnInfo &column : snapshot.table(name).columns) {
                // Collects entries such as "training_sessions.device_id REFERENCES devices (id)",
                // so the target of a reference is checked along with the column that holds it.
                if (column.constraint.startsWith(QLatin1String("REFERENCES")))
                    references << name + QLatin1Char('.') + column.name + QLatin1Char(' ') +
                                      column.constraint;
                if (column.constraint.contains(QLatin1String("AUTOINCREMENT"))) {
                    autoIncrement << name;
                    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY.
                    // The table must then have no key clause of its own, as a second primary key
                    // would make its CREATE statement fail.
                    EXPECT_TRUE(snapshot.table(name).tableConstraint.isEmpty()) << name.toStdString();
                }
            }
        QStringList expected{"training_sessions.device_id REFERENCES devices (id)"};
        if (version >= 19)
            expected << "template_tags.abstract_tag_id REFERENCES abstract_tags (id)";
        // Both sides are sorted because the order of the tables is not what this test is about.
        references.sort();
        expected.sort();
        EXPECT_EQ(references.join(", ").toStdString(), expected.join(", ").toStdString()) << version;
        autoIncrement.sort();
        EXPECT_EQ(autoIncrement.join(", ").toStdString(), version <= 11 ? "devices, routes" : "devices")
            << version;
    }
}

// Every table's rows of a database file, in order, as text: two files with the same text hold the
// same data.
QByteArray dumpTables(const QString &path)
{
    Connection c;
    c.open(path);
    QByteArray dump;
    // Leaves out SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings.
    // Sorting by name makes the text independent of the order in which tables were created. Files
    // are compared this way because two files with equal rows can still differ in their bytes.
    for (const ValueMap &table : c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.value(QStringLiteral("name")).toQString();
        // The name is written even for a table without rows, so a missing empty table still makes
        // two dumps differ.
        dump += name.toUtf8() + '\n';
        for (const ValueMap &row : c.query("SELECT * FROM \"" + name + "\" ORDER BY rowid"))
            dump += Value(row).toJsonText() + '\n';
    }
    return dump;
}

// The child's part of the kill trials: upgrades the file in its folder, then waits to be killed.
TEST(UpgradeKillChild, UpgradesUntilKilled)
{
    // Set only by the parent trial. In an ordinary run of the test program it is empty and the
    // test skips; without that it would wait forever in the loop at the end.
    const QString folder = qEnvironmentVariable("ZAVORIZ_KILL_UPGRADE");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of an UpgradeKill trial";
    // Printed before the database is opened, so that the kill can fall within the upgrade. The
    // flush is needed because output to a pipe is buffered and would otherwise not reach the
    // parent.
    std::printf("started\n");
    std::fflush(stdout);
    {
        ZavorizDatabase db(folder);
        db.open().waitForFinished();
    }
    // An upgrade may finish before the kill comes. The child stays alive so that the kill is what
    // ends it in that case too.
    for (;;)
        QThread::msleep(1000);
}

// An upgrade of an old file killed at any moment leaves a file that passes the integrity and
// foreign key checks at a version it had or reached, and the next opening ends with the data a
// clean upgrade gives.
TEST(UpgradeKill, AnUpgradeKilledAtAnyMomentResumesToTheCleanResult)
{
    QTemporaryDir clean;
    const QString cleanPath = QDir(clean.path()).filePath(getDatabaseFileName());
    // Builds the reference: the same version 4 content as in the trials, upgraded without a kill.
    // The builder's values are fixed, so the dumps can be compared for equality.
    buildHistoricalFile(cleanPath, 4);
    {
        ZavorizDatabase db(clean.path());
        db.open().waitForFinished();
    }
    const QByteArray expected = dumpTables(cleanPath);
    // The fixed seed repeats the same random numbers on each run, but how far the child gets in
    // that time still depends on the machine.
    std::mt19937 random(20240305);
    int midway = 0; // trials that found the file between the old and the current version
    for (int trial = 0; trial < killtrial::killTrialCount(); ++trial) {
        SCOPED_TRACE(trial);
        QTemporaryDir tmp;
        const QString path = QDir(tmp.path()).filePath(getDatabaseFileName());
        buildHistoricalFile(path, 4);
        ASSERT_TRUE(killtrial::runChildAndKill(QStringLiteral("UpgradeKillChild.*"),
                                               {{QStringLiteral("ZAVORIZ_KILL_UPGRADE"), tmp.path()}}, 150,
                                               random));
        {
            // Looks at the file before ZavorizDatabase touches it again. SQLite rolls back a
            // journal left by the kill when the file is first read, so the checks see the last
            // committed state. The scope closes this connection before the upgrade resumes.
            Connection c;
            c.open(path);
            EXPECT_EQ(c.queryValue(QStringLiteral("PRAGMA integrity_check")).toQString(),
                      QStringLiteral("ok"));
            EXPECT_TRUE(c.query(QStringLiteral("PRAGMA foreign_key_check")).empty());
            // Both ends are allowed: 4 if the kill came before the first step was committed, 22 if
            // it came after the last.
            const int version = c.userVersion();
            EXPECT_GE(version, 4);
            EXPECT_LE(version, 22);
            // Counts a file found at version 13, for example, but not one at 4 or 22. The number
            // is only printed, to show whether the kills fell within the upgrade; no check depends
            // on it.
            midway += version > 4 && version < 22 ? 1 : 0;
        }
        {
            ZavorizDatabase db(tmp.path());
            db.open().waitForFinished();
        }
        // Compares the rows of every table, so a step that was run twice or skipped on resuming
        // would show up here if it changed the data.
        EXPECT_EQ(dumpTables(path), expected);
    }
    std::printf("upgrade killed %d times, %d of them between the old and the current version\n",
                killtrial::killTrialCount(), midway);
}

} // namespace
} // namespace zavoriz
