/*
 * Holds the table of Polar sleep metrics that can be queried, each with a key, a description and
 * two flags. The list is handed to querableMetricsOf together with the prefix "polar.sleep.", and
 * registerSleepQueries passes the accessor on to the catalogue.
 */
#include "sleep/polar/querable_polar_sleep_variables.h"

namespace zavoriz {

// The static local is initialised on the first call, which C++ makes thread-safe, and the returned
// reference stays valid until the program's statics are destroyed. The flags are positional and
// both are bool, so the compiler will not notice if they are swapped: the first is true for
// hr_samples and hrv_samples, the second for weekday and weekday_number. A new series metric
// therefore takes true, false, and a new category false, true.
const std::vector<ZavorizQuerableMetric> &querablePolarSleepColumns()
{
    // clang-format off
    static const std::vector<ZavorizQuerableMetric> columns = querableMetricsOf(QLatin1String("polar.sleep."), {
        {"breathing_average", "Average breathing rate during sleep", false, false},
        {"breathing_min", "Minimum breathing rate during sleep", false, false},
        {"breathing_max", "Maximum breathing rate during sleep", false, false},
        {"hr_average", "Average heart rate during sleep", false, false},
        {"hr_max", "Maximum heart rate during sleep", false, false},
        {"hr_min", "Minimum heart rate during sleep", false, false},
        {"hrv_average", "Average heart rate variability during sleep", false, false},
        {"hrv_max", "Maximum heart rate variability during sleep", false, false},
        {"hrv_min", "Minimum heart rate variability during sleep", false, false},
        {"rem_duration", "REM duration during sleep", false, false},
        {"deep_sleep_duration", "Deep sleep duration", false, false},
        {"light_sleep_duration", "Light sleep duration", false, false},
        {"awake_duration", "Awake duration", false, false},
        {"nightly_recharge_status",
        "Nightly recharge status, a measure of the body's ability to recharge during sleep", false, false},
        {"ans_charge",
        "ANS (autonomic nervous system) charge, a measure of the body's ability to recharge during sleep",
        false, false},
        {"sleep_score", "Sleep score", false, false},
        {"duration", "Sleep duration", false, false},
        {"weekday", "Weekday as a string", false, true},
        {"weekday_number", "Weekday number as an integer", false, true},
        {"start_time", "Start time", false, false},
        {"end_time", "End time", false, false},
        {"start_time_from_midnight_minutes", "Start time from midnight minutes", false, false},
        {"start_time_from_midnight_seconds", "Start time from midnight seconds", false, false},
        {"end_time_from_midnight_minutes", "End time from midnight minutes", false, false},
        {"end_time_from_midnight_seconds", "End time from midnight seconds", false, false},
        {"hr_samples", "Heart rate samples during sleep", true, false},
        {"hrv_samples", "Heart rate variability samples during sleep", true, false},
    });
    // clang-format on
    return columns;
}

} // namespace zavoriz
