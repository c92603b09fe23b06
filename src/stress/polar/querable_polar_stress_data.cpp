#include "stress/polar/querable_polar_stress_data.h"

namespace zavoriz {

const std::vector<ZavorizQuerableMetric> &polarQuerableStressColumns()
{
    static const std::vector<ZavorizQuerableMetric> metrics{
        {QStringLiteral("polar.stress.cardio_load"), QStringLiteral("Cardio load measurement"), false, false},
        {QStringLiteral("polar.stress.strain"), QStringLiteral("Strain measurement"), false, false},
        {QStringLiteral("polar.stress.very_low_level"), QStringLiteral("Very low stress level duration"), true, false},
        {QStringLiteral("polar.stress.low_level"), QStringLiteral("Low stress level duration"), true, false},
        {QStringLiteral("polar.stress.medium_level"), QStringLiteral("Medium stress level duration"), true, false},
        {QStringLiteral("polar.stress.high_level"), QStringLiteral("High stress level duration"), true, false},
        {QStringLiteral("polar.stress.very_high_level"), QStringLiteral("Very high stress level duration"), true, false},
    };
    return metrics;
}

}  // namespace zavoriz
