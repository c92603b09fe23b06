/*
 * Describes the Polar activity row as a table and answers equality through the same descriptor,
 * which is built on the first call and shared afterwards.
 */
#include "data/tables/polar_activity.h"

namespace zavoriz {

// This definition must exist once in the program, because a full specialisation of a function
// template is not implicitly inline; the header therefore only declares it.
template <> const Table<PolarActivity> &tableOf<PolarActivity>()
{
    // The last name argument is false here, while the other descriptors defined alongside pass
    // true. The key is also a single qint64 rather than text, and that member starts at 0, so a
    // row built without setting id carries the key 0.
    static const Table<PolarActivity> table(
        TableNames{"polar_activity_summary", "PolarActivity", "PolarActivitySummaryCompanion", false},
        {
            column("id", &PolarActivity::id),
            column("date", &PolarActivity::date),
            column("created", &PolarActivity::created),
            column("calories", &PolarActivity::calories),
            column("active_calories", &PolarActivity::activeCalories),
            column("duration", &PolarActivity::duration),
            column("active_steps", &PolarActivity::activeSteps),
            column("inactivity_alert_count", &PolarActivity::inactivityAlertCount),
            column("sedentary_time_seconds", &PolarActivity::sedentaryTimeSeconds),
            column("non_wear_time_seconds", &PolarActivity::nonWearTimeSeconds),
            column("light_activity_time_seconds", &PolarActivity::lightActivityTimeSeconds),
            column("moderate_activity_time_seconds", &PolarActivity::moderateActivityTimeSeconds),
            column("high_activity_time_seconds", &PolarActivity::highActivityTimeSeconds),
            column("average_met_minutes", &PolarActivity::averageMetMinutes),
            column("equivalent_walking_distance_meters", &PolarActivity::equivalentWalkingDistanceMeters),
            column("average_heart_rate", &PolarActivity::averageHeartRate),
            column("max_heart_rate", &PolarActivity::maxHeartRate),
            column("min_heart_rate", &PolarActivity::minHeartRate),
            column("step_samples", &PolarActivity::stepSamples),
            column("zone_samples", &PolarActivity::zoneSamples),
        },
        {"id"});
    return table;
}

bool PolarActivity::operator==(const PolarActivity &other) const
{
    return tableOf<PolarActivity>().equal(*this, other);
}

} // namespace zavoriz
