#pragma once

#include "planning/settings/planning_settings.h"
#include "planning/templates/training_session_template.h"

#include <QFuture>

namespace zavoriz {

// What the template editor needs of the page that opens it: the current planning settings and
// the two ways to store a template, each of which also syncs it to Garmin and writes its FIT
// file as the settings ask (failures of that second step leave the answer true). The planning
// page's state implements it. UI thread.
class TemplateEditorHost {
public:
    virtual ~TemplateEditorHost() = default;

    virtual PlanningSettings planningSettings() const = 0;
    // True when stored.
    virtual QFuture<bool> saveTemplate(const TrainingSessionTemplate &t) = 0;
    virtual QFuture<bool> updateTemplate(const TrainingSessionTemplate &t) = 0;
};

}  // namespace zavoriz
