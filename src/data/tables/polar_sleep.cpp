/*
 * Ties each PolarSleep member to a column of the table "polar_sleeps" and to a key in JSON. The
 * descriptor is built on the first call of tableOf and shared by later calls. Equality asks this
 * descriptor, and so does qHash in the header, so the column list decides what belongs to a row
 * for storage, JSON and comparison alike.
 */
#include "data/tables/polar_sleep.h"

namespace zavoriz {

// This is a full specialization, so it is an ordinary function with a single definition in the
// program, and it is declared in the header for code that uses it elsewhere.
template <> const Table<PolarSleep> &tableOf<PolarSleep>()
{
    // Column names and JSON keys are set separately and often differ: "start_time" goes with
    // "sleep_start_time", "hrv_avg" with "heart_rate_variability_avg", and "sleep_charde" with
    // "sleep_charge". A few keys are camel case, such as "continuityClass" and "heartRateSamples".
    // Changing one string therefore leaves the other as it was. The key is "date", not an id, so a
    // date identifies one row.
    static const Table<PolarSleep> table(
        TableNames{"polar_sleeps", "PolarSleep", "PolarSleepsCompanion", true},
        {
            column("date", &PolarSleep::date).json("date"),
            column("start_time", &PolarSleep::startTime).json("sleep_start_time"),
            column("end_time", &PolarSleep::endTime).json("sleep_end_time"),
            column("device_id", &PolarSleep::deviceId).json("device_id"),
            column("continuity", &PolarSleep::continuity).json("continuity"),
            column("continuity_class", &PolarSleep::continuityClass).json("continuityClass"),
            column("light_sleep", &PolarSleep::lightSleep).json("light_sleep"),
            column("deep_sleep", &PolarSleep::deepSleep).json("deep_sleep"),
            column("rem_sleep", &PolarSleep::remSleep).json("rem_sleep"),
            column("unrecognized_sleep", &PolarSleep::unrecognizedSleep).json("unrecognized_sleep_stage"),
            column("sleep_score", &PolarSleep::sleepScore).json("sleep_score"),
            column("total_interruption_duration", &PolarSleep::totalInterruptionDuration).json("total_interruption_duration"),
            column("short_interruption_duration", &PolarSleep::shortInterruptionDuration).json("short_interruption_duration"),
            column("long_interruption_duration", &PolarSleep::longInterruptionDuration).json("long_interruption_duration"),
            column("sleep_charde", &PolarSleep::sleepCharde).json("sleep_charge"),
            column("sleep_goal", &PolarSleep::sleepGoal).json("sleep_goal"),
            column("sleep_rating", &PolarSleep::sleepRating).json("sleep_rating"),
            column("sleep_cycles", &PolarSleep::sleepCycles).json("sleep_cycles"),
            column("group_duration_score", &PolarSleep::groupDurationScore).json("group_duration_score"),
            column("group_solidity_score", &PolarSleep::groupSolidityScore).json("group_solidity_score"),
            column("group_regeneration_score", &PolarSleep::groupRegenerationScore).json("group_regeneration_score"),
            column("hypnogram", &PolarSleep::hypnogram).json("hypnogram"),
            column("heart_rate_samples", &PolarSleep::heartRateSamples).json("heartRateSamples"),
            column("heart_rate_avg", &PolarSleep::heartRateAvg).json("heart_rate_avg"),
            column("heart_rate_min", &PolarSleep::heartRateMin).json("heart_rate_min"),
            column("heart_rate_max", &PolarSleep::heartRateMax).json("heart_rate_max"),
            column("beat_to_beat_avg", &PolarSleep::beatToBeatAvg).json("beat_to_beat_avg"),
            column("beat_to_beat_min", &PolarSleep::beatToBeatMin).json("beat_to_beat_min"),
            column("beat_to_beat_max", &PolarSleep::beatToBeatMax).json("beat_to_beat_max"),
            column("hrv_avg", &PolarSleep::hrvAvg).json("heart_rate_variability_avg"),
            column("hrv_min", &PolarSleep::hrvMin).json("heart_rate_variability_min"),
            column("hrv_max", &PolarSleep::hrvMax).json("heart_rate_variability_max"),
            column("breathing_rate_avg", &PolarSleep::breathingRateAvg).json("breathing_rate_avg"),
            column("breathing_rate_min", &PolarSleep::breathingRateMin).json("breathing_rate_min"),
            column("breathing_rate_max", &PolarSleep::breathingRateMax).json("breathing_rate_max"),
            column("nightly_recharge_status", &PolarSleep::nightlyRechargeStatus).json("nightly_recharge_status"),
            column("ans_charge", &PolarSleep::ansCharge).json("ans_charge"),
            column("ans_charge_status", &PolarSleep::ansChargeStatus).json("ans_charge_status"),
            column("hrv_samples", &PolarSleep::hrvSamples).json("hrv_samples"),
            column("breathing_samples", &PolarSleep::breathingSamples).json("breathing_samples"),
        },
        {"date"});
    // The static lives until the program ends, so callers may keep this reference.
    return table;
}

// The comparison is left to the descriptor, which knows just the members listed above. A new field
// without a column would play no part in it.
bool PolarSleep::operator==(const PolarSleep &other) const
{
    return tableOf<PolarSleep>().equal(*this, other);
}

} // namespace zavoriz
