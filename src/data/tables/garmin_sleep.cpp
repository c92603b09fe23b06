/*
 * Stores a Garmin night with its stages, samples and scores as one wide row. The descriptor made
 * here carries the column names and the matching members; the statement templates use it to write
 * and read rows, and equality uses it to compare them. The key is the summary id, so saving the
 * same summary again with upsert updates the existing row.
 */
#include "data/tables/garmin_sleep.h"

namespace zavoriz {

template <> const Table<GarminSleep> &tableOf<GarminSleep>()
{
    // Durations are in seconds according to the column names, whereas apple_health_sleeps holds
    // whole minutes: seven hours of sleep are 25200 here and 420 there, so convert before
    // comparing the two. The names are not uniform (rem_sleep_in_seconds has no "duration", unlike
    // the deep and light columns), and queries must spell them exactly. The overall score value
    // and sleep_score are separate columns.
    static const Table<GarminSleep> table(
        TableNames{"garmin_sleeps", "GarminSleep", "GarminSleepsCompanion", true},
        {
            column("summary_id", &GarminSleep::summaryId),
            column("calendar_date", &GarminSleep::calendarDate),
            column("duration_in_seconds", &GarminSleep::durationInSeconds),
            column("total_nap_duration_in_seconds", &GarminSleep::totalNapDurationInSeconds),
            column("start_time", &GarminSleep::startTime),
            column("end_time", &GarminSleep::endTime),
            column("start_time_offset_in_seconds", &GarminSleep::startTimeOffsetInSeconds),
            column("unmeasurable_sleep_in_seconds", &GarminSleep::unmeasurableSleepInSeconds),
            column("deep_sleep_duration_in_seconds", &GarminSleep::deepSleepDurationInSeconds),
            column("light_sleep_duration_in_seconds", &GarminSleep::lightSleepDurationInSeconds),
            column("rem_sleep_in_seconds", &GarminSleep::remSleepInSeconds),
            column("awake_duration_in_seconds", &GarminSleep::awakeDurationInSeconds),
            column("sleep_levels_map", &GarminSleep::sleepLevelsMap),
            column("validation", &GarminSleep::validation),
            column("time_offset_sleep_spo2", &GarminSleep::timeOffsetSleepSpo2),
            column("time_offset_sleep_respiration", &GarminSleep::timeOffsetSleepRespiration),
            column("hrv_average", &GarminSleep::hrvAverage),
            column("hrv_min", &GarminSleep::hrvMin),
            column("hrv_max", &GarminSleep::hrvMax),
            column("hrv_samples", &GarminSleep::hrvSamples),
            column("stress_average", &GarminSleep::stressAverage),
            column("stress_min", &GarminSleep::stressMin),
            column("stress_max", &GarminSleep::stressMax),
            column("stress_samples", &GarminSleep::stressSamples),
            column("heart_rate_samples", &GarminSleep::heartRateSamples),
            column("overall_sleep_score_value", &GarminSleep::overallSleepScoreValue),
            column("overall_sleep_score_qualifier", &GarminSleep::overallSleepScoreQualifier),
            column("sleep_score", &GarminSleep::sleepScore),
            column("sleep_score_duration", &GarminSleep::sleepScoreDuration),
            column("sleep_score_stress", &GarminSleep::sleepScoreStress),
            column("sleep_score_awake_count", &GarminSleep::sleepScoreAwakeCount),
            column("sleep_score_rem_percentage", &GarminSleep::sleepScoreRemPercentage),
            column("sleep_score_restlessness", &GarminSleep::sleepScoreRestlessness),
            column("sleep_score_light_percentage", &GarminSleep::sleepScoreLightPercentage),
            column("sleep_score_deep_percentage", &GarminSleep::sleepScoreDeepPercentage),
        },
        {"summary_id"});
    // Returns a reference to the shared object, so repeated calls do not rebuild the long column
    // list.
    return table;
}

// Sample and map columns are part of the descriptor too, so two nights with the same summary id
// can still differ.
bool GarminSleep::operator==(const GarminSleep &other) const
{
    return tableOf<GarminSleep>().equal(*this, other);
}

} // namespace zavoriz
