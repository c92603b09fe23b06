/*
 * Supplies the fallback training zones, built anew on each call, for callers that have no athlete
 * settings at hand.
 */
#include "core/zone_bounds.h"

namespace zavoriz {

TrainingZones TrainingZones::defaults()
{
    TrainingZones zones;
    zones.heartRateZones = {{QStringLiteral("Zone 1"), 0, 117},
                            {QStringLiteral("Zone 2"), 118, 135},
                            {QStringLiteral("Zone 3"), 136, 153},
                            {QStringLiteral("Zone 4"), 154, 171},
                            {QStringLiteral("Zone 5"), 172, 180}};
    // Pace bounds fall from zone to zone: lowerBound holds the larger, slower number, as in 7.47
    // down to 6.07, unlike the heart-rate zones.
    zones.paceZones = {{QStringLiteral("Zone 1"), 7.47, 6.07},
                       {QStringLiteral("Zone 2"), 6.08, 5.02},
                       {QStringLiteral("Zone 3"), 5.03, 4.17},
                       {QStringLiteral("Zone 4"), 4.18, 3.44},
                       {QStringLiteral("Zone 5"), 3.45, 0.1}};
    return zones;
}

} // namespace zavoriz
