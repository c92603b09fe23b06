#pragma once

// Backups of the database to the iCloud documents folder, and their restore on another machine.
//
// A backup is "<iCloud documents>/Zavoriz/Backups/zavoriz_backup_<yyyy-MM-dd_HHmmss>.sqlite",
// written by SQLite from the open database (every committed transaction, write-ahead log
// included) to a temporary file that is renamed once checksummed, and its sidecar ".meta.json"
// (ICloudBackupMetadata), written atomically after it. A copy without sidecar is never listed.
//
// The restore runs only before the database opens (the opening gate refuses it afterwards). It
// copies the backup beside the database, checks the copy's checksum, opens it read-only and
// requires "PRAGMA quick_check" to give "ok" and a user_version of 4 to 22; otherwise nothing
// changes. Then SQLite writes the current database to "dev-zavoriz.sqlite.backup", its -wal and
// -shm go, and the checked copy is renamed over it.
//
// Every operation runs on one worker thread of its own, one after another, so there is one
// backup or restore at a time; the futures complete there (continue with thenIn(future, context, ...)).
// Failures are logged and give false, an empty list or nullopt.
//
//     ICloudBackupService service({&iCloud, appDirectory, &database, &gate});
//     thenIn(service.restoreFromiCloudIfNewer(), this, [](bool restored) { ... });

#include "data/icloud_backup_metadata.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zavoriz {

class DatabaseOpeningGate;
class ICloudDocuments;
class ZavorizDatabase;

struct DeviceIdentity {
    QString id;                    // "unknown" when the device information cannot be read
    std::optional<QString> name;
};

// This machine: QSysInfo's unique machine id ("unknown-macos" when it reports none) and its
// host name.
DeviceIdentity hostDeviceIdentity();

// "zavoriz_backup_2024-03-05_071502.sqlite" for 5 March 2024, 07:15:02 local time.
QString backupFileName(const QDateTime &time);
// The backup name with ".sqlite" replaced by ".meta.json".
QString backupMetadataFileName(const QString &backupName);
// SHA-256 of the whole file as 64 lower-case hexadecimal digits; nullopt when it cannot be read.
std::optional<QString> fileSha256(const QString &path);

class ICloudBackupService {
public:
    static constexpr int oldestRestorableVersion = 4;
    static constexpr int newestRestorableVersion = 22;
    static constexpr int sidecarSchemaVersion = 20;

    struct Options {
        ICloudDocuments *iCloud = nullptr;
        std::function<QFuture<QString>()> appDirectory;   // the database's folder
        ZavorizDatabase *database = nullptr;              // backups copy from it
        DatabaseOpeningGate *gate = nullptr;              // none: restores are refused
        std::function<DeviceIdentity()> device = hostDeviceIdentity;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    explicit ICloudBackupService(Options options);
    ~ICloudBackupService();   // waits for a running backup or restore
    ICloudBackupService(const ICloudBackupService &) = delete;
    ICloudBackupService &operator=(const ICloudBackupService &) = delete;

    QFuture<bool> isICloudAvailable() const;
    // True when the copy and its sidecar were written.
    QFuture<bool> backupDatabaseToiCloud();
    // Every readable sidecar, newest first.
    QFuture<QList<ICloudBackupMetadata>> listBackups();
    QFuture<std::optional<ICloudBackupMetadata>> getLatestBackupMetadata();
    // The local database file described (device, modification time, checksum, size).
    QFuture<std::optional<ICloudBackupMetadata>> getLocalDatabaseMetadata();
    // Restores the newest backup when there is no local database, or when it is newer than the
    // local file, comes from another device and differs from it. True when it replaced the file.
    QFuture<bool> restoreFromiCloudIfNewer();

    // Blocks until the running and queued operations are done (quitting awaits a backup).
    void waitForDone();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace zavoriz
