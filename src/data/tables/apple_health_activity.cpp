/*
 * Binds the daily Apple Health totals to their table through one descriptor, which supplies the
 * SQL names for statements and the field list for equality and hashing.
 */
#include "data/tables/apple_health_activity.h"

namespace zavoriz {

template <> const Table<AppleHealthActivity> &tableOf<AppleHealthActivity>()
{
    // The key is id alone, so two rows with the same day but different ids can coexist. The totals
    // are std::optional members: an unset steps is null and keeps the column's default on insert,
    // whereas 0 is written as a real count.
    static const Table<AppleHealthActivity> table(
        TableNames{"apple_health_activities", "AppleHealthActivity", "AppleHealthActivitiesCompanion", true},
        {
            column("id", &AppleHealthActivity::id),
            column("day", &AppleHealthActivity::day),
            column("date", &AppleHealthActivity::date),
            column("steps", &AppleHealthActivity::steps),
            column("active_energy_burned", &AppleHealthActivity::activeEnergyBurned),
            column("basal_energy_burned", &AppleHealthActivity::basalEnergyBurned),
            column("distance_walking_running", &AppleHealthActivity::distanceWalkingRunning),
            column("flights_climbed", &AppleHealthActivity::flightsClimbed),
            column("exercise_time", &AppleHealthActivity::exerciseTime),
            column("source_devices", &AppleHealthActivity::sourceDevices),
            column("source_name", &AppleHealthActivity::sourceName),
        },
        {"id"});
    return table;
}

bool AppleHealthActivity::operator==(const AppleHealthActivity &other) const
{
    return tableOf<AppleHealthActivity>().equal(*this, other);
}

} // namespace zavoriz
