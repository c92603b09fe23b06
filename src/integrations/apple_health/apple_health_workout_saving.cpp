/*
 * Feeds workout points, through the workouts processor given at construction, into the shared
 * makeAndSave template for AppleHealthWorkout rows; the points are moved in, so the caller's list
 * is used up.
 */
#include "integrations/apple_health/apple_health_row_saving.h"

namespace zavoriz {

namespace {

constexpr apple_health_saving::SaveWords workoutWords{50, "workout", "workout", "workouts", "workout"};

}  // namespace

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processWorkoutData(std::vector<HealthDataPoint> points)
{
    return apple_health_saving::makeAndSave<AppleHealthWorkout>(m_database, m_processors.workouts,
                                                                std::move(points), workoutWords);
}

}  // namespace zavoriz
