#pragma once

#include <QObject>

#include <functional>

namespace zavoriz {

class ServiceRegistry;

// Provides the account state to every page: registers the AuthNotifier over the account client and
// the user endpoints, and waits until it has checked the stored session. UI thread; owned by the
// root view, which shows kLoadingText meanwhile.
class AuthProvider final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kLoadingText = "Checking sign in state...";

    explicit AuthProvider(ServiceRegistry &registry, QObject *parent = nullptr);

    // True when the check started and `ready` follows; false when there is nothing to wait for
    // (no account client or HTTP client registered, or the notifier is provided already).
    bool provide(std::function<void()> ready);

private:
    ServiceRegistry &m_registry;
};

} // namespace zavoriz
