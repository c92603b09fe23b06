#pragma once

#include "settings/settings_model.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace zavoriz {

// The application's life-cycle states as the backups see them.
enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// The life-cycle state of a Qt application state. A desktop application is only inactive while
// another application has the focus (Qt reports exactly that when none of our windows is
// active) and hidden when minimised or hidden; it is paused only where the platform suspends it.
// So the backup "when the app closes" runs when it quits, not on every change of focus.
AppLifecycleState lifecycleStateOf(Qt::ApplicationState state);

// Starts the iCloud backups of the frequencies onAppClose (the app goes to the background or
// quits) and daily (the app comes back at least 24 whole hours after the last backup). One of its
// own backups at a time; a failed backup is logged and changes nothing. UI thread.
class BackupLifecycleObserver final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::optional<SettingsModel>()> currentSettings; // none: no settings yet
        std::function<void(const SettingsModel &)> updateSettings;     // in memory only
        std::function<QFuture<bool>()> backup;
        std::function<void()> waitForBackups; // quitting awaits them
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    explicit BackupLifecycleObserver(Hooks hooks, QObject *parent = nullptr);

    // Follows QGuiApplication's state (lifecycleStateOf) and its aboutToQuit (detached; quitting
    // waits for the backup).
    void followApplication();

    void didChangeAppLifecycleState(AppLifecycleState state);
    bool isBackingUp() const { return m_isBackingUp; }
    // Completes when the backup started by the last state change is done (tests).
    QFuture<void> lastBackup() const { return m_lastBackup; }

private:
    void handleAppBackground();
    void checkDailyBackup();
    void runBackup(const QDateTime &now, bool daily);

    Hooks m_hooks;
    bool m_isBackingUp = false;
    std::optional<QDateTime> m_lastBackupTime;
    QFuture<void> m_lastBackup = QtFuture::makeReadyFuture();
};

// Whole hours between two times, the elapsed time truncated (23 h 59 min count as 23); negative
// when `to` lies before `from`.
qint64 wholeHoursBetween(const QDateTime &from, const QDateTime &to);

} // namespace zavoriz
