#pragma once

#include "providers/integrations.h"
#include "providers/sync_function.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

class AuthNotifier;
class FileDialogs;
class HttpClient;
class ServiceRegistry;
class ToastService;

// What the integration pages' controllers work with, each looked up when used (the account,
// the HTTP client and the file dialogs are registered after the controllers).
struct IntegrationPageServices {
    std::function<AuthNotifier *()> account;        // nullptr while the app has none
    std::function<HttpClient *()> http;
    std::function<FileDialogs *()> fileDialogs;
    std::function<ToastService *()> toasts;
    SyncFunction sync;
    QString apiBaseUrl;                             // the makers' backend, no trailing slash

    // The registry's services and the configured backend address.
    static IntegrationPageServices fromRegistry(ServiceRegistry &registry);
};

// The range of a picked start and end: a missing start is `now` minus 28 days, a missing end
// is `now`.
SyncDateRange syncRangeFromPick(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                                const QDateTime &now = QDateTime::currentDateTime());

// The connection of one integration to the account, for its page: whether the account lists
// it, connecting and disconnecting it, and the range of a manual synchronisation. One per
// provider lives in the registry for the whole process, so its values outlast the page.
// UI thread.
class IntegrationInfoController : public QObject {
    Q_OBJECT
public:
    IntegrationInfoController(AvailableIntegration integration, IntegrationPageServices services,
                              QObject *parent = nullptr);

    const AvailableIntegration &integration() const { return m_integration; }
    bool isConnected() const { return m_connected; }
    // At first the 365 days before the controller was made.
    const SyncDateRange &dateRange() const { return m_dateRange; }

    void setDateRange(const SyncDateRange &range);
    // The registry's start hook: checks the connection once (not awaited).
    void onInit();
    // Reloads the account record (at most once in 30 seconds, except right after a disconnect)
    // and sets isConnected to whether it lists this integration. Never fails.
    QFuture<void> checkWebIntegrationStatus();
    // Synchronises this integration over `range` through the synchronisation function; its
    // error reaches the caller.
    QFuture<void> startSync(const SyncDateRange &range);
    // DELETE <backend>/api/<name>/connection-status with the account's token. 200 or 204 sets
    // isConnected to false; a refusal or an error is logged and shown as an error toast, and
    // the connection stays as it was. Never fails.
    QFuture<void> disconnectOauth();

signals:
    void isConnectedChanged();
    void dateRangeChanged();

protected:
    const IntegrationPageServices &services() const { return m_services; }
    ToastService *toasts() const;

private:
    void setConnected(bool connected);

    AvailableIntegration m_integration;
    IntegrationPageServices m_services;
    bool m_connected = false;
    SyncDateRange m_dateRange = SyncDateRange::lastDays(365);
    bool m_reloadAfterDisconnect = false;
    quint64 m_statusCheck = 0;   // answers to older checks are dropped
};

// The Oura page's controller: the base as it is, over a fresh Oura entry.
class OuraIntegrationInfoController final : public IntegrationInfoController {
    Q_OBJECT
public:
    explicit OuraIntegrationInfoController(IntegrationPageServices services, QObject *parent = nullptr)
        : IntegrationInfoController(AvailableIntegration::oura(), std::move(services), parent) {}
};

}  // namespace zavoriz
