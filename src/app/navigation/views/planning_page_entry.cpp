/*
 * Collects what the planning page needs from the service registry into one Services value and
 * builds the page from it. The two planner stores are required, and without either no page is
 * made. The other services are optional: a lookup that finds nothing leaves a null pointer or an
 * unset member in the value. The callbacks stored in it run later, when the page asks for a token,
 * a directory or a session window.
 */
#include "app/navigation/views/planning_page_entry.h"

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "data/database.h"
#include "navigation/view_request.h"
#include "app/navigation/views/view_opener.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "planning/views/planning_page.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/settings_provider.h"
#include "settings/settings_repository.h"

namespace zavoriz {

QWidget *makePlanningPage()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    PlanningPage::Services services;
    services.planning.templates = registry.find<AbstractTrainingSessionTemplateRepository>();
    services.planning.plannedSessions = registry.find<AbstractPlannedTrainingSessionRepository>();
    // Checked before the rest is filled in, so a caller must be ready for nullptr here.
    if (!services.planning.templates || !services.planning.plannedSessions)
        return nullptr;
    services.planning.appDirectory = [] { return getZavorizAppDirectory(); };
    AuthNotifier *account = registry.find<AuthNotifier>();
    // Without an HTTP client the API member stays unset. The callback asks the account for its
    // token on each call, so a token that changes after the page is made is picked up. It holds a
    // plain pointer, so the notifier must outlive the page's use of it.
    if (HttpClient *http = registry.find<HttpClient>()) {
        services.planning.garminApi.emplace(
            *http, ZavorizConfig::development().apiBaseUrl,
            [account]() -> std::optional<QString> { return account ? account->idToken() : std::nullopt; });
    }
    // Read once, while the page is being made. One exact, case-sensitive match is enough, since
    // the OR keeps a true value through the integrations that follow.
    if (account && account->userInfo()) {
        for (const IntegrationWithMethod &integration : account->userInfo()->integrations)
            services.planning.hasGarminIntegration =
                services.planning.hasGarminIntegration || integration.name == QLatin1String("garmin");
    }
    services.linking = registry.find<SessionLinkingService>();
    services.database = registry.find<ZavorizDatabase>();
    services.settings = registry.find<SettingsNotifier>();
    services.athleteSettings = registry.find<AthleteSettingsNotifier>();
    services.openTrainingSession = [](const QString &id) {
        // The calendar knows the session by its id only: the window is titled as every view
        // of a stored session opened by its id.
        openRequestedView(ViewRequest{ViewSlot::TrainingSessionDetails, id, {}, {}, QStringLiteral("Training Session")});
    };
    return new PlanningPage(std::move(services));
}

} // namespace zavoriz
