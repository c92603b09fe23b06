#pragma once

#include "settings/settings_model.h"
#include "settings/settings_repository.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zavoriz {

class ServiceRegistry;

// One date pattern the settings offer, with its example as shown in the format menu.
struct DatePatternChoice {
    QString pattern;
    QString example;
};

// One backup frequency the settings offer.
struct BackupFrequencyChoice {
    ICloudBackupFrequency frequency;
    QString title;
    QString subtitle;
};

// The state and operations of the general settings page (desktop and mobile): the settings it
// shows, the current data folder, storage location, iCloud backup frequency and "Backup Now",
// the date format and account deletion. Each change goes to its own settings store first, then
// to the SettingsNotifier of the registry (when there is one). Notifications go through the
// registry's ToastService. Operations catch, log and report their own failures; their futures
// never fail. UI thread; one instance lives in the service registry.
class SettingsController final : public QObject {
    Q_OBJECT
public:
    static const QList<DatePatternChoice> &datePatterns();
    // The example of an offered pattern; that of the first pattern for any other.
    static QString datePatternExample(const QString &pattern);
    static const QList<BackupFrequencyChoice> &backupFrequencies();
    // "just now", "1 minute ago", "3 hours ago", "6 days ago", then "5/3/2024".
    static QString formatLastBackupTime(const QDateTime &backup, const QDateTime &now);

    explicit SettingsController(ServiceRegistry &registry, StorageEnvironment environment = StorageEnvironment::system(),
                                std::shared_ptr<AbstractSettingsRepository> repository = {}, QObject *parent = nullptr);

    const SettingsModel &settings() const { return m_settings; }
    const QString &currentDirectory() const { return m_currentDirectory; }
    bool storageLocationChanged() const { return m_storageLocationChanged; }
    bool isBackupRunning() const { return m_backupsRunning > 0; }
    // The pattern the format menu shows: the stored one when offered, else "yyyy-MM-dd HH:mm".
    QString shownDatePattern() const;
    // The clock the page reads (the last backup's age): the real one unless set.
    QDateTime now() const { return m_now(); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    void onInit();
    QFuture<void> loadAppSettings();
    QFuture<void> refreshSettings() { return loadAppSettings(); }
    QFuture<void> updateDatabasePath();
    QFuture<void> updateDateFormat(const QString &pattern);
    QFuture<void> saveSettings(const SettingsModel &settings);
    QFuture<void> updateBackupFrequency(ICloudBackupFrequency frequency);
    QFuture<void> performManualBackup();
    QFuture<void> useICloudDrive();
    QFuture<void> useDefaultDirectory();
    QFuture<void> deleteAccount();

signals:
    void settingsChanged();
    void currentDirectoryChanged();
    void storageLocationChangedChanged();
    void isBackupRunningChanged();

private:
    void setSettings(const SettingsModel &settings);
    void handToNotifier(const SettingsModel &settings);
    void notify(const QString &title, const QString &message, int type);
    QFuture<void> switchStorage(const SettingsModel &settings, const QString &failureText);

    ServiceRegistry &m_registry;
    StorageEnvironment m_environment;
    std::shared_ptr<AbstractSettingsRepository> m_repository;
    SettingsModel m_settings;
    QString m_currentDirectory;
    bool m_storageLocationChanged = false;
    int m_backupsRunning = 0;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

} // namespace zavoriz
