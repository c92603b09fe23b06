/*
 * Lists the Polar stress metrics that can be queried, each under the prefix "polar.stress.".
 */
#include "stress/polar/querable_polar_stress_data.h"

namespace zavoriz {

const std::vector<ZavorizQuerableMetric> &polarQuerableStressColumns()
{
    // clang-format off
    static const std::vector<ZavorizQuerableMetric> columns = querableMetricsOf(QLatin1String("polar.stress."), {
        {"cardio_load", "Cardio load measurement", false, false},
        {"strain", "Strain measurement", false, false},
        {"very_low_level", "Very low stress level duration", true, false},
        {"low_level", "Low stress level duration", true, false},
        {"medium_level", "Medium stress level duration", true, false},
        {"high_level", "High stress level duration", true, false},
        {"very_high_level", "Very high stress level duration", true, false},
    });
    // clang-format on
    return columns;
}

} // namespace zavoriz
