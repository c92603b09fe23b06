#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

class AuthNotifier;
class IosUserAccountHeader;

// The account header at the top of the mobile settings pages: the account session's user
// (tapping runs onTap) or, signed out or without a session, the sign-in row (tapping runs
// onSignIn). Rebuilt whenever the session changes. UI thread.
class IosUserAccountHeaderFromProvider final : public QWidget {
    Q_OBJECT
public:
    IosUserAccountHeaderFromProvider(AuthNotifier *auth, std::function<void()> onTap, std::function<void()> onSignIn,
                                     QWidget *parent = nullptr);

    IosUserAccountHeader *header() const { return m_header; }
    bool isSignedIn() const;

private:
    void render();

    QPointer<AuthNotifier> m_auth;
    std::function<void()> m_onTap;
    std::function<void()> m_onSignIn;
    QVBoxLayout *m_layout = nullptr;
    IosUserAccountHeader *m_header = nullptr;
};

} // namespace zavoriz
