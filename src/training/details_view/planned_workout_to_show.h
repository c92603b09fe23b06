#pragma once

#include <QString>

#include <any>

namespace zavoriz {

// A planned workout shown on a session's page under its summary, as the planner hands it over:
// the page shows its title, and the planner's own graph of `plan` (this feature knows no
// templates; the planner's graph reads its record back from `plan`).
struct PlannedWorkoutToShow {
    QString id;
    QString title;
    std::any plan;
};

} // namespace zavoriz
