/*
 * Finds out whether one integration is active for the account and publishes the answer beside a
 * loading flag. setIntegration may be called again while an answer is pending; the request counter
 * lets only the latest call change the state.
 */
#include "integrations/integration_view_controller.h"

#include "authentication/auth_notifier.h"
#include "utils/then_in.h"

namespace zavoriz {

IntegrationViewController::IntegrationViewController(std::function<AuthNotifier *()> account, QObject *parent)
    : QObject(parent), m_account(std::move(account))
{
}

void IntegrationViewController::setIntegration(const AvailableIntegration &entry)
{
    const quint64 request = ++m_request;
    setLoading(true);
    // Copied so that the lookup below does not depend on this controller being alive.
    const auto account = m_account;
    const LinkedIntegrations linked = [account]() -> std::optional<QList<IntegrationWithMethod>> {
        AuthNotifier *notifier = account ? account() : nullptr;
        // Having no signed-in user is passed on as nullopt, distinct from a user with an empty
        // list.
        if (!notifier || !notifier->getActiveUser())
            return std::nullopt;
        return notifier->getActiveUser()->integrations;
    };
    thenIn(isIntegrationActive(entry, linked), this, [this, request](bool active) {
        // An outdated answer leaves loading on, since the newer request will end it.
        if (request != m_request)
            return;
        if (m_enabled != active) {
            m_enabled = active;
            emit isEnabledChanged();
        }
        setLoading(false);
    });
}

void IntegrationViewController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

}  // namespace zavoriz

#include "moc_integration_view_controller.cpp"
