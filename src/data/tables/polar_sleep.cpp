#include "data/tables/polar_sleep.h"

namespace zavoriz {

template <> const Table<PolarSleep> &tableOf<PolarSleep>()
{
    static const Table<PolarSleep> table(
        TableNames{"polar_sleeps", "PolarSleep", "PolarSleepsCompanion", true},
        {
            column("date", &PolarSleep::date),
            column("start_time", &PolarSleep::startTime),
            column("end_time", &PolarSleep::endTime),
            column("device_id", &PolarSleep::deviceId),
            column("continuity", &PolarSleep::continuity),
            column("continuity_class", &PolarSleep::continuityClass),
            column("light_sleep", &PolarSleep::lightSleep),
            column("deep_sleep", &PolarSleep::deepSleep),
            column("rem_sleep", &PolarSleep::remSleep),
            column("unrecognized_sleep", &PolarSleep::unrecognizedSleep),
            column("sleep_score", &PolarSleep::sleepScore),
            column("total_interruption_duration", &PolarSleep::totalInterruptionDuration),
            column("short_interruption_duration", &PolarSleep::shortInterruptionDuration),
            column("long_interruption_duration", &PolarSleep::longInterruptionDuration),
            column("sleep_charde", &PolarSleep::sleepCharde),
            column("sleep_goal", &PolarSleep::sleepGoal),
            column("sleep_rating", &PolarSleep::sleepRating),
            column("sleep_cycles", &PolarSleep::sleepCycles),
            column("group_duration_score", &PolarSleep::groupDurationScore),
            column("group_solidity_score", &PolarSleep::groupSolidityScore),
            column("group_regeneration_score", &PolarSleep::groupRegenerationScore),
            column("hypnogram", &PolarSleep::hypnogram),
            column("heart_rate_samples", &PolarSleep::heartRateSamples),
            column("heart_rate_avg", &PolarSleep::heartRateAvg),
            column("heart_rate_min", &PolarSleep::heartRateMin),
            column("heart_rate_max", &PolarSleep::heartRateMax),
            column("beat_to_beat_avg", &PolarSleep::beatToBeatAvg),
            column("beat_to_beat_min", &PolarSleep::beatToBeatMin),
            column("beat_to_beat_max", &PolarSleep::beatToBeatMax),
            column("hrv_avg", &PolarSleep::hrvAvg),
            column("hrv_min", &PolarSleep::hrvMin),
            column("hrv_max", &PolarSleep::hrvMax),
            column("breathing_rate_avg", &PolarSleep::breathingRateAvg),
            column("breathing_rate_min", &PolarSleep::breathingRateMin),
            column("breathing_rate_max", &PolarSleep::breathingRateMax),
            column("nightly_recharge_status", &PolarSleep::nightlyRechargeStatus),
            column("ans_charge", &PolarSleep::ansCharge),
            column("ans_charge_status", &PolarSleep::ansChargeStatus),
            column("hrv_samples", &PolarSleep::hrvSamples),
            column("breathing_samples", &PolarSleep::breathingSamples),
        },
        {"date"});
    return table;
}

bool PolarSleep::operator==(const PolarSleep &other) const
{
    return tableOf<PolarSleep>().equal(*this, other);
}

} // namespace zavoriz
