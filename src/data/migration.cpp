#include "data/migration.h"

#include "data/database.h"
#include "data/database_log.h"
#include "data/schema.h"
#include "data/schema_history.h"

#include <QSet>

#include <map>
#include <vector>

namespace zavoriz {

namespace {

struct StepStatement {
    const char *table;
    std::vector<const char *> addedColumns; // empty: create the table
};

// What each step does, by the version it reaches. Columns are added in the order listed.
std::vector<StepStatement> stepStatements(int targetVersion)
{
    switch (targetVersion) {
    case 5:
        return {{"training_sessions",
                 {"polar_cardio_load",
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
                  "start_time_utc_offset"}}};
    case 6:
        return {{"garmin_sleeps", {}}};
    case 7:
        return {{"garmin_daily_activity_entities", {}}};
    case 8:
        return {
            {"training_sessions",
             {"exercise_load", "primary_benefit", "anaerobic_training_effect", "aerobic_training_effect"}},
            {"training_session_sessions",
             {"exercise_load", "primary_benefit", "anaerobic_training_effect", "aerobic_training_effect"}}};
    case 9:
        return {{"garmin_stress_entities", {}}};
    case 10:
        return {{"tags", {"session_id"}}};
    case 11:
        return {{"custom_metric_manual_input_values", {}}};
    case 12:
        return {{"training_session_laps", {"rr_samples"}}};
    case 13:
        return {{"generic_period_entities", {}}};
    case 14:
        return {
            {"polar_activity_summary",
             {"inactivity_alert_count", "sedentary_time_seconds", "non_wear_time_seconds",
              "light_activity_time_seconds", "moderate_activity_time_seconds", "high_activity_time_seconds",
              "average_met_minutes", "equivalent_walking_distance_meters"}}};
    case 15:
        return {{"polar_sleeps",
                 {"heart_rate_min", "heart_rate_max", "beat_to_beat_min", "beat_to_beat_max", "hrv_min",
                  "hrv_max", "breathing_rate_min", "breathing_rate_max"}}};
    case 16:
        return {{"polar_activity_summary", {"average_heart_rate", "max_heart_rate", "min_heart_rate"}},
                {"oura_activity_summary", {"average_heart_rate", "max_heart_rate", "min_heart_rate"}}};
    case 17:
        return {{"oura_sleeps", {"min_heart_rate", "max_heart_rate", "min_hrv", "max_hrv"}}};
    case 18:
        return {{"session_links", {}}};
    case 19:
        return {{"template_tags", {}}};
    case 20:
        return {{"apple_health_sleeps", {}},
                {"apple_health_workouts", {}},
                {"apple_health_vitals", {}},
                {"apple_health_activities", {}}};
    case 21:
        return {{"garmin_sleeps",
                 {"hrv_average", "hrv_min", "hrv_max", "hrv_samples", "stress_average", "stress_min",
                  "stress_max", "stress_samples", "heart_rate_samples"}}};
    case 22:
        return {{"apple_health_activities", {"source_name"}}};
    default:
        return {};
    }
}

DatabaseError unknownMigration(int version)
{
    return DatabaseError::invalidValue(QStringLiteral("Unknown migration from %1").arg(version));
}

} // namespace

void checkStoredVersion(int storedVersion, const QString &path)
{
    if (storedVersion > ZavorizDatabase::schemaVersion) {
        throw DatabaseError(
            QStringLiteral("The database file at %1 has schema version %2, newer than the version %3 "
                           "this application supports; it was left unchanged.")
                .arg(path)
                .arg(storedVersion)
                .arg(ZavorizDatabase::schemaVersion),
            DatabaseError::Kind::Argument);
    }
    if (storedVersion != 0 && storedVersion < SchemaSnapshot::oldestVersion)
        throw unknownMigration(storedVersion);
}

namespace {

// Whether every step from the stored version on applies to the file: each table a step adds
// columns to exists (as stored, or made by an earlier step) and lacks those columns. A file of
// another schema that only carries our version number is refused before any step commits, so
// it stays as it was. Gives the first problem, empty when all steps apply.
QString firstStepProblem(Connection &connection, int storedVersion)
{
    std::map<QString, QSet<QString>> tables;   // table -> its columns
    for (const ValueMap &row : connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        const QString name = row.value(QStringLiteral("name")).toQString();
        QSet<QString> &columns = tables[name];
        for (const ValueMap &column : connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name}))
            columns.insert(column.value(QStringLiteral("name")).toQString());
    }
    for (int target = storedVersion + 1; target <= ZavorizDatabase::schemaVersion; ++target) {
        const SchemaSnapshot snapshot(target);
        for (const StepStatement &statement : stepStatements(target)) {
            const QString name = QString::fromLatin1(statement.table);
            auto stored = tables.find(name);
            if (statement.addedColumns.empty()) {
                if (stored == tables.end()) {   // CREATE TABLE IF NOT EXISTS: a table there already stays
                    QSet<QString> &columns = tables[name];
                    for (const ColumnInfo &column : snapshot.table(name).columns)
                        columns.insert(column.name);
                }
                continue;
            }
            if (stored == tables.end())
                return QStringLiteral("the step to version %1 adds columns to the table %2, which the file does not have")
                    .arg(target)
                    .arg(name);
            for (const char *column : statement.addedColumns) {
                const QString columnName = QString::fromLatin1(column);
                if (stored->second.contains(columnName))
                    return QStringLiteral("the step to version %1 adds the column %2.%3, which the file has already")
                        .arg(target)
                        .arg(name, columnName);
                stored->second.insert(columnName);
            }
        }
    }
    return {};
}

} // namespace

int runMigrationStep(Connection &connection, int fromVersion)
{
    if (fromVersion < SchemaSnapshot::oldestVersion || fromVersion >= ZavorizDatabase::schemaVersion)
        throw unknownMigration(fromVersion);
    const int target = fromVersion + 1;
    const SchemaSnapshot snapshot(target);
    for (const StepStatement &statement : stepStatements(target)) {
        const SnapshotTable table = snapshot.table(QString::fromLatin1(statement.table));
        if (statement.addedColumns.empty()) {
            connection.execute(table.createStatement());
            if (target == 20 && table.name != QLatin1String("apple_health_activities"))
                databaseLog().debug(QStringLiteral("Created table ") + table.name);
            continue;
        }
        for (const char *column : statement.addedColumns)
            connection.execute(table.addColumnStatement(QString::fromLatin1(column)));
    }
    return target;
}

void migrate(Connection &connection, int storedVersion)
{
    if (storedVersion == ZavorizDatabase::schemaVersion)
        return;
    if (storedVersion == 0) {
        Transaction transaction(connection);
        for (const TableInfo *table : allSchemaEntities())
            connection.execute(table->createStatement());
        connection.setUserVersion(ZavorizDatabase::schemaVersion);
        transaction.commit();
        databaseLog().info(
            QStringLiteral("Created the database schema, version %1").arg(ZavorizDatabase::schemaVersion));
        return;
    }
    if (const QString problem = firstStepProblem(connection, storedVersion); !problem.isEmpty())
        throw DatabaseError(QStringLiteral("The database %1 of version %2 does not hold the schema of that version "
                                           "(%3); it is left as it was")
                                .arg(connection.path())
                                .arg(storedVersion)
                                .arg(problem));
    int version = storedVersion;
    while (version < ZavorizDatabase::schemaVersion) {
        Transaction transaction(connection);
        const int reached = runMigrationStep(connection, version);
        connection.setUserVersion(reached);
        transaction.commit();
        databaseLog().info(
            QStringLiteral("Upgraded the database schema from version %1 to %2").arg(version).arg(reached));
        version = reached;
    }
}

const char *const kOpeningIndexes[] = {
    "CREATE INDEX IF NOT EXISTS training_session_laps_session_id ON training_session_laps (session_id)",
    "CREATE INDEX IF NOT EXISTS training_session_sessions_session_id ON training_session_sessions "
    "(session_id)",
    // An import looks for a stored activity begun in the same second as the one it saves. The
    // index is on the expression `start_time + 0`, which only that lookup names: the plans (and
    // so the row order) of every other query of the start time stay as they were.
    "CREATE INDEX IF NOT EXISTS training_sessions_same_start ON training_sessions (start_time + 0)",
    // A Garmin night saved looks for a stored night it overlaps or that starts in the same
    // second; on the expressions that lookup alone names, as above.
    "CREATE INDEX IF NOT EXISTS garmin_sleeps_overlap_end ON garmin_sleeps (end_time + 0)",
    "CREATE INDEX IF NOT EXISTS garmin_sleeps_same_start ON garmin_sleeps (start_time + 0)",
};

void runOpeningStatements(Connection &connection)
{
    connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection.execute(QStringLiteral("PRAGMA mmap_size = 268435456"));
    // Reading a session's sub-sessions and laps, and replacing them, looks them up by session;
    // without these indexes each read scans every lap row of the database (and each session an
    // import saves scanned every stored session for one of the same start). They are not part of
    // the versioned schema (user_version and the tables' SQL stay as they are).
    for (const char *sql : kOpeningIndexes)
        connection.execute(QString::fromLatin1(sql));
}

} // namespace zavoriz
