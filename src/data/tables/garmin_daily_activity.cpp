/*
 * Connects a Garmin daily summary with its table. The descriptor built here is what insertRow and
 * upsert turn a summary into columns with, and what selectRows maps results back through. Equality
 * here and qHash in the header go through the same descriptor, so the column list decides what is
 * stored as well as what counts as the same summary.
 */
#include "data/tables/garmin_daily_activity.h"

namespace zavoriz {

// The descriptor is built on the first call and shared afterwards. C++ runs the initialisation of
// a local static once even when several threads make the first call together, so callers need no
// lock or set-up step.
template <> const Table<GarminDailyActivity> &tableOf<GarminDailyActivity>()
{
    // The key is summary_id, not day: an upsert with a known summary_id updates that row, while a
    // second summary of the same day under another id becomes a new row. The names are used as SQL
    // text, so renaming one also affects handwritten WHERE and ORDER BY clauses that mention it.
    static const Table<GarminDailyActivity> table(
        TableNames{"garmin_daily_activity_entities", "GarminDailyActivity",
                   "GarminDailyActivityEntitiesCompanion", true},
        {
            column("summary_id", &GarminDailyActivity::summaryId),
            column("day", &GarminDailyActivity::day),
            column("activity_type", &GarminDailyActivity::activityType),
            column("active_kilocalories", &GarminDailyActivity::activeKilocalories),
            column("bmr_kilocalories", &GarminDailyActivity::bmrKilocalories),
            column("steps", &GarminDailyActivity::steps),
            column("steps_goal", &GarminDailyActivity::stepsGoal),
            column("distance_in_meters", &GarminDailyActivity::distanceInMeters),
            column("duration_in_seconds", &GarminDailyActivity::durationInSeconds),
            column("active_time_in_seconds", &GarminDailyActivity::activeTimeInSeconds),
            column("start_time_in_seconds", &GarminDailyActivity::startTimeInSeconds),
            column("start_time_offset_in_seconds", &GarminDailyActivity::startTimeOffsetInSeconds),
            column("floors_climbed", &GarminDailyActivity::floorsClimbed),
            column("floors_climbed_goal", &GarminDailyActivity::floorsClimbedGoal),
            column("min_heart_rate_in_beats_per_minute", &GarminDailyActivity::minHeartRateInBeatsPerMinute),
            column("max_heart_rate_in_beats_per_minute", &GarminDailyActivity::maxHeartRateInBeatsPerMinute),
            column("average_heart_rate_in_beats_per_minute",
                   &GarminDailyActivity::averageHeartRateInBeatsPerMinute),
            column("resting_heart_rate_in_beats_per_minute",
                   &GarminDailyActivity::restingHeartRateInBeatsPerMinute),
            column("time_offset_heart_rate_samples", &GarminDailyActivity::timeOffsetHeartRateSamples),
            column("intensity_duration_goal_in_seconds",
                   &GarminDailyActivity::intensityDurationGoalInSeconds),
            column("average_stress_level", &GarminDailyActivity::averageStressLevel),
            column("max_stress_level", &GarminDailyActivity::maxStressLevel),
            column("moderate_intensity_duration_in_seconds",
                   &GarminDailyActivity::moderateIntensityDurationInSeconds),
            column("vigorous_intensity_duration_in_seconds",
                   &GarminDailyActivity::vigorousIntensityDurationInSeconds),
            column("stress_duration_in_seconds", &GarminDailyActivity::stressDurationInSeconds),
            column("rest_stress_duration_in_seconds", &GarminDailyActivity::restStressDurationInSeconds),
            column("activity_stress_duration_in_seconds",
                   &GarminDailyActivity::activityStressDurationInSeconds),
            column("low_stress_duration_in_seconds", &GarminDailyActivity::lowStressDurationInSeconds),
            column("medium_stress_duration_in_seconds", &GarminDailyActivity::mediumStressDurationInSeconds),
            column("stress_qualifier", &GarminDailyActivity::stressQualifier),
        },
        {"summary_id"});
    return table;
}

bool GarminDailyActivity::operator==(const GarminDailyActivity &other) const
{
    // The key gets no special treatment in this call: the whole rows are handed to the descriptor.
    return tableOf<GarminDailyActivity>().equal(*this, other);
}

} // namespace zavoriz
