/*
 * Keeps track of whether the account lists one integration, and removes that link through the
 * backend. A status check and a successful disconnect both end in setConnected and share two
 * fields: m_statusCheck, a counter that makes answers to older checks void, and
 * m_reloadAfterDisconnect, which a disconnect sets and the next check with an account uses up.
 * Services are fetched through functions at each use, and an unset function or a null result is
 * handled as a missing service.
 */
#include "integrations/integration_info_controller.h"

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "common_components/toast_service.h"
#include "providers/api_error_handler.h"
#include "platform/file_dialogs.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

namespace zavoriz {

namespace {

Logger integrationPageLog()
{
    return getLogger(QStringLiteral("integrations"));
}

}  // namespace

IntegrationPageServices IntegrationPageServices::fromRegistry(ServiceRegistry &registry)
{
    // The lookups hold the registry by reference, so it must outlive every copy of these services.
    // They run at each use and find what was registered later, whereas the backend address is read
    // once, here.
    IntegrationPageServices services;
    services.account = [&registry] { return registry.find<AuthNotifier>(); };
    services.http = [&registry] { return registry.find<HttpClient>(); };
    services.fileDialogs = [&registry] { return registry.find<FileDialogs>(); };
    services.toasts = [&registry] { return registry.find<ToastService>(); };
    services.sync = registeredSyncFunction(registry);
    services.apiBaseUrl = ZavorizConfig::development().apiBaseUrl;
    return services;
}

SyncDateRange syncRangeFromPick(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                                const QDateTime &now)
{
    // Each end is filled in on its own: with no start and `now` at noon UTC on 29 March, the range
    // begins at noon UTC on 1 March. The order of two picked ends is not checked.
    return {start ? *start : now.addSecs(-28LL * 24 * 3600), end ? *end : now};
}

IntegrationInfoController::IntegrationInfoController(AvailableIntegration integration,
                                                     IntegrationPageServices services, QObject *parent)
    : QObject(parent), m_integration(std::move(integration)), m_services(std::move(services))
{
}

void IntegrationInfoController::setDateRange(const SyncDateRange &range)
{
    if (m_dateRange == range)
        return;
    m_dateRange = range;
    emit dateRangeChanged();
}

void IntegrationInfoController::onInit()
{
    // The returned future is dropped; the outcome reaches the page through isConnectedChanged.
    checkWebIntegrationStatus();
}

QFuture<void> IntegrationInfoController::checkWebIntegrationStatus()
{
    // Numbered before the account is looked up, so even a check that finds no account voids an
    // earlier one still waiting for its answer.
    const quint64 check = ++m_statusCheck;
    AuthNotifier *account = m_services.account ? m_services.account() : nullptr;
    if (!account) {
        setConnected(false);
        return QtFuture::makeReadyFuture();
    }
    // The flag is used up by a single check. A check without an account has already returned above
    // and leaves it set for the next one.
    if (m_reloadAfterDisconnect) {
        // The record cached before the disconnect still lists the integration.
        m_reloadAfterDisconnect = false;
        account->expireReload();
    }
    // getActiveIntegrations reloads the record first.
    return thenIn(
        account->getActiveIntegrations(), this, [this, check](QFuture<QList<IntegrationWithMethod>> links) {
            // If check 1 is waiting while a disconnect raises the counter to 2, its answer stops
            // here instead of setting the integration back to connected.
            if (check != m_statusCheck)
                return;
            bool listed = false;
            // The handler takes the future and not the list because result() rethrows a failed
            // request. After such a failure listed is still false, so the integration shows as not
            // connected.
            try {
                for (const IntegrationWithMethod &link : links.result())
                    listed = listed || link.name == m_integration.name;
            } catch (...) {
                integrationPageLog().warning(
                    QStringLiteral("Failed to check integration status for %1").arg(m_integration.name));
            }
            setConnected(listed);
        });
}

QFuture<void> IntegrationInfoController::startSync(const SyncDateRange &range)
{
    // Without a synchronisation function the future is already finished, which a caller cannot
    // tell from a completed synchronisation.
    if (!m_services.sync)
        return QtFuture::makeReadyFuture();
    return m_services.sync(m_integration, range);
}

QFuture<void> IntegrationInfoController::disconnectOauth()
{
    const QString address = m_services.apiBaseUrl + QStringLiteral("/api/%1/connection-status").arg(m_integration.name);
    AuthNotifier *account = m_services.account ? m_services.account() : nullptr;
    HttpClient *http = m_services.http ? m_services.http() : nullptr;
    const std::optional<QString> token = account ? account->idToken() : std::nullopt;
    // The log gets the technical reason, the user a text chosen by the error code. The address is
    // captured by value because the lambda is also called from the reply, after this method has
    // returned.
    const auto refuse = [this, address](const QString &why, const QString &code) {
        integrationPageLog().error(QStringLiteral("Error disconnecting from %1").arg(address), why);
        if (ToastService *toast = toasts())
            toast->showError(QStringLiteral("Error"), getUserFriendlyMessage(code, m_integration.displayName));
    };
    // A missing HTTP client is reported in the same way as a missing token, and no request is
    // sent.
    if (!http || !token) {
        refuse(QStringLiteral("not signed in"), QStringLiteral("integrationUnauthorized"));
        return QtFuture::makeReadyFuture();
    }
    const HttpHeaders headers{{"Authorization", QByteArray("Bearer ") + token->toUtf8()}};
    return thenIn(http->deleteResource(QUrl(address), headers), this,
                  [this, refuse](const HttpResult &result) {
                      const int status = result.statusCode();
                      // An ok result is not enough: one with status 404 is refused and logged as
                      // "status 404", while a result that is not ok is logged with its own error
                      // message.
                      if (result.isOk() && (status == 200 || status == 204)) {
                          m_reloadAfterDisconnect = true;
                          ++m_statusCheck; // a check still on its way read the old record
                          setConnected(false);
                          return;
                      }
                      refuse(result.isOk() ? QStringLiteral("status %1").arg(status) : result.error().message,
                             parseApiError(result).errorCode);
                  });
}

ToastService *IntegrationInfoController::toasts() const
{
    return m_services.toasts ? m_services.toasts() : nullptr;
}

void IntegrationInfoController::setConnected(bool connected)
{
    // The signal marks a real change, so repeated checks with the same outcome stay silent.
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit isConnectedChanged();
}

}  // namespace zavoriz

#include "moc_integration_info_controller.cpp"
