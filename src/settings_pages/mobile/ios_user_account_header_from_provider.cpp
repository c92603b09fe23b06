/*
 * Keeps one account header in step with the session by building a new one at each change signal.
 * The user is copied into the header at that moment, and both actions are kept as members so that
 * they can be handed to every new header. Without a session there is no signal to follow, and the
 * sign-in row stays.
 */
#include "settings_pages/mobile/ios_user_account_header_from_provider.h"

#include "authentication/auth_notifier.h"
#include "common_components/views/ios_settings.h"

#include <QVBoxLayout>

namespace zavoriz {

IosUserAccountHeaderFromProvider::IosUserAccountHeaderFromProvider(AuthNotifier *auth, std::function<void()> onTap,
                                                                   std::function<void()> onSignIn, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_onTap(std::move(onTap)), m_onSignIn(std::move(onSignIn))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (auth)
        connect(auth, &AuthNotifier::changed, this, &IosUserAccountHeaderFromProvider::render);
    render();
}

bool IosUserAccountHeaderFromProvider::isSignedIn() const
{
    // The QPointer turns null when the session object is destroyed, which then counts as signed
    // out.
    return m_auth && m_auth->userInfo().has_value();
}

void IosUserAccountHeaderFromProvider::render()
{
    if (m_header) {
        m_layout->removeWidget(m_header);
        m_header->hide();
        // Deferred, because the change may have been set off by a tap on this very header, whose
        // handler could still be running.
        m_header->deleteLater();
    }
    std::optional<AccountHeaderUser> user;
    if (isSignedIn())
        user = AccountHeaderUser{m_auth->userInfo()->user.displayName, m_auth->userInfo()->user.email};
    m_header = new IosUserAccountHeader(user, m_onTap, m_onSignIn);
    m_layout->addWidget(m_header);
}

} // namespace zavoriz

#include "moc_ios_user_account_header_from_provider.cpp"
