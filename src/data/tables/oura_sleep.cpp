#include "data/tables/oura_sleep.h"

namespace zavoriz {

template <> const Table<OuraSleep> &tableOf<OuraSleep>()
{
    static const Table<OuraSleep> table(
        TableNames{"oura_sleeps", "OuraSleep", "OuraSleepsCompanion", true},
        {
            column("id", &OuraSleep::id),
            column("average_breath", &OuraSleep::averageBreath),
            column("average_heart_rate", &OuraSleep::averageHeartRate),
            column("min_heart_rate", &OuraSleep::minHeartRate),
            column("max_heart_rate", &OuraSleep::maxHeartRate),
            column("average_hrv", &OuraSleep::averageHrv),
            column("min_hrv", &OuraSleep::minHrv),
            column("max_hrv", &OuraSleep::maxHrv),
            column("awake_time", &OuraSleep::awakeTime),
            column("bedtime_end", &OuraSleep::bedtimeEnd),
            column("bedtime_start", &OuraSleep::bedtimeStart),
            column("day", &OuraSleep::day),
            column("deep_sleep_duration", &OuraSleep::deepSleepDuration),
            column("efficiency", &OuraSleep::efficiency),
            column("heart_rate_start", &OuraSleep::heartRateStart),
            column("heart_rate", &OuraSleep::heartRate),
            column("heart_rate_interval", &OuraSleep::heartRateInterval),
            column("hrv", &OuraSleep::hrv),
            column("hrv_start", &OuraSleep::hrvStart),
            column("hrv_interval", &OuraSleep::hrvInterval),
            column("latency", &OuraSleep::latency),
            column("light_sleep_duration", &OuraSleep::lightSleepDuration),
            column("low_battery_alert", &OuraSleep::lowBatteryAlert),
            column("lowest_heart_rate", &OuraSleep::lowestHeartRate),
            column("movement30_sec", &OuraSleep::movement30Sec),
            column("period", &OuraSleep::period),
            column("readiness_score", &OuraSleep::readinessScore),
            column("readiness_score_activity_balance", &OuraSleep::readinessScoreActivityBalance),
            column("readiness_score_body_temperature", &OuraSleep::readinessScoreBodyTemperature),
            column("readiness_score_hrv_balance", &OuraSleep::readinessScoreHrvBalance),
            column("readiness_score_previous_day_activity", &OuraSleep::readinessScorePreviousDayActivity),
            column("readiness_score_previous_night", &OuraSleep::readinessScorePreviousNight),
            column("readiness_score_recovery_index", &OuraSleep::readinessScoreRecoveryIndex),
            column("readiness_score_resting_heart_rate", &OuraSleep::readinessScoreRestingHeartRate),
            column("readiness_score_sleep_balance", &OuraSleep::readinessScoreSleepBalance),
            column("sleep_score", &OuraSleep::sleepScore),
            column("sleep_score_deep_sleep", &OuraSleep::sleepScoreDeepSleep),
            column("sleep_score_efficiency", &OuraSleep::sleepScoreEfficiency),
            column("sleep_score_latency", &OuraSleep::sleepScoreLatency),
            column("sleep_score_rem_sleep", &OuraSleep::sleepScoreRemSleep),
            column("sleep_score_restfulness", &OuraSleep::sleepScoreRestfulness),
            column("sleep_score_timing", &OuraSleep::sleepScoreTiming),
            column("sleep_score_total_sleep", &OuraSleep::sleepScoreTotalSleep),
            column("temperature_deviation", &OuraSleep::temperatureDeviation),
            column("temperature_trend_deviation", &OuraSleep::temperatureTrendDeviation),
            column("readiness_score_delta", &OuraSleep::readinessScoreDelta),
            column("rem_sleep_duration", &OuraSleep::remSleepDuration),
            column("restless_periods", &OuraSleep::restlessPeriods),
            column("sleep_phase5_min", &OuraSleep::sleepPhase5Min),
            column("sleep_score_delta", &OuraSleep::sleepScoreDelta),
            column("time_in_bed", &OuraSleep::timeInBed),
            column("total_sleep_duration", &OuraSleep::totalSleepDuration),
            column("type", &OuraSleep::type),
        },
        {"id"});
    return table;
}

bool OuraSleep::operator==(const OuraSleep &other) const
{
    return tableOf<OuraSleep>().equal(*this, other);
}

} // namespace zavoriz
