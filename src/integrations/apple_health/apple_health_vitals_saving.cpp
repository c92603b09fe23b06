/*
 * Feeds vitals points, through the vitals processor given at construction, into the shared
 * makeAndSave template for AppleHealthVital rows; the points are moved in, so the caller's list is
 * used up.
 */
#include "integrations/apple_health/apple_health_row_saving.h"

namespace zavoriz {

namespace {

constexpr apple_health_saving::SaveWords vitalsWords{50, "vitals", "vital", "vital measurements", "vitals"};

}  // namespace

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processVitalsData(std::vector<HealthDataPoint> points)
{
    return apple_health_saving::makeAndSave<AppleHealthVital>(m_database, m_processors.vitals,
                                                              std::move(points), vitalsWords);
}

}  // namespace zavoriz
