/*
 * Maps a segment of a training session to the table "training_session_sessions". Its summary
 * columns repeat those of the whole session, in the same order, but it has no device, Polar load,
 * nutrient or zone columns. One descriptor, built on first use, serves storage and equality.
 */
#include "data/tables/training_session_session_entity.h"

namespace zavoriz {

// Other files reach this through the declaration in the header or through
// trainingSessionSessionsTable, which simply forwards to it.
template <> const Table<TrainingSessionSessionEntity> &tableOf<TrainingSessionSessionEntity>()
{
    // "id" is the key of the segment itself, while "session_id" names the session it belongs to,
    // so several segments can share one "session_id". That column has no References entry, so the
    // tie is not stated as a foreign key here. As in the session table, "speed_max" comes before
    // "speed_avg"; both are doubles, and a mix-up would compile.
    static const Table<TrainingSessionSessionEntity> table(
        TableNames{"training_session_sessions", "TrainingSessionSessionEntity", QString(), true},
        {
            column("id", &TrainingSessionSessionEntity::id),
            column("session_id", &TrainingSessionSessionEntity::sessionId),
            column("type", &TrainingSessionSessionEntity::type),
            column("start_time", &TrainingSessionSessionEntity::startTime),
            column("end_time", &TrainingSessionSessionEntity::endTime),
            column("notes", &TrainingSessionSessionEntity::notes),
            column("trigger_method", &TrainingSessionSessionEntity::triggerMethod),
            column("duration_seconds", &TrainingSessionSessionEntity::durationSeconds),
            column("calories_total", &TrainingSessionSessionEntity::caloriesTotal),
            column("total_distance", &TrainingSessionSessionEntity::totalDistance),
            column("pace_average", &TrainingSessionSessionEntity::paceAverage),
            column("altitude_average", &TrainingSessionSessionEntity::altitudeAverage),
            column("altitude_max", &TrainingSessionSessionEntity::altitudeMax),
            column("altitude_min", &TrainingSessionSessionEntity::altitudeMin),
            column("ascent_total", &TrainingSessionSessionEntity::ascentTotal),
            column("descent_total", &TrainingSessionSessionEntity::descentTotal),
            column("cadence_average", &TrainingSessionSessionEntity::cadenceAverage),
            column("cadence_max", &TrainingSessionSessionEntity::cadenceMax),
            column("speed_max", &TrainingSessionSessionEntity::speedMax),
            column("speed_avg", &TrainingSessionSessionEntity::speedAvg),
            column("power_average", &TrainingSessionSessionEntity::powerAverage),
            column("power_max", &TrainingSessionSessionEntity::powerMax),
            column("steps_total", &TrainingSessionSessionEntity::stepsTotal),
            column("hr_average", &TrainingSessionSessionEntity::hrAverage),
            column("hr_max", &TrainingSessionSessionEntity::hrMax),
            column("exercise_load", &TrainingSessionSessionEntity::exerciseLoad),
            column("primary_benefit", &TrainingSessionSessionEntity::primaryBenefit),
            column("anaerobic_training_effect", &TrainingSessionSessionEntity::anaerobicTrainingEffect),
            column("aerobic_training_effect", &TrainingSessionSessionEntity::aerobicTrainingEffect),
        },
        {"id"});
    return table;
}

// Segments with equal measurements but different ids are different rows, because "id" is a column
// like the others.
bool TrainingSessionSessionEntity::operator==(const TrainingSessionSessionEntity &other) const
{
    return tableOf<TrainingSessionSessionEntity>().equal(*this, other);
}

} // namespace zavoriz
