/*
 * Describes how an Apple Health sleep session is stored, pairing each SQL column with a struct
 * member, and lets two sessions be compared through that same description.
 */
#include "data/tables/apple_health_sleep.h"

namespace zavoriz {

template <> const Table<AppleHealthSleep> &tableOf<AppleHealthSleep>()
{
    // Total sleep and time in bed are plain integers, while the stage durations and efficiency may
    // be unset. A source without sleep stages can therefore leave remSleepDuration null, which
    // differs from a measured 0 minutes. The two JSON columns are optional text.
    static const Table<AppleHealthSleep> table(
        TableNames{"apple_health_sleeps", "AppleHealthSleep", "AppleHealthSleepsCompanion", true},
        {
            column("id", &AppleHealthSleep::id),
            column("bedtime_start", &AppleHealthSleep::bedtimeStart),
            column("bedtime_end", &AppleHealthSleep::bedtimeEnd),
            column("day", &AppleHealthSleep::day),
            column("total_sleep_duration", &AppleHealthSleep::totalSleepDuration),
            column("rem_sleep_duration", &AppleHealthSleep::remSleepDuration),
            column("deep_sleep_duration", &AppleHealthSleep::deepSleepDuration),
            column("light_sleep_duration", &AppleHealthSleep::lightSleepDuration),
            column("awake_duration", &AppleHealthSleep::awakeDuration),
            column("time_in_bed", &AppleHealthSleep::timeInBed),
            column("sleep_efficiency", &AppleHealthSleep::sleepEfficiency),
            column("source_device_id", &AppleHealthSleep::sourceDeviceId),
            column("source_name", &AppleHealthSleep::sourceName),
            column("recording_method", &AppleHealthSleep::recordingMethod),
            column("hypnogram_json", &AppleHealthSleep::hypnogramJson),
            column("health_data_json", &AppleHealthSleep::healthDataJson),
        },
        {"id"});
    return table;
}

bool AppleHealthSleep::operator==(const AppleHealthSleep &other) const
{
    // A member missing from the column list would be unknown to this comparison and to qHash, so
    // add new fields to both the struct and the list.
    return tableOf<AppleHealthSleep>().equal(*this, other);
}

} // namespace zavoriz
