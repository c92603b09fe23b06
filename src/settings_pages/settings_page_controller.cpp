/*
 * Loads, changes and saves the application settings, and runs the longer actions around them:
 * iCloud backup, storage switching and account deletion. An action copies m_settings, changes the
 * copy and passes it on to the repository; after a successful save the notifier gets the same
 * copy. setSettings is the one place that replaces m_settings and signals it. The asynchronous
 * steps are chained with thenIn, and their failures end in a catch block that logs, shows a toast
 * or both. Services are looked up in the registry at the moment of use, so each may be absent.
 */
#include "settings_pages/settings_page_controller.h"

#include "core/service_registry.h"
#include "authentication/auth_notifier.h"
#include "common_components/toast_service.h"
#include "data/icloud_backup_service.h"
#include "platform/standard_directories.h"
#include "settings/settings_provider.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QPromise>

#include <exception>
#include <stdexcept>

namespace zavoriz {
namespace {

Logger settingsPageLog()
{
    return getLogger(QStringLiteral("SettingsController"));
}

// Gives an already finished future for paths with nothing left to wait for. The promise must be
// finished before it goes out of scope, since a QPromise destroyed unfinished cancels its future.
QFuture<void> settingsStepDone()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString errorText(std::exception_ptr error)
{
    return describeException(std::move(error));
}

// Adds an "s" for any count but 1: 1 and "minute" give "1 minute ago", 3 and "hour" give "3 hours
// ago".
QString countAgo(qint64 count, const char *unit)
{
    return QStringLiteral("%1 %2%3 ago").arg(count).arg(QString::fromUtf8(unit), count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// The list is built on the first call and shared afterwards, so returning a reference is fine. The
// first entry is also the fallback of datePatternExample and shownDatePattern, so moving another
// pattern to the front changes what an unknown pattern shows as.
const QList<DatePatternChoice> &SettingsController::datePatterns()
{
    static const QList<DatePatternChoice> patterns{
        {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("2024-03-21 14:30")},
        {QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("21/03/2024 14:30")},
        {QStringLiteral("MM/dd/yyyy HH:mm"), QStringLiteral("03/21/2024 14:30")},
        {QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("21.03.2024 14:30")},
        {QStringLiteral("yyyy.MM.dd HH:mm"), QStringLiteral("2024.03.21 14:30")},
        {QStringLiteral("dd MMM yyyy HH:mm"), QStringLiteral("21 Mar 2024 14:30")},
        {QStringLiteral("MMM dd, yyyy HH:mm"), QStringLiteral("Mar 21, 2024 14:30")},
    };
    return patterns;
}

QString SettingsController::datePatternExample(const QString &pattern)
{
    for (const DatePatternChoice &choice : datePatterns())
        if (choice.pattern == pattern)
            return choice.example;
    return datePatterns().front().example;
}

// The settings page makes one radio button per entry in this order and later matches buttons to
// entries by index, so the order must stay fixed while the program runs.
const QList<BackupFrequencyChoice> &SettingsController::backupFrequencies()
{
    static const QList<BackupFrequencyChoice> choices{
        {ICloudBackupFrequency::AfterSync, QStringLiteral("After each sync"),
         QStringLiteral("Backup after syncing with Oura, Garmin, etc.")},
        {ICloudBackupFrequency::OnAppClose, QStringLiteral("When app closes"),
         QStringLiteral("Backup when app goes to background")},
        {ICloudBackupFrequency::Manual, QStringLiteral("Manual only"), QStringLiteral("Only backup when you tap the button")},
        {ICloudBackupFrequency::Daily, QStringLiteral("Once per day"),
         QStringLiteral("Backup once every 24 hours, (app needs to be open)")},
    };
    return choices;
}

QString SettingsController::formatLastBackupTime(const QDateTime &backup, const QDateTime &now)
{
    // Each unit is a whole-number division, so ages round down: 7199 seconds give 7199 / 3600 = 1,
    // "1 hour ago". A backup time later than now gives a negative number and reads "just now".
    const qint64 seconds = backup.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return countAgo(seconds / 60, "minute");
    if (seconds < 24 * 3600)
        return countAgo(seconds / 3600, "hour");
    if (seconds < 7 * 24 * 3600)
        return countAgo(seconds / (24 * 3600), "day");
    // From seven days on, the calendar date is shown in local time, day first and without leading
    // zeros.
    const QDate day = backup.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

SettingsController::SettingsController(ServiceRegistry &registry, StorageEnvironment environment,
                                       std::shared_ptr<AbstractSettingsRepository> repository, QObject *parent)
    : QObject(parent), m_registry(registry), m_environment(environment), m_repository(std::move(repository))
{
    // A caller may pass its own repository; otherwise settings are kept in files under the given
    // environment. From here on m_repository is not null.
    if (!m_repository)
        m_repository = std::make_shared<FileSettingsRepository>(m_environment);
}

// A stored pattern that is not on offer is only shown as the first one; m_settings keeps the
// stored value until the user picks another.
QString SettingsController::shownDatePattern() const
{
    for (const DatePatternChoice &choice : datePatterns())
        if (choice.pattern == m_settings.dateFormat)
            return choice.pattern;
    return datePatterns().front().pattern;
}

void SettingsController::onInit()
{
    loadAppSettings();
}

QFuture<void> SettingsController::loadAppSettings()
{
    // A failed load is logged and leaves m_settings as it was. The directory is looked up on both
    // paths, so the page gets a folder to show even when the settings could not be read.
    return thenIn(m_repository->loadSettings(), this, [this](QFuture<SettingsModel> loaded) {
        try {
            setSettings(loaded.result());
        } catch (...) {
            settingsPageLog().error(QStringLiteral("Error loading settings"),
                                    errorText(std::current_exception()));
        }
        return updateDatabasePath();
    });
}

QFuture<void> SettingsController::updateDatabasePath()
{
    // Shared by both ways of finding the folder, so that currentDirectoryChanged is sent only when
    // the path differs.
    auto setDirectory = [this](const QString &directory) {
        if (directory == m_currentDirectory)
            return;
        m_currentDirectory = directory;
        emit currentDirectoryChanged();
    };
    // The directory held by the notifier wins over a lookup, and in that case the work is done
    // before this method returns.
    if (SettingsNotifier *notifier = m_registry.find<SettingsNotifier>(); notifier && notifier->appDirectory()) {
        setDirectory(*notifier->appDirectory());
        return settingsStepDone();
    }
    return thenIn(getZavorizAppDirectory(m_environment), this, [setDirectory](QFuture<QString> found) {
        try {
            setDirectory(found.result());
        } catch (...) {
            settingsPageLog().error(QStringLiteral("Error finding the app directory"), errorText(std::current_exception()));
        }
    });
}

QFuture<void> SettingsController::updateDateFormat(const QString &pattern)
{
    // The new pattern is applied before the save, so the page shows it at once. The notifier hears
    // of it only after the save succeeds; on failure an error toast appears and m_settings keeps
    // the new pattern.
    SettingsModel changed = m_settings;
    changed.dateFormat = pattern;
    setSettings(changed);
    return thenIn(m_repository->saveSettings(changed), this, [this, changed](QFuture<void> saved) {
        try {
            // A void future has no result to fetch, so this call is what rethrows an exception
            // stored by the save and leads to the catch block.
            saved.waitForFinished();
            handToNotifier(changed);
        } catch (...) {
            const QString error = errorText(std::current_exception());
            settingsPageLog().error(QStringLiteral("Error updating date format: ") + error);
            notify(QStringLiteral("Error"), QStringLiteral("Failed to update date format: ") + error, int(SnackbarType::Error));
        }
    });
}

// Unlike updateDateFormat, this applies the settings only after the repository has stored them, so
// a failed save leaves m_settings and the notifier untouched. Either outcome shows a toast, which
// callers such as updateBackupFrequency and performManualBackup therefore get as well.
QFuture<void> SettingsController::saveSettings(const SettingsModel &settings)
{
    return thenIn(m_repository->saveSettings(settings), this, [this, settings](QFuture<void> saved) {
        try {
            saved.waitForFinished();
            setSettings(settings);
            handToNotifier(settings);
            notify(QStringLiteral("Success"), QStringLiteral("Settings saved successfully"), int(SnackbarType::Success));
        } catch (...) {
            notify(QStringLiteral("Error"), QStringLiteral("Failed to save settings: ") + errorText(std::current_exception()),
                   int(SnackbarType::Error));
        }
    });
}

QFuture<void> SettingsController::updateBackupFrequency(ICloudBackupFrequency frequency)
{
    // The repository stores a whole model, so the change is made on a full copy and the other
    // settings go along unchanged.
    SettingsModel changed = m_settings;
    changed.backupFrequency = frequency;
    return saveSettings(changed);
}

QFuture<void> SettingsController::performManualBackup()
{
    notify(QStringLiteral("Backing up..."), QStringLiteral("Creating iCloud backup"), int(SnackbarType::Info));
    ICloudBackupService *service = m_registry.find<ICloudBackupService>();
    if (!service) {
        settingsPageLog().error(QStringLiteral("Error performing manual backup: no backup service"));
        notify(QStringLiteral("Backup Error"), QStringLiteral("Failed to create backup: the backup service is not available"),
               int(SnackbarType::Error));
        return settingsStepDone();
    }
    // A counter, not a flag, because backups may overlap. With two at once it goes 1, 2, 1, 0, and
    // isBackupRunningChanged is sent only at the first and last of these steps.
    ++m_backupsRunning;
    if (m_backupsRunning == 1)
        emit isBackupRunningChanged();
    return thenIn(service->backupDatabaseToiCloud(), this,
                  [this](QFuture<bool> done) -> QFuture<void> {
                      // Must run exactly once on each path out of this continuation: a backup that
                      // returned false, one that threw and one that succeeded. A path without it
                      // would leave isBackupRunning true for good.
                      auto finished = [this] {
                          --m_backupsRunning;
                          if (m_backupsRunning == 0)
                              emit isBackupRunningChanged();
                      };
                      try {
                          // result() rethrows a failure of the backup itself, which the catch
                          // block reports with its text; a plain false has no further detail to
                          // show.
                          if (!done.result()) {
                              finished();
                              notify(QStringLiteral("Backup Failed"),
                                     QStringLiteral("Failed to backup database to iCloud"),
                                     int(SnackbarType::Error));
                              return settingsStepDone();
                          }
                      } catch (...) {
                          finished();
                          const QString error = errorText(std::current_exception());
                          settingsPageLog().error(QStringLiteral("Error performing manual backup: ") + error);
                          notify(QStringLiteral("Backup Error"),
                                 QStringLiteral("Failed to create backup: ") + error,
                                 int(SnackbarType::Error));
                          return settingsStepDone();
                      }
                      finished();
                      // The copy is taken now and not when the backup started, so settings changed
                      // in the meantime are kept and only the backup time is replaced.
                      SettingsModel changed = m_settings;
                      changed.lastICloudBackup = m_now();
                      // saveSettings handles its own failure, so the completion toast follows even
                      // when the new backup time could not be stored.
                      return thenIn(saveSettings(changed), this, [this] {
                          notify(QStringLiteral("Backup Complete"),
                                 QStringLiteral("Database backed up to iCloud successfully"),
                                 int(SnackbarType::Success));
                      });
                  });
}

QFuture<void> SettingsController::useICloudDrive()
{
    ICloudBackupService *service = m_registry.find<ICloudBackupService>();
    // A missing service counts as iCloud not being available and takes the same path as a negative
    // answer.
    QFuture<bool> available = service ? service->isICloudAvailable() : readyFuture(false);
    return thenIn(available, this,
                  [this](QFuture<bool> answer) -> QFuture<void> {
                      bool isAvailable = false;
                      try {
                          isAvailable = answer.result();
                      } catch (...) {
                          settingsPageLog().error(QStringLiteral("Error setting iCloud Drive: ") +
                                                  errorText(std::current_exception()));
                          return settingsStepDone();
                      }
                      if (!isAvailable) {
                          notify(QStringLiteral("iCloud Not Available"),
                                 QStringLiteral("iCloud is not available on this device. Please enable "
                                                "iCloud Drive in System Settings."),
                                 int(SnackbarType::Error));
                          return settingsStepDone();
                      }
                      // A custom folder and its bookmark belong to another storage choice, so both
                      // are dropped before switching.
                      SettingsModel changed =
                          m_settings.withoutCustomDirectoryPath().withoutCustomDirectoryBookmark();
                      changed.storageLocation = StorageLocation::ICloudDrive;
                      // Automatic backups follow the choice of iCloud Drive.
                      changed.iCloudBackupEnabled = true;
                      return switchStorage(changed, QStringLiteral("Error setting iCloud Drive: "));
                  });
}

QFuture<void> SettingsController::useDefaultDirectory()
{
    // Here the path is not removed but set to the default directory of this environment. Only the
    // bookmark is cleared, and automatic iCloud backups are turned off.
    SettingsModel changed = m_settings.withoutCustomDirectoryBookmark();
    changed.storageLocation = StorageLocation::DefaultLocation;
    changed.customDirectoryPath = defaultZavorizDirectory(m_environment);
    changed.iCloudBackupEnabled = false;
    return switchStorage(changed, QStringLiteral("Error setting default directory: "));
}

QFuture<void> SettingsController::deleteAccount()
{
    AuthNotifier *auth = m_registry.find<AuthNotifier>();
    // Without an account session a failed future takes the place of the call, so this case ends in
    // the same catch block, log entry and toast as a refused deletion.
    QFuture<void> deleted = auth ? auth->deleteSelf()
                                 : failedFuture(std::make_exception_ptr(std::runtime_error("no account session")));
    return thenIn(deleted, this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
            notify(QStringLiteral("Account deleted"), QStringLiteral("Your account has been deleted"), int(SnackbarType::Success));
        } catch (...) {
            settingsPageLog().error(QStringLiteral("Failed to delete account: ") + errorText(std::current_exception()));
            notify(QStringLiteral("Error"), QStringLiteral("Failed to delete account. Please try again later."),
                   int(SnackbarType::Error));
        }
    });
}

void SettingsController::setSettings(const SettingsModel &settings)
{
    // Stops needless signals: a reload that finds the same settings does not make the page render
    // again.
    if (settings == m_settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

void SettingsController::handToNotifier(const SettingsModel &settings)
{
    // The notifier is optional; without one the change still stands in the repository and in this
    // controller.
    if (SettingsNotifier *notifier = m_registry.find<SettingsNotifier>())
        notifier->updateSettings(settings);
}

// The type travels as an int and is turned back into a SnackbarType here. With no toast service
// the message is dropped.
void SettingsController::notify(const QString &title, const QString &message, int type)
{
    if (ToastService *toasts = m_registry.find<ToastService>())
        toasts->show(title, message, SnackbarType(type));
}

QFuture<void> SettingsController::switchStorage(const SettingsModel &settings, const QString &failureText)
{
    // Applied before the save, so the page marks the new location at once.
    setSettings(settings);
    return thenIn(m_repository->saveSettings(settings), this,
                  [this, settings, failureText](QFuture<void> saved) -> QFuture<void> {
                      try {
                          saved.waitForFinished();
                          handToNotifier(settings);
                      } catch (...) {
                          settingsPageLog().error(failureText + errorText(std::current_exception()));
                          return settingsStepDone();
                      }
                      // Reached only after a successful save, so a failed one brings no restart
                      // notice. The flag is not reset afterwards: switching back to the first
                      // location still leaves the notice up.
                      if (!m_storageLocationChanged) {
                          m_storageLocationChanged = true;
                          emit storageLocationChangedChanged();
                      }
                      // Comes after handToNotifier because updateDatabasePath asks the notifier
                      // for its directory first.
                      return updateDatabasePath();
                  });
}

} // namespace zavoriz

#include "moc_settings_page_controller.cpp"
