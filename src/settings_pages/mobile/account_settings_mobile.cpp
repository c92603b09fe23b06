/*
 * Builds the account page from the user info of the current session and builds it again on each
 * AuthNotifier::changed and theme change. render() replaces the whole content of the scroll view,
 * so the header and delete row handed out by the accessors are good only until the next render.
 * Deletion goes from the row's tap through a confirming dialog to the settings controller.
 */
#include "settings_pages/mobile/account_settings_mobile.h"

#include "common_components/theme/theme_colors.h"
#include "authentication/auth_notifier.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_dialog.h"
#include "settings_pages/mobile/ios_settings_scroll_view.h"
#include "settings_pages/mobile/ios_user_account_header_from_provider.h"
#include "settings_pages/settings_page_controller.h"
#include "utils/when_done.h"

#include <QVBoxLayout>

namespace zavoriz {
AccountSettingsMobile::AccountSettingsMobile(SettingsController &controller, AuthNotifier *auth,
                                             std::function<void()> onSignIn, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_auth(auth), m_onSignIn(std::move(onSignIn))
{
    setObjectName(QStringLiteral("AccountSettingsMobile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new IosSettingsScrollView;
    layout->addWidget(m_scroll);
    // Without a notifier the page stays in its signed-out form, and only a theme change draws it
    // again.
    if (auth)
        connect(auth, &AuthNotifier::changed, this, &AccountSettingsMobile::render);
    render();
}

void AccountSettingsMobile::render()
{
    const std::optional<ZavorizUserInfo> info = m_auth ? m_auth->userInfo() : std::nullopt;
    // The header follows the session itself; here its user row has no action.
    m_header = new IosUserAccountHeaderFromProvider(m_auth, {}, m_onSignIn);
    // The old row goes with the content replaced below, so the pointer is reset first. It stays
    // null when nobody is signed in.
    m_delete = nullptr;
    m_services.clear();
    // Replaces everything, so it must come before the addChild() calls that append the sections.
    m_scroll->setChildren({m_header});
    if (info) {
        if (!info->integrations.isEmpty()) {
            QList<QWidget *> rows;
            for (const IntegrationWithMethod &integration : info->integrations) {
                IosSettingsListTile::Options options;
                options.title = integration.name;
                options.detail = memberName(integration.method).toUpper();
                options.type = IosSettingsListTileType::Info;
                rows << new IosSettingsListTile(options);
                // Uses the detail already in upper case, so that the list reads the same as the
                // rows.
                m_services << integration.name + QStringLiteral(": ") + options.detail;
            }
            m_scroll->addChild(new IosSettingsSection(QStringLiteral("Connected Services"), rows));
        }
        IosSettingsListTile::Options options;
        options.title = QStringLiteral("Delete Account");
        options.type = IosSettingsListTileType::Action;
        // The colour is picked at build time, so a theme change has to go through render() to swap
        // it.
        options.titleColor = currentTheme().dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
        options.onTap = [this] { deleteAccount(); };
        m_delete = new IosSettingsListTile(options);
        m_scroll->addChild(new IosSettingsSection(
            QString(), {m_delete},
            QStringLiteral("Deleting your account permanently removes all of your data. This cannot be undone.")));
    }
    m_scroll->addGap(32);
}

void AccountSettingsMobile::deleteAccount()
{
    whenDone(ZavorizDialog::confirmDestructive(
                 this, QStringLiteral("Delete Account"),
                 QStringLiteral("Are you sure you want to delete your account?\n\nThis action cannot be undone. All your "
                                "data and settings will be permanently removed."),
                 QStringLiteral("Delete Account")),
             this, [this](const std::optional<bool> &confirmed) {
                 // A dialog that ends without an answer gives an empty optional, which counts as
                 // no.
                 if (confirmed.value_or(false))
                     m_controller.deleteAccount();
             });
}

} // namespace zavoriz

#include "moc_account_settings_mobile.cpp"
