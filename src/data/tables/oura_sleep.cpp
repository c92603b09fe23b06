/*
 * Maps the Oura sleep row to its table and, unlike a plain column list, gives every column an
 * explicit JSON key. The descriptor is built once on first use and then shared, and row equality
 * is answered by it too. A field thus has three names to keep in step: the struct member, the
 * database column and the JSON key.
 */
#include "data/tables/oura_sleep.h"

namespace zavoriz {

// Callers get a reference to one object that lives until static destruction, so they may keep it
// and need not copy it. Later calls skip the list below and return the object already built.
// Because initialisation of a local static is guarded, two threads calling for the first time
// still produce one descriptor.
template <> const Table<OuraSleep> &tableOf<OuraSleep>()
{
    // Do not derive the JSON key from the column name: six differ. The minimum and maximum of
    // heart rate and HRV use camel case, so min_hrv is read and written as minHrv, although the
    // average stays average_hrv. Two others place the underscore differently: column
    // movement30_sec has the key movement_30_sec, and sleep_phase5_min has sleep_phase_5_min.
    // Changing a column name leaves its JSON key as it is, and the other way round. The entries
    // follow the order of the struct members, so a new field belongs at the same place in both
    // lists.
    static const Table<OuraSleep> table(
        TableNames{"oura_sleeps", "OuraSleep", "OuraSleepsCompanion", true},
        {
            column("id", &OuraSleep::id).json("id"),
            column("average_breath", &OuraSleep::averageBreath).json("average_breath"),
            column("average_heart_rate", &OuraSleep::averageHeartRate).json("average_heart_rate"),
            column("min_heart_rate", &OuraSleep::minHeartRate).json("minHeartRate"),
            column("max_heart_rate", &OuraSleep::maxHeartRate).json("maxHeartRate"),
            column("average_hrv", &OuraSleep::averageHrv).json("average_hrv"),
            column("min_hrv", &OuraSleep::minHrv).json("minHrv"),
            column("max_hrv", &OuraSleep::maxHrv).json("maxHrv"),
            column("awake_time", &OuraSleep::awakeTime).json("awake_time"),
            column("bedtime_end", &OuraSleep::bedtimeEnd).json("bedtime_end"),
            column("bedtime_start", &OuraSleep::bedtimeStart).json("bedtime_start"),
            column("day", &OuraSleep::day).json("day"),
            column("deep_sleep_duration", &OuraSleep::deepSleepDuration).json("deep_sleep_duration"),
            column("efficiency", &OuraSleep::efficiency).json("efficiency"),
            column("heart_rate_start", &OuraSleep::heartRateStart).json("heart_rate_start"),
            column("heart_rate", &OuraSleep::heartRate).json("heart_rate"),
            column("heart_rate_interval", &OuraSleep::heartRateInterval).json("heart_rate_interval"),
            column("hrv", &OuraSleep::hrv).json("hrv"),
            column("hrv_start", &OuraSleep::hrvStart).json("hrv_start"),
            column("hrv_interval", &OuraSleep::hrvInterval).json("hrv_interval"),
            column("latency", &OuraSleep::latency).json("latency"),
            column("light_sleep_duration", &OuraSleep::lightSleepDuration).json("light_sleep_duration"),
            column("low_battery_alert", &OuraSleep::lowBatteryAlert).json("low_battery_alert"),
            column("lowest_heart_rate", &OuraSleep::lowestHeartRate).json("lowest_heart_rate"),
            column("movement30_sec", &OuraSleep::movement30Sec).json("movement_30_sec"),
            column("period", &OuraSleep::period).json("period"),
            column("readiness_score", &OuraSleep::readinessScore).json("readiness_score"),
            column("readiness_score_activity_balance", &OuraSleep::readinessScoreActivityBalance).json("readiness_score_activity_balance"),
            column("readiness_score_body_temperature", &OuraSleep::readinessScoreBodyTemperature).json("readiness_score_body_temperature"),
            column("readiness_score_hrv_balance", &OuraSleep::readinessScoreHrvBalance).json("readiness_score_hrv_balance"),
            column("readiness_score_previous_day_activity", &OuraSleep::readinessScorePreviousDayActivity).json("readiness_score_previous_day_activity"),
            column("readiness_score_previous_night", &OuraSleep::readinessScorePreviousNight).json("readiness_score_previous_night"),
            column("readiness_score_recovery_index", &OuraSleep::readinessScoreRecoveryIndex).json("readiness_score_recovery_index"),
            column("readiness_score_resting_heart_rate", &OuraSleep::readinessScoreRestingHeartRate).json("readiness_score_resting_heart_rate"),
            column("readiness_score_sleep_balance", &OuraSleep::readinessScoreSleepBalance).json("readiness_score_sleep_balance"),
            column("sleep_score", &OuraSleep::sleepScore).json("sleep_score"),
            column("sleep_score_deep_sleep", &OuraSleep::sleepScoreDeepSleep).json("sleep_score_deep_sleep"),
            column("sleep_score_efficiency", &OuraSleep::sleepScoreEfficiency).json("sleep_score_efficiency"),
            column("sleep_score_latency", &OuraSleep::sleepScoreLatency).json("sleep_score_latency"),
            column("sleep_score_rem_sleep", &OuraSleep::sleepScoreRemSleep).json("sleep_score_rem_sleep"),
            column("sleep_score_restfulness", &OuraSleep::sleepScoreRestfulness).json("sleep_score_restfulness"),
            column("sleep_score_timing", &OuraSleep::sleepScoreTiming).json("sleep_score_timing"),
            column("sleep_score_total_sleep", &OuraSleep::sleepScoreTotalSleep).json("sleep_score_total_sleep"),
            column("temperature_deviation", &OuraSleep::temperatureDeviation).json("temperature_deviation"),
            column("temperature_trend_deviation", &OuraSleep::temperatureTrendDeviation).json("temperature_trend_deviation"),
            column("readiness_score_delta", &OuraSleep::readinessScoreDelta).json("readiness_score_delta"),
            column("rem_sleep_duration", &OuraSleep::remSleepDuration).json("rem_sleep_duration"),
            column("restless_periods", &OuraSleep::restlessPeriods).json("restless_periods"),
            column("sleep_phase5_min", &OuraSleep::sleepPhase5Min).json("sleep_phase_5_min"),
            column("sleep_score_delta", &OuraSleep::sleepScoreDelta).json("sleep_score_delta"),
            column("time_in_bed", &OuraSleep::timeInBed).json("time_in_bed"),
            column("total_sleep_duration", &OuraSleep::totalSleepDuration).json("total_sleep_duration"),
            column("type", &OuraSleep::type).json("type"),
        },
        {"id"});
    // The static outlives this call, so returning a reference to it is valid.
    return table;
}

// Two rows can share an id and still have to be compared: the id is the table key, while equality
// is asked of the descriptor for the whole row.
bool OuraSleep::operator==(const OuraSleep &other) const
{
    // The first comparison in a program may also be what builds the descriptor; later ones reuse
    // it.
    return tableOf<OuraSleep>().equal(*this, other);
}

} // namespace zavoriz
