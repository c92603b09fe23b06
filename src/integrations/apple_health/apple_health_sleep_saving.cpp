/*
 * Feeds sleep points, through the sleep processor given at construction, into the shared
 * makeAndSave template for AppleHealthSleep rows; the points are moved in, so the caller's list is
 * used up.
 */
#include "integrations/apple_health/apple_health_row_saving.h"

namespace zavoriz {

namespace {

constexpr apple_health_saving::SaveWords sleepWords{20, "sleep", "sleep", "sleep sessions", "sleep"};

}  // namespace

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processSleepData(std::vector<HealthDataPoint> points)
{
    return apple_health_saving::makeAndSave<AppleHealthSleep>(m_database, m_processors.sleep,
                                                              std::move(points), sleepWords);
}

}  // namespace zavoriz
