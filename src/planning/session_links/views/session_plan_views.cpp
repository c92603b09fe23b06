/*
 * Connects the planner to the session page through two factories, so the page's own code need not
 * know the planner's widgets. A click on the panel's graph button passes a template to the details
 * controller as a PlannedWorkoutToShow, and the second factory turns such a value back into a
 * graph.
 */
#include "planning/session_links/views/session_plan_views.h"

#include "core/service_registry.h"
#include "planning/session_links/views/linked_planned_session_widget.h"
#include "planning/templates/training_session_template.h"
#include "planning/templates/views/training_template_graph_widget.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "training/components/views/session_metadata_header.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/training_session_details_view.h"

#include <QPointer>

namespace zavoriz {

PlannedWorkoutToShow plannedWorkoutToShow(const TrainingSessionTemplate &shown)
{
    // The third field holds the whole template as a std::any. The graph factory casts it back to
    // exactly TrainingSessionTemplate, so storing another type here would leave the page without a
    // graph.
    return PlannedWorkoutToShow{shown.id, shown.title, shown};
}

void installSessionPlanViews()
{
    SessionMetadataHeader::setLinkedPlanFactory([](TrainingSessionDetailsController &controller,
                                                   QWidget *parent) -> QWidget * {
        LinkedPlannedSessionWidget::Callbacks callbacks;
        // The callback lives as long as the panel, which may be longer than the controller; the
        // QPointer turns null when the controller is destroyed.
        QPointer<TrainingSessionDetailsController> details(&controller);
        callbacks.onTemplateGraphToggled = [details](const std::optional<TrainingSessionTemplate> &shown) {
            if (!details)
                return;
            if (shown)
                details->setTemplateToShow(plannedWorkoutToShow(*shown));
            else
                details->setTemplateToShow(std::nullopt);
        };
        // onUnlinked stays empty, which the panel checks before calling it. The result is nullptr
        // when a repository is not registered.
        return LinkedPlannedSessionWidget::create(controller.session().id, callbacks, parent);
    });
    TrainingSessionDetails::setPlannedWorkoutGraphFactory(
        [](const PlannedWorkoutToShow &shown, QWidget *parent) -> QWidget * {
            // The pointer form of any_cast answers null for another type instead of throwing.
            const auto *plan = std::any_cast<TrainingSessionTemplate>(&shown.plan);
            if (!plan)
                return nullptr;
            // The athlete's zones and speed unit, as the template editor's graph draws them.
            return new TrainingTemplateGraphWidget(
                plan->structure, 400, ServiceRegistry::instance().find<AthleteSettingsNotifier>(), parent);
        });
}

} // namespace zavoriz
