#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace zavoriz {

class AuthNotifier;
class IosSettingsListTile;
class IosSettingsScrollView;
class IosUserAccountHeaderFromProvider;
class SettingsController;

// The account page of the mobile layout: the signed-in account, its connected services and
// the deletion of the account (asked first, then run by the settings controller); signed out,
// only the header with its sign-in row. Rebuilt whenever the account session changes. UI thread.
class AccountSettingsMobile final : public QWidget, public KitControl {
    Q_OBJECT
public:
    AccountSettingsMobile(SettingsController &controller, AuthNotifier *auth, std::function<void()> onSignIn,
                          QWidget *parent = nullptr);

    IosUserAccountHeaderFromProvider *accountHeader() const { return m_header; }
    // "oura: OAUTH" per connected integration, in order; empty without the section.
    QStringList connectedServices() const { return m_services; }
    IosSettingsListTile *deleteAccountRow() const { return m_delete; }

    // The danger zone's row: asks, then deletes the account when confirmed.
    void deleteAccount();

    void refreshKitStyle() override { render(); }

private:
    void render();

    SettingsController &m_controller;
    QPointer<AuthNotifier> m_auth;
    std::function<void()> m_onSignIn;
    IosSettingsScrollView *m_scroll = nullptr;
    IosUserAccountHeaderFromProvider *m_header = nullptr;
    IosSettingsListTile *m_delete = nullptr;
    QStringList m_services;
};

} // namespace zavoriz
