/*
 * Keeps the form state of the advanced settings in step with the stored settings and the HTTP API
 * server. onInit fills the fields, follows the server's running state and calls onReady, which
 * syncs again from the notifier, then on each later settingsChanged. The four private setters
 * signal only on a real change. The texts share textsChanged, sent after a load or sync but not by
 * the text setters. onClose ends both connections.
 */
#include "settings_pages/settings_advanced_page.h"

#include "core/service_registry.h"
#include "settings/http_api_server_status.h"
#include "settings_pages/settings_page_controller.h"
#include "settings/settings_provider.h"

namespace zavoriz {

AdvancedSettingsController::AdvancedSettingsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry)
{
}

void AdvancedSettingsController::onInit()
{
    // With no controller registered, the form starts from the model's defaults.
    SettingsController *settingsController = m_registry.find<SettingsController>();
    const SettingsModel settings = settingsController ? settingsController->settings() : SettingsModel::defaults();
    m_customLLMUrlText = settings.customLLMUrl.value_or(QString());
    setServerEnabled(settings.httpServer.enabled);
    setPort(settings.httpServer.port);
    m_portText = QString::number(settings.httpServer.port);
    const bool configured = settings.httpServer.username && settings.httpServer.password;
    // The stored password is a hash: the field never shows it.
    m_usernameText = configured ? *settings.httpServer.username : QStringLiteral("zavoriz");
    m_passwordText.clear();
    setAuthEnabled(configured);
    emit textsChanged();

    m_status = m_registry.find<HttpApiServerStatus>();
    if (m_status) {
        setServerRunning(m_status->isRunning());
        // A running server shows as enabled even when the stored switch is off. When it stops, the
        // switch keeps its position.
        if (m_serverRunning)
            setServerEnabled(true);
        m_statusConnection = connect(m_status, &HttpApiServerStatus::runningChanged, this, [this](bool running) {
            setServerRunning(running);
            if (running)
                setServerEnabled(true);
        });
    }
    // Nothing draws this state, so there is no first frame to wait for.
    onReady();
}

void AdvancedSettingsController::onReady()
{
    m_notifier = m_registry.find<SettingsNotifier>();
    if (!m_notifier)
        return;
    syncFromSettings(m_notifier->settings());
    m_notifierConnection = connect(m_notifier, &SettingsNotifier::settingsChanged, this, [this] {
        if (m_notifier)
            syncFromSettings(m_notifier->settings());
    });
}

void AdvancedSettingsController::onClose()
{
    disconnect(m_statusConnection);
    disconnect(m_notifierConnection);
}

void AdvancedSettingsController::setPortText(const QString &text)
{
    m_portText = text;
    bool ok = false;
    // "8080" sets the port to 8080. "80" is below the range and "80a" does not parse, so both
    // leave the port as it was; the typed text is kept either way.
    const qint64 value = text.toLongLong(&ok, 10);
    if (ok && value >= kLowestPort && value <= kHighestPort)
        setPort(value);
}

// Replaces the port text and, when a user name and password are both stored, the user name. The
// custom address and the typed password are left alone, so a settings change elsewhere does not
// wipe them.
void AdvancedSettingsController::syncFromSettings(const SettingsModel &settings)
{
    setServerEnabled(settings.httpServer.enabled || m_serverRunning);
    setPort(settings.httpServer.port);
    m_portText = QString::number(settings.httpServer.port);
    if (settings.httpServer.username && settings.httpServer.password) {
        m_usernameText = *settings.httpServer.username;
        setAuthEnabled(true);
    } else {
        setAuthEnabled(false);
    }
    emit textsChanged();
}

void AdvancedSettingsController::setServerEnabled(bool enabled)
{
    if (enabled == m_serverEnabled)
        return;
    m_serverEnabled = enabled;
    emit serverEnabledChanged();
}

void AdvancedSettingsController::setServerRunning(bool running)
{
    if (running == m_serverRunning)
        return;
    m_serverRunning = running;
    emit serverRunningChanged();
}

void AdvancedSettingsController::setPort(qint64 port)
{
    if (port == m_port)
        return;
    m_port = port;
    emit portChanged();
}

void AdvancedSettingsController::setAuthEnabled(bool enabled)
{
    if (enabled == m_authEnabled)
        return;
    m_authEnabled = enabled;
    emit authEnabledChanged();
}

} // namespace zavoriz

#include "moc_settings_advanced_page.cpp"
