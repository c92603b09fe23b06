/*
 * Maps the Oura activity row to its table: a descriptor is built once, pairing column names with
 * struct members, and the equality operator hands its work to that descriptor. A new field
 * therefore needs both a member in the struct and an entry here.
 */
#include "data/tables/oura_activity.h"

namespace zavoriz {

// A function-local static keeps construction until the first call, so code running during static
// initialisation elsewhere can already use the table. Concurrent first callers wait for the one
// construction.
template <> const Table<OuraActivity> &tableOf<OuraActivity>()
{
    // Each entry pairs a name with a member pointer, and most members are qint64, so two swapped
    // pointers would still compile and put values in the wrong columns. Take care with the
    // activity levels: medium and low list time before MET minutes, but high lists MET minutes
    // before time.
    static const Table<OuraActivity> table(
        TableNames{"oura_activity_summary", "OuraActivity", "OuraActivitySummaryCompanion", true},
        {
            column("id", &OuraActivity::id),
            column("sedentary_met_minutes", &OuraActivity::sedentaryMetMinutes),
            column("resting_time", &OuraActivity::restingTime),
            column("non_wear_time", &OuraActivity::nonWearTime),
            column("meters_to_target", &OuraActivity::metersToTarget),
            column("medium_activity_time", &OuraActivity::mediumActivityTime),
            column("medium_activity_met_minutes", &OuraActivity::mediumActivityMetMinutes),
            column("high_activity_met_minutes", &OuraActivity::highActivityMetMinutes),
            column("high_activity_time", &OuraActivity::highActivityTime),
            column("low_activity_time", &OuraActivity::lowActivityTime),
            column("low_activity_met_minutes", &OuraActivity::lowActivityMetMinutes),
            column("inactivity_alerts", &OuraActivity::inactivityAlerts),
            column("equivalent_walking_distance_meters", &OuraActivity::equivalentWalkingDistanceMeters),
            column("target_meters", &OuraActivity::targetMeters),
            column("average_met_minutes", &OuraActivity::averageMetMinutes),
            column("score", &OuraActivity::score),
            column("steps", &OuraActivity::steps),
            column("active_calories", &OuraActivity::activeCalories),
            column("target_calories", &OuraActivity::targetCalories),
            column("total_calories", &OuraActivity::totalCalories),
            column("sedentary_time", &OuraActivity::sedentaryTime),
            column("contribution_meet_daily_targets", &OuraActivity::contributionMeetDailyTargets),
            column("contribution_move_every_hour", &OuraActivity::contributionMoveEveryHour),
            column("contribution_recovery_time", &OuraActivity::contributionRecoveryTime),
            column("contribution_stay_active", &OuraActivity::contributionStayActive),
            column("contribution_training_frequency", &OuraActivity::contributionTrainingFrequency),
            column("contribution_training_volume", &OuraActivity::contributionTrainingVolume),
            column("average_heart_rate", &OuraActivity::averageHeartRate),
            column("max_heart_rate", &OuraActivity::maxHeartRate),
            column("min_heart_rate", &OuraActivity::minHeartRate),
            column("class5min", &OuraActivity::class5min),
            column("met_samples", &OuraActivity::metSamples),
            column("met_sample_interval", &OuraActivity::metSampleInterval),
            column("met_sample_time_stamp", &OuraActivity::metSampleTimeStamp),
            column("day", &OuraActivity::day),
        },
        {"id"});
    return table;
}

bool OuraActivity::operator==(const OuraActivity &other) const
{
    // Leaves the comparison to the descriptor, so there is no second field list here to keep in
    // step with the columns.
    return tableOf<OuraActivity>().equal(*this, other);
}

} // namespace zavoriz
