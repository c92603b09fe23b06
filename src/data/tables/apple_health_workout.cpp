/*
 * Holds the storage description of an Apple Health workout: the column list drives inserts, the
 * mapping of selected rows, and comparison.
 */
#include "data/tables/apple_health_workout.h"

namespace zavoriz {

template <> const Table<AppleHealthWorkout> &tableOf<AppleHealthWorkout>()
{
    // The workout type is stored in two separate text columns, type and original_workout_type, and
    // both are required. Energy, distance and heart rates are optional whole numbers, so a workout
    // recorded without a pulse keeps null there instead of 0.
    static const Table<AppleHealthWorkout> table(
        TableNames{"apple_health_workouts", "AppleHealthWorkout", "AppleHealthWorkoutsCompanion", true},
        {
            column("id", &AppleHealthWorkout::id),
            column("start_time", &AppleHealthWorkout::startTime),
            column("end_time", &AppleHealthWorkout::endTime),
            column("duration", &AppleHealthWorkout::duration),
            column("type", &AppleHealthWorkout::type),
            column("total_energy_burned", &AppleHealthWorkout::totalEnergyBurned),
            column("total_distance", &AppleHealthWorkout::totalDistance),
            column("avg_heart_rate", &AppleHealthWorkout::avgHeartRate),
            column("max_heart_rate", &AppleHealthWorkout::maxHeartRate),
            column("min_heart_rate", &AppleHealthWorkout::minHeartRate),
            column("source_device_id", &AppleHealthWorkout::sourceDeviceId),
            column("source_name", &AppleHealthWorkout::sourceName),
            column("recording_method", &AppleHealthWorkout::recordingMethod),
            column("workout_data_json", &AppleHealthWorkout::workoutDataJson),
            column("original_workout_type", &AppleHealthWorkout::originalWorkoutType),
        },
        {"id"});
    // RowInserter keeps a reference to the table it is given; the static lifetime of this
    // descriptor keeps that reference valid.
    return table;
}

bool AppleHealthWorkout::operator==(const AppleHealthWorkout &other) const
{
    return tableOf<AppleHealthWorkout>().equal(*this, other);
}

} // namespace zavoriz
