/*
 * Starts iCloud backups from changes in the app's state: when it goes to the background, or when
 * it becomes active and a day has passed since the last one. Each state is routed to one of two
 * checks, depending on the chosen frequency, and both end in the same run step. One flag, set as a
 * backup starts and cleared when it ends or fails, keeps runs from overlapping. Settings, clock
 * and the backup itself come in through hooks, of which the clock is called without a check and
 * must be set.
 */
#include "app/backup_lifecycle_observer.h"

#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace zavoriz {

namespace {

Logger backupObserverLog()
{
    return getLogger(QStringLiteral("iCloudBackup"));
}

} // namespace

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::Paused;
    }
    // Reached only for a value outside the cases above; it maps to a state that starts nothing.
    return AppLifecycleState::Inactive;
}

// Rounds toward zero: 23 h 59 min gives 23 and is still under the daily limit of 24. If the second
// time is the earlier one, the result is zero or negative and counts as under the limit too.
qint64 wholeHoursBetween(const QDateTime &from, const QDateTime &to)
{
    return from.msecsTo(to) / (3600LL * 1000LL);
}

BackupLifecycleObserver::BackupLifecycleObserver(Hooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
}

// Call it once, after the application object exists; a second call would connect again and handle
// each change twice.
void BackupLifecycleObserver::followApplication()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleStateOf(state)); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // This may start a backup, so the wait has to follow it, or the process could end with
        // that backup still running.
        didChangeAppLifecycleState(AppLifecycleState::Detached);
        if (m_hooks.waitForBackups)
            m_hooks.waitForBackups();
    });
}

void BackupLifecycleObserver::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Paused:
    case AppLifecycleState::Detached:
        handleAppBackground();
        break;
    case AppLifecycleState::Resumed:
        checkDailyBackup();
        break;
    case AppLifecycleState::Inactive:
    case AppLifecycleState::Hidden:
        break;
    }
}

void BackupLifecycleObserver::handleAppBackground()
{
    if (m_isBackingUp)
        return;
    const std::optional<SettingsModel> settings =
        m_hooks.currentSettings ? m_hooks.currentSettings() : std::nullopt;
    if (!settings || !settings->iCloudBackupEnabled ||
        settings->backupFrequency != ICloudBackupFrequency::OnAppClose)
        return;
    backupObserverLog().info(QStringLiteral("The app goes to the background; backing up to iCloud"));
    runBackup(m_hooks.now(), false);
}

void BackupLifecycleObserver::checkDailyBackup()
{
    if (m_isBackingUp)
        return;
    const std::optional<SettingsModel> settings =
        m_hooks.currentSettings ? m_hooks.currentSettings() : std::nullopt;
    if (!settings || !settings->iCloudBackupEnabled ||
        settings->backupFrequency != ICloudBackupFrequency::Daily)
        return;
    const QDateTime now = m_hooks.now();
    if (m_lastBackupTime && wholeHoursBetween(*m_lastBackupTime, now) < 24)
        return;
    // After a restart there is no time in memory, so the saved one decides. Saved 10 hours ago
    // gives 10, below 24: no backup, and the time is kept for the next check.
    if (settings->lastICloudBackup && wholeHoursBetween(*settings->lastICloudBackup, now) < 24) {
        m_lastBackupTime = settings->lastICloudBackup;
        return;
    }
    backupObserverLog().info(QStringLiteral("The daily iCloud backup is due"));
    runBackup(now, true);
}

void BackupLifecycleObserver::runBackup(const QDateTime &now, bool daily)
{
    if (!m_hooks.backup)
        return;
    // Set before the hook is called, so a state change that arrives during the call cannot start a
    // second backup.
    m_isBackingUp = true;
    QFuture<bool> backup;
    try {
        backup = m_hooks.backup();
    } catch (...) {
        backupObserverLog().error(QStringLiteral("The iCloud backup could not start"));
        m_isBackingUp = false;
        return;
    }
    m_lastBackup =
        onFailedIn(thenIn(backup, this,
                          [this, now, daily](bool done) {
                              // A failed run leaves both times as they were, so the next resume
                              // tries the daily backup again.
                              if (!done) {
                                  backupObserverLog().warning(QStringLiteral("The iCloud backup failed"));
                              } else {
                                  if (daily)
                                      m_lastBackupTime = now;
                                  // The settings as they are now, not the copy taken when the
                                  // backup started: a change made meanwhile stays.
                                  std::optional<SettingsModel> next =
                                      m_hooks.currentSettings ? m_hooks.currentSettings() : std::nullopt;
                                  if (next && m_hooks.updateSettings) {
                                      // A daily run is stamped with the time it was found due, the
                                      // other kind with the time it finished.
                                      next->lastICloudBackup = daily ? now : m_hooks.now();
                                      m_hooks.updateSettings(*next);
                                  }
                                  backupObserverLog().info(QStringLiteral("The iCloud backup is done"));
                              }
                              m_isBackingUp = false;
                          }),
                   this, [this] {
                       backupObserverLog().error(QStringLiteral("The iCloud backup failed"));
                       // Without this reset one failed future would block later backups for as
                       // long as the object lives.
                       m_isBackingUp = false;
                   });
}

} // namespace zavoriz

#include "moc_backup_lifecycle_observer.cpp"
