#pragma once

#include "training/details_view/planned_workout_to_show.h"

namespace zavoriz {

struct TrainingSessionTemplate;

// A template as a session's page shows it under the summary.
PlannedWorkoutToShow plannedWorkoutToShow(const TrainingSessionTemplate &shown);

// Puts the planner's parts on every session page: the panel of the linked planned session in the
// header and the graph of the planned workout shown under the summary. Once, at start-up.
void installSessionPlanViews();

} // namespace zavoriz
