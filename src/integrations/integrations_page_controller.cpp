/*
 * Keeps which integration panel is open and which integrations the account has connected. Loads
 * start in onInit or followAccount, run through checkZavorizProIntegrations and end in
 * setActiveIntegrations, which emits only when the list differs.
 */
#include "integrations/integrations_page_controller.h"

#include "authentication/auth_notifier.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

namespace zavoriz {

IntegrationsPageController::IntegrationsPageController(std::function<AuthNotifier *()> account, QObject *parent)
    : QObject(parent), m_account(std::move(account))
{
}

void IntegrationsPageController::onInit()
{
    checkZavorizProIntegrations();
}

QFuture<void> IntegrationsPageController::checkZavorizProIntegrations()
{
    AuthNotifier *account = m_account ? m_account() : nullptr;
    if (!account) {
        // Without an account the list is emptied at once, so the links of an earlier account do
        // not stay on the page.
        setActiveIntegrations({});
        return QtFuture::makeReadyFuture();
    }
    return thenIn(account->getActiveIntegrations(), this,
                  [this](QFuture<QList<IntegrationWithMethod>> links) {
                      try {
                          // result() rethrows a failed load here, inside the try, so the returned
                          // future does not carry that error.
                          setActiveIntegrations(links.result());
                      } catch (...) {
                          getLogger(QStringLiteral("integrations"))
                              .warning(QStringLiteral("Failed to load the account's integrations"));
                          setActiveIntegrations({});
                      }
                  });
}

void IntegrationsPageController::followAccount(AuthNotifier &account)
{
    // The reload asks m_account(), not this reference, so the getter must already give the
    // account. A second call with the same notifier adds a second connection and doubles the
    // loads.
    connect(&account, &AuthNotifier::changed, this, [this] { checkZavorizProIntegrations(); });
    checkZavorizProIntegrations();
}

void IntegrationsPageController::setSelectedIntegration(const std::optional<AvailableIntegration> &entry)
{
    if (m_selected == entry)
        return;
    m_selected = entry;
    emit selectedIntegrationChanged();
}

void IntegrationsPageController::setActiveIntegrations(const QList<IntegrationWithMethod> &links)
{
    if (m_active == links)
        return;
    m_active = links;
    emit activeIntegrationsChanged();
}

}  // namespace zavoriz

#include "moc_integrations_page_controller.cpp"
