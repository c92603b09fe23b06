/*
 * Copies the database into an iCloud Drive folder as checksummed files with JSON sidecars, lists
 * those backups, and can put a newer one in place of the local file. Apart from the availability
 * test, public calls queue on a one-thread pool and run in turn. A backup goes from the writer
 * connection to a hidden partial file, then through checksum and rename to the sidecar. A restore
 * picks the newest sidecar, checks a staged copy and renames it over the local database. It needs
 * the opening gate, so it must run before the database is first used.
 */
#include "data/icloud_backup_service.h"

#include "data/connection.h"
#include "data/database.h"
#include "data/database_opening_gate.h"
#include "platform/icloud_documents.h"
#include "utils/atomic_file.h"
#include "utils/await_future.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/process_ended.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThreadPool>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger iCloudBackupLog()
{
    return getLogger(QStringLiteral("iCloudBackup"));
}

const QString backupFolderName = QStringLiteral("Zavoriz/Backups");

// A partial copy of another device, or one of the earlier form that names no owner, unchanged
// for this long is abandoned.
constexpr qint64 abandonedCopyAgeSeconds = 3600;

// Replaces `to` with `from` in one step (POSIX rename); false when it fails.
bool renameOver(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target, while POSIX rename replaces it. It works only
    // within one volume, which is why the temporary files here lie beside their targets.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void removeIfPresent(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// The files SQLite keeps beside a database it writes; a copy killed while it was written leaves
// its rollback journal too.
constexpr const char *sqliteSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// Removes a copy SQLite was writing and the files beside it.
void removeCopyIfPresent(const QString &path)
{
    removeIfPresent(path);
    for (const char *suffix : sqliteSideFileSuffixes)
        removeIfPresent(path + QLatin1String(suffix));
}

// A device id as the name of a partial copy holds it.
QString partialOwnerDevice(const QString &deviceId)
{
    // Cut to 64 characters to bound the file name; "AB:12.c" becomes "AB_12_c". The characters
    // kept must stay within those the pattern in removeAbandonedCopies accepts, or a device would
    // not recognise its own copies.
    QString owner = deviceId.left(64);
    for (QChar &c : owner) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return owner.isEmpty() ? QStringLiteral("unknown") : owner;
}

// The hidden copy a backup writes before it is checksummed and renamed:
// ".<backup name>.<owner>.partial", the owner being this device and process
// ("<device id>-<process id>", the id reduced to letters, digits, "-" and "_"). A backup that is
// killed leaves its copy; the owner tells a later backup or start-up whether it is abandoned.
QString partialCopyName(const QString &backupName, const QString &deviceId)
{
    // A backup of 10:15:30 by process 512 on device "dev1" gives
    // ".zavoriz_backup_2024-01-31_101530.sqlite.dev1-512.partial".
    return QStringLiteral(".") + backupName + QLatin1Char('.') + partialOwnerDevice(deviceId) +
           QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
           QStringLiteral(".partial");
}

// SQLite writes the database open on `connection` to `path`, holding every committed
// transaction; the file is replaced through a temporary file beside it.
void vacuumInto(Connection &connection, const QString &path)
{
    const QString partial = path + QStringLiteral(".partial");
    // VACUUM INTO fails when its target already has content, so leftovers of an earlier attempt go
    // first.
    removeCopyIfPresent(partial);
    try {
        connection.execute(QStringLiteral("VACUUM INTO ?"), {partial});
    } catch (...) {
        removeCopyIfPresent(partial);
        throw;
    }
    if (!renameOver(partial, path)) {
        removeCopyIfPresent(partial);
        throw std::runtime_error(("Cannot rename the copy to " + path).toStdString());
    }
}

// The problem text is worded to follow "The backup ", which is how restoreOrThrow builds its
// error; it stays empty when ok is true.
struct StagedCheck {
    bool ok = false;
    QString problem;
};

// Opens the copy read-only: it must be a sound database of a schema version this app upgrades.
StagedCheck checkRestorable(const QString &path)
{
    StagedCheck check;
    sqlite3 *db = nullptr;
    // Encoding keeps a space, "?", "#" or "%" in the path from being read as URI syntax:
    // "Application Support" becomes "Application%20Support".
    const QByteArray uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        check.problem = QStringLiteral("cannot be opened: ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : "no memory");
        // SQLite can hand out a connection even when opening fails, and it must be closed too;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return check;
    }
    // Gives the first column of the first row as text, or false when the statement cannot be
    // prepared or yields no row.
    auto firstText = [db](const char *sql, QString *out) {
        sqlite3_stmt *statement = nullptr;
        bool read = false;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            *out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            read = true;
        }
        // The text was copied above because SQLite's pointer to it ends with the statement.
        // Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(statement);
        return read;
    };
    QString quickCheck;
    QString version;
    // A sound database answers with the single row "ok"; otherwise the first row describes a
    // problem and goes into the message. If no row came at all, the connection's error text is
    // used.
    if (!firstText("PRAGMA quick_check", &quickCheck) || quickCheck != QStringLiteral("ok")) {
        check.problem = QStringLiteral("fails the integrity check: ") +
                        (quickCheck.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : quickCheck);
    } else if (!firstText("PRAGMA user_version", &version)) {
        check.problem = QStringLiteral("has no schema version");
    } else {
        // The version comes from the database file itself, not from the sidecar, and both bounds
        // are inclusive.
        const int v = version.toInt();
        if (v < ICloudBackupService::oldestRestorableVersion || v > ICloudBackupService::newestRestorableVersion)
            check.problem = QStringLiteral("has schema version %1, which this app cannot open").arg(v);
        else
            check.ok = true;
    }
    sqlite3_close_v2(db);
    return check;
}

} // namespace

// The id decides later whether a backup came from this device or from another one. A machine
// without an id gets a fixed text, and an empty host name leaves the name unset, so the sidecar
// omits it.
DeviceIdentity hostDeviceIdentity()
{
    DeviceIdentity device;
    const QByteArray id = QSysInfo::machineUniqueId();
    device.id = id.isEmpty() ? QStringLiteral("unknown-macos") : QString::fromLatin1(id);
    const QString name = QSysInfo::machineHostName();
    if (!name.isEmpty())
        device.name = name;
    return device;
}

// A time of 10:15:30.250 on 2024-01-31 gives "zavoriz_backup_2024-01-31_101530.sqlite"; the
// fraction is dropped. Restoring rebuilds this name from the sidecar's timestamp, so a changed
// format would leave existing backups unfindable. Two backups within one second share a name, and
// the later replaces the earlier.
QString backupFileName(const QDateTime &time)
{
    return QStringLiteral("zavoriz_backup_") + time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
           QStringLiteral(".sqlite");
}

QString backupMetadataFileName(const QString &backupName)
{
    QString name = backupName;
    // The 7 is the length of ".sqlite", so the sidecar of "a.sqlite" is "a.meta.json".
    if (name.endsWith(QStringLiteral(".sqlite")))
        name.chop(7);
    return name + QStringLiteral(".meta.json");
}

// Reads the file through the hash without loading it whole. The result is lower-case hex and is
// compared as exact text with the sidecar's checksum; nullopt means the file could not be opened
// or read.
std::optional<QString> fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// The work behind the public calls. Its operations run on the worker's thread, but available() is
// also called directly on the caller's thread.
struct ICloudBackupService::Impl {
    Options options;
    QThreadPool worker;

    // One thread means a backup, a listing and a restore of this service never overlap. It also
    // keeps a backup, which waits for the database, from running while a restore holds the
    // database's opening back.
    Impl(Options o) : options(std::move(o)) { worker.setMaxThreadCount(1); }

    // Queues work and gives its result. When work throws, the error is logged and the future
    // completes with the failure value, so it carries no exception; a caller cannot tell a failed
    // listing from an empty one except by the log.
    template <typename T> QFuture<T> run(std::function<T()> work, T failure)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        worker.start([promise, work = std::move(work), failure] {
            T result = failure;
            try {
                result = work();
            } catch (...) {
                iCloudBackupLog().error(QStringLiteral("iCloud backup operation failed"),
                                        describeError(std::current_exception()));
            }
            promise->addResult(std::move(result));
            promise->finish();
        });
        return future;
    }

    // Catches by itself because isICloudAvailable calls it outside run(), where nothing else would
    // turn an exception into false.
    bool available() const
    {
        try {
            return options.iCloud && options.iCloud->isAvailable();
        } catch (...) {
            iCloudBackupLog().error(QStringLiteral("Error checking iCloud availability: ") +
                                    describeError(std::current_exception()));
            return false;
        }
    }

    // Only builds the path; whether the folder exists is for the caller to test. nullopt means
    // there is no iCloud object or no documents path.
    std::optional<QString> backupFolder() const
    {
        const std::optional<QString> documents = options.iCloud ? options.iCloud->documentsPath() : std::nullopt;
        if (!documents)
            return std::nullopt;
        return QDir(*documents).filePath(backupFolderName);
    }

    QString localDatabasePath() const
    {
        const QString directory =
            options.appDirectory ? resultOrThrow(options.appDirectory(), "the application directory is unknown") : QString();
        // An empty directory must stop here, because QDir would take it as the current directory
        // and the path would point to some other place.
        if (directory.isEmpty())
            throw std::runtime_error("the application directory is unknown");
        return QDir(directory).filePath(getDatabaseFileName());
    }

    // A failing or absent provider gives the id "unknown" instead of an error, so missing device
    // information does not stop a backup.
    DeviceIdentity device() const
    {
        try {
            return options.device ? options.device() : DeviceIdentity{QStringLiteral("unknown"), std::nullopt};
        } catch (...) {
            iCloudBackupLog().error(QStringLiteral("Cannot read the device information"),
                                    describeError(std::current_exception()));
            return DeviceIdentity{QStringLiteral("unknown"), std::nullopt};
        }
    }

    // Removes the partial copies that killed backups left in the backup folder: this device's
    // whose process has ended, and any other (another device's, or of the earlier form without
    // an owner) unchanged for an hour, far longer than a running backup leaves its copy unwritten.
    // A copy of a process that runs is being written, or is left to that process. The files
    // SQLite keeps beside a copy go by the same rule, also where the copy itself is gone. Gives
    // the number of files removed.
    int removeAbandonedCopies(const QString &folder) const
    {
        // Group 1 is the owning device and group 2 its process id; both are empty for a name
        // without an owner. The last hyphen separates them: "dev-1-512" gives device "dev-1" and
        // process 512.
        static const QRegularExpression partialName(QStringLiteral("^\\.zavoriz_backup_.*\\.sqlite"
                                                                   "(?:\\.([A-Za-z0-9_-]+)-(\\d+))?"
                                                                   "\\.partial(?:-journal|-wal|-shm)?$"));
        const QString ownDevice = partialOwnerDevice(device().id);
        const QDateTime now = options.now();
        int removed = 0;
        // The wildcards only narrow the listing; the pattern above decides. QDir::Hidden is needed
        // because the names begin with a dot.
        const QFileInfoList entries = QDir(folder).entryInfoList(
            {QStringLiteral(".zavoriz_backup_*.partial"), QStringLiteral(".zavoriz_backup_*.partial-*")},
            QDir::Files | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            const QRegularExpressionMatch match = partialName.match(entry.fileName());
            if (!match.hasMatch())
                continue;
            // The captured owner went through partialOwnerDevice when the name was made, so it is
            // compared with this device's id in the same reduced form.
            const bool ours = match.capturedLength(1) > 0 && match.captured(1) == ownDevice;
            // A process id means something only on the machine it came from, so other devices'
            // copies go by age: one changed 3599 seconds ago stays, at 3600 it goes. A
            // modification time in the future gives a negative age and the copy stays.
            const bool abandoned = ours ? processHasEnded(match.captured(2).toLongLong())
                                        : entry.lastModified().secsTo(now) >= abandonedCopyAgeSeconds;
            if (!abandoned)
                continue;
            if (QFile::remove(entry.filePath())) {
                iCloudBackupLog().info(
                    QStringLiteral("Removed the partial copy an interrupted backup left: ") +
                    entry.filePath());
                ++removed;
            } else {
                iCloudBackupLog().warning(
                    QStringLiteral("Cannot remove the partial copy an interrupted backup left: ") +
                    entry.filePath());
            }
        }
        return removed;
    }

    // Returns false when iCloud or its documents path is missing and throws on other failures,
    // which run() turns into false. The sidecar is written last: list() finds backups by their
    // sidecars, so one interrupted before that point is not offered for restoring.
    bool backup()
    {
        iCloudBackupLog().info(QStringLiteral("Starting the iCloud backup"));
        if (!available()) {
            iCloudBackupLog().warning(QStringLiteral("iCloud is not available; no backup"));
            return false;
        }
        const QString local = localDatabasePath();
        // The database is created when it is first opened, so without this test the write below
        // could create an empty one and back that up.
        if (!QFileInfo::exists(local))
            throw std::runtime_error(("Local database file not found at " + local).toStdString());
        if (!options.database)
            throw std::runtime_error("there is no database to copy from");
        const DeviceIdentity identity = device();
        // Taken once, because the file name and the sidecar must carry the same second for a
        // restore to find the file.
        const QDateTime now = options.now();
        const std::optional<QString> folder = backupFolder();
        if (!folder) {
            iCloudBackupLog().error(QStringLiteral("There is no iCloud documents path; no backup"));
            return false;
        }
        if (!QDir().mkpath(*folder))
            throw std::runtime_error(("Cannot create the backup folder " + *folder).toStdString());
        removeAbandonedCopies(*folder);
        const QString name = backupFileName(now);
        const QString destination = QDir(*folder).filePath(name);
        const QString partial = QDir(*folder).filePath(partialCopyName(name, identity.id));
        // Whatever fails below, the copy goes with it; only a copy whose process was killed is
        // left, for the next backup or start-up to remove.
        struct RemoveUnlessRenamed {
            QString path;
            // After a successful rename nothing is left at this path, so the destructor then
            // leaves the finished backup alone.
            ~RemoveUnlessRenamed() { removeCopyIfPresent(path); }
        } cleanup{partial};
        // VACUUM INTO needs a target without content. It also cannot run inside a transaction,
        // which is why the copy goes through write() and not transaction().
        removeCopyIfPresent(partial);
        // The copy comes from the writer connection, after every committed write.
        options.database
            ->write<qint64>([partial](Connection &c) { return c.execute(QStringLiteral("VACUUM INTO ?"), {partial}); })
            .waitForFinished();   // rethrows the database's error
        // Checksum and size are taken from the partial copy before the rename, so they describe
        // exactly the bytes that get the final name.
        const std::optional<QString> checksum = fileSha256(partial);
        if (!checksum)
            throw std::runtime_error(("Cannot read the copy " + partial).toStdString());
        ICloudBackupMetadata metadata;
        metadata.deviceId = identity.id;
        metadata.timestamp = now;
        metadata.dbChecksum = *checksum;
        metadata.dbSizeBytes = QFileInfo(partial).size();
        metadata.schemaVersion = sidecarSchemaVersion;
        metadata.deviceName = identity.name;
        // The final name appears only once the copy is complete, so nobody finds a half-written
        // database under it.
        if (!renameOver(partial, destination))
            throw std::runtime_error(("Cannot rename the copy to " + destination).toStdString());
        iCloudBackupLog().info(QStringLiteral("Database copied to ") + destination);
        const QString sidecar = QDir(*folder).filePath(backupMetadataFileName(name));
        // If this fails, the database copy stays in the folder under its final name, but without a
        // sidecar it is not listed.
        if (const QString failure = writeFileAtomically(sidecar, metadata.toJsonString()); !failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        iCloudBackupLog().info(QStringLiteral("Metadata saved to ") + sidecar);
        iCloudBackupLog().info(QStringLiteral("The iCloud backup is complete"));
        return true;
    }

    // Gives the backups newest first. It reads sidecars only and does not test that the database
    // file beside each one exists; restoreOrThrow does that.
    QList<ICloudBackupMetadata> list() const
    {
        QList<ICloudBackupMetadata> backups;
        if (!available())
            return backups;
        const std::optional<QString> folder = backupFolder();
        if (!folder || !QFileInfo(*folder).isDir())
            return backups;
        const QFileInfoList entries = QDir(*folder).entryInfoList({QStringLiteral("*.meta.json")}, QDir::Files);
        for (const QFileInfo &entry : entries) {
            // A sidecar is a few hundred bytes.
            constexpr qint64 kMaxSidecarBytes = qint64(64) << 10;
            // The limit is 64 << 10, or 65536 bytes. A read that is not ok is handled like text
            // that does not parse: a warning, and the other sidecars still count.
            const BoundedFileRead read = readFileUpTo(entry.filePath(), kMaxSidecarBytes);
            std::optional<ICloudBackupMetadata> metadata;
            if (read.ok()) {
                if (const std::optional<Value> json = Value::parseJson(read.bytes))
                    metadata = ICloudBackupMetadata::fromJson(*json);
            }
            if (!metadata) {
                iCloudBackupLog().warning(QStringLiteral("Failed to parse metadata file: ") + entry.filePath());
                continue;
            }
            backups.append(*metadata);
        }
        // Callers take first() as the newest, so the order must stay descending. Equal times keep
        // the order of the directory listing.
        std::stable_sort(backups.begin(), backups.end(), [](const ICloudBackupMetadata &a, const ICloudBackupMetadata &b) {
            return a.timestamp > b.timestamp;
        });
        return backups;
    }

    // Describes the local file in the form of a backup, with the file's modification time as its
    // timestamp. A missing file gives nullopt; one that cannot be read throws.
    std::optional<ICloudBackupMetadata> localMetadata() const
    {
        const QString local = localDatabasePath();
        const QFileInfo info(local);
        if (!info.exists()) {
            iCloudBackupLog().info(QStringLiteral("There is no local database at ") + local);
            return std::nullopt;
        }
        const std::optional<QString> checksum = fileSha256(local);
        if (!checksum)
            throw std::runtime_error(("Cannot read the local database " + local).toStdString());
        const DeviceIdentity identity = device();
        return ICloudBackupMetadata{identity.id, info.lastModified(), *checksum, info.size(), sidecarSchemaVersion,
                                    identity.name};
    }

    // Gives true only when the local file was replaced. Only the newest backup is considered; when
    // restoring it fails, no older one is tried.
    bool restoreIfNewer()
    {
        iCloudBackupLog().info(QStringLiteral("Checking for a newer iCloud backup"));
        if (!available()) {
            iCloudBackupLog().info(QStringLiteral("iCloud is not available; nothing to restore"));
            return false;
        }
        if (const std::optional<QString> folder = backupFolder(); folder && QFileInfo(*folder).isDir())
            removeAbandonedCopies(*folder);
        // Without a gate nothing could keep the database from opening during the replacement, so
        // that case is refused as well.
        if (!options.gate || !options.gate->hold()) {
            iCloudBackupLog().warning(QStringLiteral("The database is already open; a backup is not restored now"));
            return false;
        }
        // Lets the opening go on at every return below and also on an exception; a hold that is
        // never released would leave the opening waiting for ever.
        struct Release {
            DatabaseOpeningGate *gate;
            ~Release() { gate->release(); }
        } release{options.gate};

        const QList<ICloudBackupMetadata> backups = list();
        if (backups.isEmpty()) {
            iCloudBackupLog().info(QStringLiteral("There is no iCloud backup"));
            return false;
        }
        const ICloudBackupMetadata &newest = backups.first();
        const QString local = localDatabasePath();
        const QFileInfo info(local);
        // With no local file there is nothing to lose, so a backup from this same device is
        // accepted here too.
        if (!info.exists()) {
            iCloudBackupLog().info(QStringLiteral("There is no local database; restoring the newest backup"));
            return restore(newest, local);
        }
        // The cheap tests first; the local file is read whole only when they pass.
        const bool newer = newest.timestamp > info.lastModified();
        const bool otherDevice = newest.deviceId != device().id;
        // Both must hold. With a local file changed at 10:00, a backup of 10:05 from another
        // device goes on to the checksum; one of 10:00 does not, nor does a later one made by this
        // device.
        if (!newer || !otherDevice) {
            iCloudBackupLog().info(QStringLiteral("The local database is current (newest backup %1, %2)")
                                       .arg(newer ? QStringLiteral("newer") : QStringLiteral("not newer"),
                                            otherDevice ? QStringLiteral("from another device")
                                                        : QStringLiteral("from this device")));
            return false;
        }
        const std::optional<QString> localChecksum = fileSha256(local);
        if (localChecksum && *localChecksum == newest.dbChecksum) {
            iCloudBackupLog().info(QStringLiteral("The newest backup holds the local database; nothing to restore"));
            return false;
        }
        iCloudBackupLog().info(QStringLiteral("A newer backup from another device replaces the local database"));
        return restore(newest, local);
    }

    // Turns an exception into a logged false, so restoreIfNewer can return the outcome directly.
    bool restore(const ICloudBackupMetadata &metadata, const QString &local)
    {
        try {
            return restoreOrThrow(metadata, local);
        } catch (...) {
            iCloudBackupLog().error(QStringLiteral("Restoring the backup failed; the local database is unchanged"),
                                    describeError(std::current_exception()));
            return false;
        }
    }

    // The tests that can reject the backup come before the local database is touched: size,
    // checksum, integrity and schema version. Then the present database is copied aside, and the
    // checked file is renamed over it as the last step.
    bool restoreOrThrow(const ICloudBackupMetadata &metadata, const QString &local)
    {
        const std::optional<QString> folder = backupFolder();
        if (!folder)
            throw std::runtime_error("Failed to get iCloud path");
        const QString source = QDir(*folder).filePath(backupFileName(metadata.timestamp));
        if (!QFileInfo::exists(source))
            throw std::runtime_error(("Backup file not found at " + source).toStdString());
        // A cheap test that spares copying and hashing a file whose size is already wrong.
        if (QFileInfo(source).size() != metadata.dbSizeBytes)
            throw std::runtime_error("Backup file checksum mismatch - file may be corrupted");
        if (!QDir().mkpath(QFileInfo(local).absolutePath()))
            throw std::runtime_error(("Cannot create the folder of " + local).toStdString());

        // What is checked is what is installed: the copy beside the database.
        const QString staged = local + QStringLiteral(".restoring");
        // QFile::copy does not overwrite, so a file left by an interrupted restore would make the
        // copy fail.
        removeIfPresent(staged);
        struct RemoveStaged {
            QString path;
            ~RemoveStaged() { removeIfPresent(path); }
        } cleanup{staged};
        if (!QFile::copy(source, staged))
            throw std::runtime_error(("Cannot copy the backup beside the database: " + staged).toStdString());
        // The staged copy is hashed rather than the source, which could still change in the shared
        // folder. An unreadable copy gives nullopt and so counts as a mismatch.
        if (fileSha256(staged) != std::optional<QString>(metadata.dbChecksum))
            throw std::runtime_error("Backup file checksum mismatch - file may be corrupted");
        const StagedCheck check = checkRestorable(staged);
        if (!check.ok)
            throw std::runtime_error(("The backup " + check.problem).toStdString());
        // Opening the copy for the check may have left these files. The rename moves the main file
        // only, so they would stay behind under the staged name.
        removeIfPresent(staged + QStringLiteral("-wal"));
        removeIfPresent(staged + QStringLiteral("-shm"));

        if (QFileInfo::exists(local)) {
            // The current database, write-ahead log included, is kept beside it.
            const QString kept = local + QStringLiteral(".backup");
            Connection current;
            current.open(local);
            // A copy kept by an earlier restore is replaced, so one generation is held. If opening
            // or copying throws, the restore ends here with the local file still in place.
            vacuumInto(current, kept);
            // Moves the log's content into the main file. The log is deleted below, so without
            // this step a failing rename would leave the old database without its latest commits.
            current.queryValue(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            current.close();
            iCloudBackupLog().info(QStringLiteral("Created local backup at ") + kept);
        }
        // A log of the old database must not lie beside the new file, because SQLite could take it
        // for the new file's own.
        removeIfPresent(local + QStringLiteral("-wal"));
        removeIfPresent(local + QStringLiteral("-shm"));
        if (!renameOver(staged, local))
            throw std::runtime_error(("Cannot move the checked backup to " + local).toStdString());
        iCloudBackupLog().info(QStringLiteral("Restored the backup of %1 from %2")
                                   .arg(metadata.timestamp.toString(Qt::ISODate), metadata.deviceId));
        return true;
    }
};

ICloudBackupService::ICloudBackupService(Options options) : m_impl(std::make_shared<Impl>(std::move(options))) {}

// Queued work holds a plain pointer to Impl, so it has to finish before the object goes. This
// blocks the destroying thread for as long as a running backup or restore takes.
ICloudBackupService::~ICloudBackupService()
{
    m_impl->worker.waitForDone();
}

QFuture<bool> ICloudBackupService::isICloudAvailable() const
{
    // Answered at once on the calling thread, without waiting behind a running backup.
    return QtFuture::makeReadyFuture(m_impl->available());
}

QFuture<bool> ICloudBackupService::backupDatabaseToiCloud()
{
    Impl *impl = m_impl.get();
    // false covers both a backup that was refused and one that failed; the log holds the reason.
    return m_impl->run<bool>([impl] { return impl->backup(); }, false);
}

QFuture<QList<ICloudBackupMetadata>> ICloudBackupService::listBackups()
{
    Impl *impl = m_impl.get();
    return m_impl->run<QList<ICloudBackupMetadata>>([impl] { return impl->list(); }, {});
}

// nullopt stands for no backup as well as for a listing that failed.
QFuture<std::optional<ICloudBackupMetadata>> ICloudBackupService::getLatestBackupMetadata()
{
    Impl *impl = m_impl.get();
    return m_impl->run<std::optional<ICloudBackupMetadata>>(
        [impl]() -> std::optional<ICloudBackupMetadata> {
            const QList<ICloudBackupMetadata> backups = impl->list();
            return backups.isEmpty() ? std::nullopt : std::optional(backups.first());
        },
        std::nullopt);
}

QFuture<std::optional<ICloudBackupMetadata>> ICloudBackupService::getLocalDatabaseMetadata()
{
    Impl *impl = m_impl.get();
    return m_impl->run<std::optional<ICloudBackupMetadata>>([impl] { return impl->localMetadata(); }, std::nullopt);
}

// Await the result before the first database statement. If the opening begins before the worker
// reaches this call, the gate refuses and nothing is restored.
QFuture<bool> ICloudBackupService::restoreFromiCloudIfNewer()
{
    Impl *impl = m_impl.get();
    return m_impl->run<bool>([impl] { return impl->restoreIfNewer(); }, false);
}

// Blocks until the queue is empty. Work running on the pool must not call it, since it would wait
// for itself.
void ICloudBackupService::waitForDone()
{
    m_impl->worker.waitForDone();
}

} // namespace zavoriz
