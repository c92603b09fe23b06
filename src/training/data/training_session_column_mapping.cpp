/*
 * Translates between the column names of training_sessions and the metric names used in variable
 * strings. One static list of pairs is the only source: columnToVariable and variableToColumn each
 * build a hash from it on their first call, one per direction, so a pair added to the list reaches
 * both lookups. The column kind does not come from that list but from the table definition, so it
 * is also known for a column that has no metric.
 */
#include "training/data/training_session_column_mapping.h"

#include "data/tables/training_session_entity.h"

#include <QHash>

namespace zavoriz {

const std::vector<std::pair<QString, QString>> &trainingColumnToVariablePairs()
{
    static const std::vector<std::pair<QString, QString>> pairs = [] {
        // Names that are the same on both sides are listed once here and paired with themselves
        // below.
        const char *same[] = {"id",
                              "start_time",
                              "end_time",
                              "type",
                              "integration",
                              "device_id",
                              "pace_average",
                              "pace_max",
                              "speed_max",
                              "cadence_average",
                              "cadence_max",
                              "ascent_total",
                              "descent_total",
                              "altitude_max",
                              "altitude_min",
                              "altitude_average",
                              "power_average",
                              "power_max",
                              "steps_total",
                              "hr_average",
                              "hr_max",
                              "altitude_samples",
                              "position_samples",
                              "distance_samples",
                              "speed_samples",
                              "cadence_samples",
                              "power_samples",
                              "hr_samples",
                              "rr_samples",
                              "primary_benefit",
                              "exercise_load",
                              "anaerobic_training_effect",
                              "aerobic_training_effect",
                              "protein_percentage",
                              "fat_percentage",
                              "carbs_percentage",
                              "running_index"};
        // The column comes first, the metric second. Only the metric side is searched by
        // variableToColumn: "distance" gives total_distance, while "total_distance" gives nullopt.
        // A name must stay unique on its own side of the whole list, because a later insert into a
        // QHash replaces the earlier entry for the same key.
        const std::pair<const char *, const char *> renamed[] = {
            {"total_distance", "distance"},
            {"duration_seconds", "duration"},
            {"calories_total", "calories"},
            {"speed_avg", "speed_average"},
            {"polar_cardio_load", "cardio_load"},
            {"polar_cardio_load_interpretation", "cardio_load_interpretation"},
            {"polar_muscle_load", "muscle_load"},
            {"polar_muscle_load_interpretation", "muscle_load_interpretation"},
            {"polar_perceived_load", "perceived_load"},
            {"polar_perceived_load_interpretation", "perceived_load_interpretation"},
            {"user_rpe", "rpe"}};
        std::vector<std::pair<QString, QString>> list;
        for (const char *name : same)
            list.emplace_back(QLatin1String(name), QLatin1String(name));
        for (const auto &[column, metric] : renamed)
            list.emplace_back(QLatin1String(column), QLatin1String(metric));
        return list;
    }();
    return pairs;
}

QString columnToVariable(const QString &column)
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &[column, metric] : trainingColumnToVariablePairs())
            m.insert(column, metric);
        return m;
    }();
    // For an unknown key, QHash::value returns a default-constructed QString, which is the empty
    // result callers test for.
    return map.value(column);
}

std::optional<TrainingColumnEntry> variableToColumn(const QString &metric)
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &[column, metric] : trainingColumnToVariablePairs())
            m.insert(metric, column);
        return m;
    }();
    const auto it = map.constFind(metric);
    if (it == map.constEnd())
        return std::nullopt;
    // The entry for pace_max still names its column; the flag tells the caller that the value has
    // to be computed instead of read.
    return TrainingColumnEntry{*it, *it == QLatin1String("pace_max")};
}

// Tests the ending only, case-sensitively, and does not ask whether the table has such a column.
bool isLapSampleColumn(const QString &column)
{
    return column.endsWith(QLatin1String("_samples"));
}

ColumnKind getColumnType(const QString &column)
{
    const ColumnInfo *info = trainingSessionsTable().columnByName(column);
    if (!info)
        return ColumnKind::Text;
    // Only these five kinds are passed on. A column of another kind is reported as Text, just like
    // an unknown name, so callers need to handle no more than five cases.
    switch (info->kind) {
    case ColumnKind::Integer:
    case ColumnKind::Real:
    case ColumnKind::DateTime:
    case ColumnKind::Boolean:
    case ColumnKind::Text:
        return info->kind;
    default:
        return ColumnKind::Text;
    }
}

} // namespace zavoriz
