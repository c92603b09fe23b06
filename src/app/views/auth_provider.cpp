/*
 * Sets up the account layer on top of the registered account and HTTP clients: the user endpoints
 * first, then the notifier that uses them, then its asynchronous initialisation. The caller learns
 * at once whether this began, and through ready when it has ended.
 */
#include "app/views/auth_provider.h"

#include "integrations/integrations_page_controller.h"
#include "platform/http_client.h"
#include "core/service_registry.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "platform/cloud_account_client.h"
#include "utils/when_done.h"

namespace zavoriz {

AuthProvider::AuthProvider(ServiceRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry) {}

bool AuthProvider::provide(std::function<void()> ready)
{
    CloudAccountClient *client = m_registry.find<CloudAccountClient>();
    HttpClient *http = m_registry.find<HttpClient>();
    // On false nothing has been registered and ready will not run, so the caller has to carry on
    // by itself. A repeated call ends here too, as the notifier is already registered.
    if (!client || !http || m_registry.isRegistered<AuthNotifier>())
        return false;
    auto users = std::make_shared<UserEndpoints>(*http, ZavorizConfig::development().apiBaseUrl);
    m_registry.registerNow<UserEndpoints>(users);
    AuthNotifier &auth = m_registry.registerNow<AuthNotifier>(std::make_shared<AuthNotifier>(*client, *users));
    // The integrations page's controller started before the account existed.
    if (IntegrationsPageController *integrations = m_registry.find<IntegrationsPageController>())
        integrations->followAccount(auth);
    // Started last, so the integrations controller is already following the account while it
    // initialises.
    whenDone(auth.initialize(), this, [ready] {
        if (ready)
            ready();
    });
    return true;
}

} // namespace zavoriz

#include "moc_auth_provider.cpp"
