/*
 * Turns imported points into activity rows with the configured processor and saves them in
 * savepoint batches of 25, so one bad row does not cost its batch the other 24.
 */
#include "integrations/apple_health/apple_health_row_saving.h"

namespace zavoriz {

namespace {

constexpr apple_health_saving::SaveWords activityWords{25, "activities", "activity", "activity records",
                                                       "activity"};

}  // namespace

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processActivityData(std::vector<HealthDataPoint> points)
{
    return apple_health_saving::makeAndSave<AppleHealthActivity>(m_database, m_processors.activities,
                                                                 std::move(points), activityWords);
}

}  // namespace zavoriz
