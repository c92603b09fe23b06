/*
 * Lists the Polar body-sensing metrics offered for queries, each with its key, a readable
 * description and two flags, under the common prefix "polar.sensing.".
 */
#include "sensing/polar/querable_polar_sensing_data.h"

namespace zavoriz {

// The local static is built on the first call, and C++ guarantees that this happens once even when
// threads call at the same time. Later calls return the same vector, so callers may keep the
// reference for as long as the program runs. The entries are const, so a new metric has to be
// added to this table.
const std::vector<ZavorizQuerableMetric> &polarQuerableSensingColumns()
{
    // clang-format off
    static const std::vector<ZavorizQuerableMetric> columns = querableMetricsOf(QLatin1String("polar.sensing."), {
        {"spo2_percentage", "Blood oxygen saturation percentage", false, false},
        {"temperature_celsius", "Temperature in Celsius", false, false},
        {"recording_time_delta_milliseconds", "Recording time delta in milliseconds", true, false},
        {"sleep_time_skin_temperature_celsius", "Sleep time skin temperature in Celsius", false, false},
        {"deviation_from_baseline_celsius", "Deviation from baseline in Celsius", false, false},
        {"test_status", "Test status", false, false},
        {"blood_oxygen_percent", "Blood oxygen percentage", false, false},
        {"spo2_class", "Blood oxygen saturation class", false, true},
        {"spo2_value_deviation_from_baseline", "Blood oxygen saturation value deviation from baseline", false, false},
        {"spo2_quality_average_percent", "Blood oxygen saturation quality average percentage", false, false},
        {"average_heart_rate_bpm", "Average heart rate in beats per minute", false, false},
        {"heart_rate_variability_ms", "Heart rate variability in milliseconds", true, false},
        {"spo2_hrv_deviation_from_baseline", "Blood oxygen saturation heart rate variability deviation from baseline", false, false},
    });
    // clang-format on
    return columns;
}

} // namespace zavoriz
