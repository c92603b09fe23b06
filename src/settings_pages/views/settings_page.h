#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QWidget>

#include <functional>

class QLabel;
class QRadioButton;
class QStackedLayout;
class QVBoxLayout;

namespace zavoriz {

class AthleteSettingsController;
class AthleteSettingsView;
class AuthNotifier;
class KitButton;
class SettingsController;
class SettingsPageMobile;
class MiddleElider;
class ZavorizDropdownButton;

// The desktop general settings page: the account, the storage location with the iCloud backup,
// the date format, the licence notices, account deletion, the version and the font. It draws
// the SettingsController's state and hands the user's choices to it. On a mobile-size window it
// shows the mobile settings list instead (made when first needed). UI thread.
class SettingsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Opens the sign-in view from the page.
    using SignIn = std::function<void(QWidget *context)>;
    // Shows the request-log and the application-log pages of the main navigation.
    struct LogPages {
        std::function<void()> requestLog;
        std::function<void()> applicationLogs;
        // Whether the window has them now (a phone-sized window has not); always when unset.
        std::function<bool()> available;
    };

    // `auth` may be null (no account service); without `athlete` the page has no athlete card.
    SettingsPage(SettingsController &controller, AuthNotifier *auth, SignIn signIn,
                 AthleteSettingsController *athlete = nullptr, QWidget *parent = nullptr);
    // The controller and account of the service registry; nullptr while no controller is
    // registered (the application registers it at start-up).
    static QWidget *create(SignIn signIn, LogPages logPages = {});

    // The buttons beside "Licenses" that lead to the two log pages.
    void setLogPages(LogPages logPages) { m_logPages = std::move(logPages); }
    KitButton *requestLogButton() const { return m_requestLogButton; }
    KitButton *applicationLogsButton() const { return m_applicationLogsButton; }

    ZavorizDropdownButton *dateFormatDropdown() const { return m_dateFormat; }
    AthleteSettingsView *athleteSettingsView() const { return m_athlete; }
    QRadioButton *localStorageButton() const { return m_local; }
    QRadioButton *iCloudDriveButton() const { return m_iCloud; }
    // The backup frequency rows, in the order offered.
    const QList<QRadioButton *> &backupFrequencyButtons() const { return m_frequencies; }
    KitButton *backupNowButton() const { return m_backupNow; }
    bool isBackupSectionShown() const;
    bool isRestartNoticeShown() const;
    bool isDeleteAccountShown() const;
    QString accountText() const;      // the account card's texts, joined by "\n"
    QString lastBackupText() const;   // empty when not shown
    // The mobile settings list while a mobile-size window shows it, else nullptr.
    SettingsPageMobile *mobilePage() const;

    void render();
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseLayout();
    QWidget *buildStorageCard();
    QWidget *buildDateFormatCard();
    void renderAccount();

    SettingsController &m_controller;
    AuthNotifier *m_auth = nullptr;
    SignIn m_signIn;
    LogPages m_logPages;
    KitButton *m_requestLogButton = nullptr;
    KitButton *m_applicationLogsButton = nullptr;
    QVBoxLayout *m_accountBox = nullptr;
    QWidget *m_accountContent = nullptr;
    QLabel *m_currentLocation = nullptr;
    MiddleElider *m_currentLocationText = nullptr;
    QLabel *m_restartNotice = nullptr;
    QRadioButton *m_local = nullptr;
    QRadioButton *m_iCloud = nullptr;
    QWidget *m_backupSection = nullptr;
    QList<QRadioButton *> m_frequencies;
    QLabel *m_lastBackup = nullptr;
    KitButton *m_backupNow = nullptr;
    ZavorizDropdownButton *m_dateFormat = nullptr;
    AthleteSettingsView *m_athlete = nullptr;
    QWidget *m_deleteBox = nullptr;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_texts;
    QLabel *m_version = nullptr;
    QLabel *m_font = nullptr;
    QStackedLayout *m_layouts = nullptr;
    QWidget *m_desktop = nullptr;
    SettingsPageMobile *m_mobile = nullptr;
};

} // namespace zavoriz
