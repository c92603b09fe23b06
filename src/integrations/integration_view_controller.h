#pragma once

#include "providers/integrations.h"

#include <QObject>

#include <functional>

namespace zavoriz {

class AuthNotifier;

// Whether the entry shown in an integration panel is connected. Owned by its panel. UI thread.
class IntegrationViewController final : public QObject {
    Q_OBJECT
public:
    explicit IntegrationViewController(std::function<AuthNotifier *()> account, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    bool isLoading() const { return m_loading; }

    // Starts the test of the entry and returns; isEnabled follows when it ends.
    void setIntegration(const AvailableIntegration &entry);

signals:
    void isEnabledChanged();
    void isLoadingChanged();

private:
    void setLoading(bool loading);

    std::function<AuthNotifier *()> m_account;
    bool m_enabled = false;
    bool m_loading = false;
    quint64 m_request = 0;
};

}  // namespace zavoriz
