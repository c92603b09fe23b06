#include "stress/polar/querable_polar_stress_data.h"

namespace zavoriz {

const std::vector<ZavorizQuerableMetric> &polarQuerableStressColumns()
{
    static const std::vector<ZavorizQuerableMetric> columns = [] {
        struct Entry {
            const char *name;
            const char *description;
            bool intraDay;
            bool categorisable;
        };
        const Entry entries[] = {
            {"cardio_load", "Cardio load measurement", false, false},
            {"strain", "Strain measurement", false, false},
            {"very_low_level", "Very low stress level duration", true, false},
            {"low_level", "Low stress level duration", true, false},
            {"medium_level", "Medium stress level duration", true, false},
            {"high_level", "High stress level duration", true, false},
            {"very_high_level", "Very high stress level duration", true, false},
        };
        std::vector<ZavorizQuerableMetric> out;
        for (const Entry &e : entries) {
            out.push_back({QStringLiteral("polar.stress.") + QLatin1String(e.name), QString::fromUtf8(e.description),
                           e.intraDay, e.categorisable});
        }
        return out;
    }();
    return columns;
}

} // namespace zavoriz
