#include "sensing/polar/querable_polar_sensing_data.h"

namespace zavoriz {

const std::vector<ZavorizQuerableMetric> &polarQuerableSensingColumns()
{
    static const std::vector<ZavorizQuerableMetric> metrics{
        {QStringLiteral("polar.sensing.spo2_percentage"), QStringLiteral("Blood oxygen saturation percentage"), false, false},
        {QStringLiteral("polar.sensing.temperature_celsius"), QStringLiteral("Temperature in Celsius"), false, false},
        {QStringLiteral("polar.sensing.recording_time_delta_milliseconds"), QStringLiteral("Recording time delta in milliseconds"), true, false},
        {QStringLiteral("polar.sensing.sleep_time_skin_temperature_celsius"), QStringLiteral("Sleep time skin temperature in Celsius"), false, false},
        {QStringLiteral("polar.sensing.deviation_from_baseline_celsius"), QStringLiteral("Deviation from baseline in Celsius"), false, false},
        {QStringLiteral("polar.sensing.test_status"), QStringLiteral("Test status"), false, false},
        {QStringLiteral("polar.sensing.blood_oxygen_percent"), QStringLiteral("Blood oxygen percentage"), false, false},
        {QStringLiteral("polar.sensing.spo2_class"), QStringLiteral("Blood oxygen saturation class"), false, true},
        {QStringLiteral("polar.sensing.spo2_value_deviation_from_baseline"), QStringLiteral("Blood oxygen saturation value deviation from baseline"), false, false},
        {QStringLiteral("polar.sensing.spo2_quality_average_percent"), QStringLiteral("Blood oxygen saturation quality average percentage"), false, false},
        {QStringLiteral("polar.sensing.average_heart_rate_bpm"), QStringLiteral("Average heart rate in beats per minute"), false, false},
        {QStringLiteral("polar.sensing.heart_rate_variability_ms"), QStringLiteral("Heart rate variability in milliseconds"), true, false},
        {QStringLiteral("polar.sensing.spo2_hrv_deviation_from_baseline"), QStringLiteral("Blood oxygen saturation heart rate variability deviation from baseline"), false, false},
    };
    return metrics;
}

}  // namespace zavoriz
