#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace zavoriz {

class AuthNotifier;
class IosSettingsListTile;
class IosSettingsScrollView;
class IosUserAccountHeaderFromProvider;
class SettingsController;
class ZavorizAppBar;

// The settings of the mobile layout, shown by the settings page on a mobile-size window: the
// account header, rows leading to the general, athlete, custom-metric, tag and custom-script
// settings and the licences, the version and the font attribution. Each row pushes its page on
// the application's navigator. UI thread.
class SettingsPageMobile final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Opens the sign-in view from the page.
    using SignIn = std::function<void(QWidget *context)>;

    // `auth` may be null (no account service): the header then offers the sign-in row.
    SettingsPageMobile(SettingsController &controller, AuthNotifier *auth, SignIn signIn, QWidget *parent = nullptr);

    IosUserAccountHeaderFromProvider *accountHeader() const { return m_header; }
    // The navigation row with this title, or nullptr.
    IosSettingsListTile *row(const QString &title) const;
    QString versionText() const;
    QString fontNote() const;   // empty when not shown

    // The rows' actions; each pushes its page (nothing without a navigator).
    void openGeneral();
    void openAthlete();
    void openCustomMetrics();
    void openTags();
    void openCustomScripts();
    void openLicenses();
    // Only while signed in.
    void openAccount();
    // A desktop window of mobile size has the two log pages: rows below "Licenses" lead there.
    // Without handlers (a phone) there are none.
    void setLogPages(std::function<void()> requestLog, std::function<void()> applicationLogs);

    void refreshKitStyle() override { render(); }

private:
    void render();

    SettingsController &m_controller;
    QPointer<AuthNotifier> m_auth;
    SignIn m_signIn;
    ZavorizAppBar *m_bar = nullptr;
    IosSettingsScrollView *m_scroll = nullptr;
    IosUserAccountHeaderFromProvider *m_header = nullptr;
    QList<IosSettingsListTile *> m_rows;
    std::function<void()> m_requestLog;
    std::function<void()> m_applicationLogs;
    QString m_version;
    QLabel *m_font = nullptr;
};

} // namespace zavoriz
