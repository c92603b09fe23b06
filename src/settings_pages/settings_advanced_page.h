#pragma once

#include "settings/settings_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace zavoriz {

class HttpApiServerStatus;
class ServiceRegistry;
class SettingsNotifier;

// The editable state of the advanced settings: the custom assistant address and the local HTTP
// API server (switch, port, Basic-authentication user name), with the server's running state.
// It starts from the SettingsController's settings and follows the SettingsNotifier and the
// registry's HttpApiServerStatus. The stored password is a hash: the password text starts empty
// and is never filled from it. UI thread; one instance lives in the service registry.
class AdvancedSettingsController final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLowestPort = 1024;
    static constexpr qint64 kHighestPort = 65535;

    explicit AdvancedSettingsController(ServiceRegistry &registry, QObject *parent = nullptr);

    const QString &customLLMUrlText() const { return m_customLLMUrlText; }
    const QString &portText() const { return m_portText; }
    const QString &usernameText() const { return m_usernameText; }
    const QString &passwordText() const { return m_passwordText; }
    bool serverEnabled() const { return m_serverEnabled; }
    bool serverRunning() const { return m_serverRunning; }
    qint64 port() const { return m_port; }
    bool authEnabled() const { return m_authEnabled; }

    // onInit starts from the SettingsController's settings and the server's state, then runs
    // onReady, which follows the SettingsNotifier.
    void onInit();
    void onReady();
    void onClose();

    void setCustomLLMUrlText(const QString &text) { m_customLLMUrlText = text; }
    // A decimal port from 1024 to 65535 becomes `port`; anything else leaves it.
    void setPortText(const QString &text);
    void setUsernameText(const QString &text) { m_usernameText = text; }
    void setPasswordText(const QString &text) { m_passwordText = text; }

signals:
    void serverEnabledChanged();
    void serverRunningChanged();
    void portChanged();
    void authEnabledChanged();
    void textsChanged();

private:
    void syncFromSettings(const SettingsModel &settings);
    void setServerEnabled(bool enabled);
    void setServerRunning(bool running);
    void setPort(qint64 port);
    void setAuthEnabled(bool enabled);

    ServiceRegistry &m_registry;
    QString m_customLLMUrlText;
    QString m_portText;
    QString m_usernameText;
    QString m_passwordText;
    bool m_serverEnabled = false;
    bool m_serverRunning = false;
    qint64 m_port = 19001;
    bool m_authEnabled = true;
    QPointer<HttpApiServerStatus> m_status;
    QPointer<SettingsNotifier> m_notifier;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_notifierConnection;
};

} // namespace zavoriz
