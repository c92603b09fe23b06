/*
 * Maps a TrainingSessionEntity to the table "training_sessions", the widest of the tables
 * described here. The first call of tableOf builds the descriptor, and later calls return that
 * same object. Reading result rows, JSON and equality all draw on its column list, so a field
 * becomes part of the record only once it is listed. The one foreign key it states leads from the
 * device to the table of devices.
 */
#include "data/tables/training_session_entity.h"

namespace zavoriz {

// Defined once here and not in the header, since a full specialization of a function template is
// not implicitly inline and would be defined again in each file that includes it.
template <> const Table<TrainingSessionEntity> &tableOf<TrainingSessionEntity>()
{
    // The 51 columns follow the 51 members in order. Most measurement groups put the average
    // first, but speed puts "speed_max" before "speed_avg", and "anaerobic_training_effect" comes
    // before "aerobic_training_effect". These pairs have the same type, so the compiler would not
    // notice two swapped member pointers. "device_id" refers to "devices (id)", so the device row
    // has to exist first wherever foreign keys are enforced.
    static const Table<TrainingSessionEntity> table(
        TableNames{"training_sessions", "TrainingSessionEntity", QString(), true},
        {
            column("id", &TrainingSessionEntity::id),
            column("type", &TrainingSessionEntity::type),
            column("integration", &TrainingSessionEntity::integration),
            column("start_time", &TrainingSessionEntity::startTime),
            column("start_time_utc_offset", &TrainingSessionEntity::startTimeUtcOffset),
            column("end_time", &TrainingSessionEntity::endTime),
            column("notes", &TrainingSessionEntity::notes),
            column("trigger_method", &TrainingSessionEntity::triggerMethod),
            column("duration_seconds", &TrainingSessionEntity::durationSeconds),
            column("calories_total", &TrainingSessionEntity::caloriesTotal),
            column("total_distance", &TrainingSessionEntity::totalDistance),
            column("pace_average", &TrainingSessionEntity::paceAverage),
            column("altitude_average", &TrainingSessionEntity::altitudeAverage),
            column("altitude_max", &TrainingSessionEntity::altitudeMax),
            column("altitude_min", &TrainingSessionEntity::altitudeMin),
            column("ascent_total", &TrainingSessionEntity::ascentTotal),
            column("descent_total", &TrainingSessionEntity::descentTotal),
            column("cadence_average", &TrainingSessionEntity::cadenceAverage),
            column("cadence_max", &TrainingSessionEntity::cadenceMax),
            column("speed_max", &TrainingSessionEntity::speedMax),
            column("speed_avg", &TrainingSessionEntity::speedAvg),
            column("power_average", &TrainingSessionEntity::powerAverage),
            column("power_max", &TrainingSessionEntity::powerMax),
            column("steps_total", &TrainingSessionEntity::stepsTotal),
            column("hr_average", &TrainingSessionEntity::hrAverage),
            column("hr_max", &TrainingSessionEntity::hrMax),
            column("device_id", &TrainingSessionEntity::deviceId, References{"devices (id)"}),
            column("polar_cardio_load", &TrainingSessionEntity::polarCardioLoad),
            column("polar_muscle_load", &TrainingSessionEntity::polarMuscleLoad),
            column("polar_perceived_load", &TrainingSessionEntity::polarPerceivedLoad),
            column("polar_rpe", &TrainingSessionEntity::polarRpe),
            column("polar_cardio_load_interpretation", &TrainingSessionEntity::polarCardioLoadInterpretation),
            column("polar_muscle_load_interpretation", &TrainingSessionEntity::polarMuscleLoadInterpretation),
            column("polar_perceived_load_interpretation",
                   &TrainingSessionEntity::polarPerceivedLoadInterpretation),
            column("user_rpe", &TrainingSessionEntity::userRpe),
            column("exercise_load", &TrainingSessionEntity::exerciseLoad),
            column("primary_benefit", &TrainingSessionEntity::primaryBenefit),
            column("anaerobic_training_effect", &TrainingSessionEntity::anaerobicTrainingEffect),
            column("aerobic_training_effect", &TrainingSessionEntity::aerobicTrainingEffect),
            column("protein_percentage", &TrainingSessionEntity::proteinPercentage),
            column("fat_percentage", &TrainingSessionEntity::fatPercentage),
            column("carbs_percentage", &TrainingSessionEntity::carbsPercentage),
            column("running_index", &TrainingSessionEntity::runningIndex),
            column("hr_zone1", &TrainingSessionEntity::hrZone1),
            column("hr_zone2", &TrainingSessionEntity::hrZone2),
            column("hr_zone3", &TrainingSessionEntity::hrZone3),
            column("hr_zone4", &TrainingSessionEntity::hrZone4),
            column("hr_zone5", &TrainingSessionEntity::hrZone5),
            column("hr_zone6", &TrainingSessionEntity::hrZone6),
            column("hr_zone7", &TrainingSessionEntity::hrZone7),
            column("hr_zone8", &TrainingSessionEntity::hrZone8),
        },
        {"id"});
    // Initialization of a local static runs once even when several threads arrive together, so
    // they all get the same finished descriptor.
    return table;
}

// No field is named here, so adding a column extends the comparison without a change to this
// method.
bool TrainingSessionEntity::operator==(const TrainingSessionEntity &other) const
{
    return tableOf<TrainingSessionEntity>().equal(*this, other);
}

} // namespace zavoriz
