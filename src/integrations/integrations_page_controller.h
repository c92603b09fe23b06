#pragma once

#include "providers/integrations.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace zavoriz {

class AuthNotifier;

// The integrations page: which entry's panel is open beside the list, and the integrations the
// account has connected. One lives in the registry for the process, so the open panel is open
// again when the page comes back. UI thread.
class IntegrationsPageController final : public QObject {
    Q_OBJECT
public:
    explicit IntegrationsPageController(std::function<AuthNotifier *()> account, QObject *parent = nullptr);

    const std::optional<AvailableIntegration> &selectedIntegration() const { return m_selected; }
    const QList<IntegrationWithMethod> &activeIntegrations() const { return m_active; }

    // The registry's start hook: loads the account's integrations (not awaited).
    void onInit();
    // Stores the account's integrations (none without an account). Never fails.
    QFuture<void> checkZavorizProIntegrations();
    // The account came after this controller started (the root view makes it): its integrations
    // are loaded now and again whenever the account changes (a sign-in, a sign-out).
    void followAccount(AuthNotifier &account);
    void setSelectedIntegration(const std::optional<AvailableIntegration> &entry);

signals:
    void selectedIntegrationChanged();
    void activeIntegrationsChanged();

private:
    void setActiveIntegrations(const QList<IntegrationWithMethod> &links);

    std::function<AuthNotifier *()> m_account;
    std::optional<AvailableIntegration> m_selected;
    QList<IntegrationWithMethod> m_active;
};

}  // namespace zavoriz
