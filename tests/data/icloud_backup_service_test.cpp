/*
 * Runs backup, listing and restore of the database against real files, with a plain folder in
 * place of iCloud and a fixed clock. A backup writes a copy named after its time and a JSON
 * sidecar with its checksum; a restore reads the sidecars, weighs the newest backup against the
 * local file and replaces that file only if the backup is newer, different, intact and from
 * another device, or if there is no local file. Both also clear away partial copies left by killed
 * backups. DatabaseOpeningGate orders restore and opening: a restore must hold it before the
 * database passes, and none can start afterwards.
 */
#include "data/icloud_backup_service.h"

#include "data/connection.h"
#include "data/database.h"
#include "data/database_opening_gate.h"
#include "platform/icloud_documents.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// A file that cannot be opened reads as empty, so comparing with the bytes of an existing database
// also fails when the file has gone.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper, not the calling test. The file is closed on return, so its
// size and content are complete for whoever reads it next.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Opened without truncation to keep the content. Call it after the last write, as a later write
// would set the time to the present again.
void setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Gives -1 when the query has no integer to return, which differs from an empty table's 0.
qint64 probeRows(const QString &path)
{
    Connection c;
    c.open(path);
    return c.queryValue(QStringLiteral("SELECT count(*) FROM probe")).toInt(-1);
}

// A database made through the real migrations, with `rows` rows in a table "probe", closed.
void makeDatabase(const QString &directory, int rows)
{
    ZavorizDatabase db(directory);
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    db.transaction<int>([rows](Connection &c) {
          // Each row holds 100 characters, so the row count also sets the file's size: 2000 rows
          // are at least 200,000 bytes of text.
          for (int i = 0; i < rows; ++i)
              c.execute(QStringLiteral("INSERT INTO probe VALUES (?)"), {QString(100, QChar(u'a' + i % 26))});
          return rows;
      }).waitForFinished();
}

// The service's "now" in these tests. It gives the file name
// zavoriz_backup_2024-03-05_071502.sqlite, and ages and local file times are counted from it.
const QDateTime backupTime(QDate(2024, 3, 5), QTime(7, 15, 2));

// Lays out an app folder and a cloud folder under one temporary directory. The members are built
// in order, so home comes first and the paths follow from it.
class ICloudBackup : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString appDir = home.filePath(QStringLiteral("app"));
    QString cloudDir = home.filePath(QStringLiteral("cloud"));
    QString backups = home.filePath(QStringLiteral("cloud/Zavoriz/Backups"));
    // Has to be the name that getDatabaseFileName() gives, because makeDatabase creates the file
    // under that name and the tests look for it here.
    QString local = home.filePath(QStringLiteral("app/dev-zavoriz.sqlite"));
    FolderICloudDocuments iCloud{cloudDir};
    DatabaseOpeningGate gate;
    DeviceIdentity thisDevice{QStringLiteral("device-here"), std::nullopt};

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(appDir));
        ASSERT_TRUE(QDir().mkpath(backups));
    }

    // The options point at members of the fixture, so a service made from them must not outlive
    // the test. Restoring and listing need no database; a backup is given the open one.
    ICloudBackupService::Options options(ZavorizDatabase *database = nullptr)
    {
        ICloudBackupService::Options o;
        o.iCloud = &iCloud;
        o.appDirectory = [dir = appDir] { return QtFuture::makeReadyFuture(dir); };
        o.database = database;
        o.gate = &gate;
        o.device = [this] { return thisDevice; };
        o.now = [] { return backupTime; };
        return o;
    }

    // A backup of `rows` probe rows made on `device` at `time`, with a true sidecar.
    ICloudBackupMetadata placeBackup(const QString &device, const QDateTime &time, int rows = 3)
    {
        QTemporaryDir other;
        makeDatabase(other.path(), rows);
        const QString file = QDir(backups).filePath(backupFileName(time));
        // QFile::copy does not overwrite, so an earlier backup of the same second has to go first.
        QFile::remove(file);
        // Copying the main file alone is enough, because makeDatabase has closed the database, and
        // SQLite moves the write-ahead log into the main file when the last connection closes.
        EXPECT_TRUE(QFile::copy(QDir(other.path()).filePath(getDatabaseFileName()), file));
        return writeSidecarFor(file, device, time);
    }

    // Measures the file as it is now. Called again after a file was changed, it gives a sidecar
    // whose checksum and size agree with the changed content. The file must exist, since the
    // checksum is dereferenced.
    ICloudBackupMetadata writeSidecarFor(const QString &file, const QString &device, const QDateTime &time)
    {
        ICloudBackupMetadata m{device, time, *fileSha256(file), QFileInfo(file).size(), 20, std::nullopt};
        writeBytes(QDir(backups).filePath(backupMetadataFileName(QFileInfo(file).fileName())), m.toJsonString());
        return m;
    }

    // Uses a new service for each call, as at a start of the app, and shares the gate with the
    // test.
    bool restore()
    {
        ICloudBackupService service(options());
        return service.restoreFromiCloudIfNewer().result();
    }
};

TEST_F(ICloudBackup, BackupHoldsRowsStillInTheWriteAheadLogAndDescribesTheCopy)
{
    ZavorizDatabase db(appDir);
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    db.execute(QStringLiteral("INSERT INTO probe VALUES ('wal only')")).waitForFinished();
    // Makes sure of the situation under test: the log is not empty while the database is still
    // open, so a plain copy of the main file could miss the row.
    ASSERT_GT(QFileInfo(local + "-wal").size(), 0);

    ICloudBackupService service(options(&db));
    ASSERT_TRUE(service.backupDatabaseToiCloud().result());

    const QString copy = QDir(backups).filePath(QStringLiteral("zavoriz_backup_2024-03-05_071502.sqlite"));
    const QString sidecar = QDir(backups).filePath(QStringLiteral("zavoriz_backup_2024-03-05_071502.meta.json"));
    EXPECT_EQ(probeRows(copy), 1);
    // sha256sum of the copy.
    QProcess sha;
    // Computed by an outside tool, so the service's own hashing is not checked against itself.
    sha.start(QStringLiteral("sha256sum"), {copy});
    ASSERT_TRUE(sha.waitForFinished());
    // The tool prints the checksum, spaces and the path; the part before the first space is the
    // checksum.
    const QString checksum = QString::fromLatin1(sha.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    // There is no deviceName key because this device's identity has no name.
    EXPECT_EQ(readBytes(sidecar),
              QByteArray(R"({"deviceId":"device-here","timestamp":"2024-03-05T07:15:02.000","dbChecksum":")") +
                  checksum.toLatin1() + R"(","dbSizeBytes":)" + QByteArray::number(QFileInfo(copy).size()) +
                  R"(,"schemaVersion":20})");
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary file left

    const QList<ICloudBackupMetadata> listed = service.listBackups().result();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().dbChecksum, checksum);
}

// The hidden copies that killed backups leave in the backup folder: what the next backup or
// start-up (the restore check) removes, and what it leaves to a backup still writing it.
struct PartialCopyCase {
    const char *name;
    const char *owner; // "<device>-<pid>" with "PID" for the process id; empty: the earlier form
    bool endedProcess; // PID is a process that has ended, else this test's own
    int ageMinutes;    // before the service's now
    bool removed;
    bool journalOnly = false; // the copy is gone, its rollback journal is left
};

// Places a partial copy and its journal, or the journal alone, with the owner and age of the case.
// The same cases then run through a backup and through a start-up.
class AbandonedPartialCopy : public ICloudBackup, public ::testing::WithParamInterface<PartialCopyCase> {
protected:
    QString placePartial(const PartialCopyCase &c)
    {
        QString owner = QString::fromLatin1(c.owner);
        if (!owner.isEmpty()) {
            qint64 pid = QCoreApplication::applicationPid();
            if (c.endedProcess) {
                QProcess ended;
                ended.start(QStringLiteral("true"), QStringList());
                EXPECT_TRUE(ended.waitForStarted());
                // Read while the process counts as running, because QProcess gives 0 once it has
                // ended. After the wait below, the number belongs to a process that is gone.
                pid = ended.processId();
                EXPECT_TRUE(ended.waitForFinished());
            }
            owner.replace(QStringLiteral("PID"), QString::number(pid));
            // Gives ".zavoriz_backup_2024-03-04_101010.sqlite.device-here-1234.partial" for
            // process 1234. Without an owner, ".partial" follows ".sqlite" directly.
            owner = QLatin1Char('.') + owner;
        }
        const QString path = QDir(backups).filePath(
            QStringLiteral(".zavoriz_backup_2024-03-04_101010.sqlite") + owner + QStringLiteral(".partial"));
        // SQLite's rollback journal of the copy, left beside it by the kill.
        for (const QString &file : placedFiles(path, c)) {
            writeBytes(file, QByteArray(file.endsWith(QStringLiteral("-journal")) ? 1024 : 4096, 'p'));
            // Set after the write, which would otherwise leave the present time. 61 minutes before
            // the service's now is 06:14:02.
            setModified(file, backupTime.addSecs(-60 * c.ageMinutes));
        }
        return path;
    }
    // The one place that says which files a case has, so placing, checking and counting agree.
    static QStringList placedFiles(const QString &path, const PartialCopyCase &c)
    {
        const QString journal = path + QStringLiteral("-journal");
        return c.journalOnly ? QStringList{journal} : QStringList{path, journal};
    }
    void expectPlacedFiles(const QString &path, const PartialCopyCase &c)
    {
        for (const QString &file : placedFiles(path, c))
            EXPECT_EQ(QFileInfo::exists(file), !c.removed) << file.toStdString();
    }
};

// The folder must end with the new copy and its sidecar plus what was kept: 2 files after a
// removal, 4 when a copy and its journal stay, 3 when a lone journal stays. Hidden files are
// counted because the partial names begin with a dot.
TEST_P(AbandonedPartialCopy, TheNextBackupRemovesItUnlessItMayStillBeWritten)
{
    const PartialCopyCase &c = GetParam();
    const QString partial = placePartial(c);
    ZavorizDatabase db(appDir);
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    ICloudBackupService service(options(&db));
    ASSERT_TRUE(service.backupDatabaseToiCloud().result());
    expectPlacedFiles(partial, c);
    // The backup's own copy is gone too: the copy, its sidecar and what was kept.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(),
              2 + (c.removed ? 0 : placedFiles(partial, c).size()));
}

// The clean-up does not depend on a restore taking place: the answer is false and the files are
// still dealt with.
TEST_P(AbandonedPartialCopy, StartUpRemovesItUnlessItMayStillBeWritten)
{
    const PartialCopyCase &c = GetParam();
    const QString partial = placePartial(c);
    EXPECT_FALSE(restore()); // there is no backup to restore
    expectPlacedFiles(partial, c);
}

// For this device the process decides and age does not count: an ended one's copy goes at 0
// minutes, a running one's stays at 600. A process id of another device says nothing here, so age
// decides: 5 minutes stays, 61 goes, whether or not that number runs on this machine. Names
// without an owner go by age too.
INSTANTIATE_TEST_SUITE_P(
    Owners, AbandonedPartialCopy,
    ::testing::Values(
        PartialCopyCase{"thisDeviceEndedProcess", "device-here-PID", true, 0, true},
        PartialCopyCase{"thisDeviceRunningProcess", "device-here-PID", false, 600, false},
        PartialCopyCase{"otherDeviceJustWritten", "device-there-PID", true, 5, false},
        PartialCopyCase{"otherDeviceUnchangedForAnHour", "device-there-PID", false, 61, true},
        PartialCopyCase{"earlierFormJustWritten", "", false, 5, false},
        PartialCopyCase{"earlierFormUnchangedForAnHour", "", false, 61, true},
        PartialCopyCase{"journalOfThisDeviceEndedProcess", "device-here-PID", true, 0, true, true},
        PartialCopyCase{"journalOfThisDeviceRunningProcess", "device-here-PID", false, 600, false, true},
        PartialCopyCase{"journalOfOtherDeviceJustWritten", "device-there-PID", true, 5, false, true},
        PartialCopyCase{"journalOfEarlierFormUnchangedForAnHour", "", false, 61, true, true}),
    [](const ::testing::TestParamInfo<PartialCopyCase> &info) { return info.param.name; });

TEST_F(ICloudBackup, BackupWithoutICloudOrWithoutDatabaseWritesNothing)
{
    {
        // Nothing has been run on this database yet, so its file does not exist.
        ZavorizDatabase db(appDir);
        ICloudBackupService service(options(&db));
        const testing::LogCapture log;
        EXPECT_FALSE(service.backupDatabaseToiCloud().result());   // no local database file yet
        EXPECT_TRUE(log.contains("Local database file not found at " + local)) << qPrintable(log.messages().join('\n'));
    }
    EXPECT_TRUE(QDir(backups).isEmpty());
    ICloudBackupService::Options noCloud = options();
    FolderICloudDocuments absent(home.filePath(QStringLiteral("nowhere")));
    noCloud.iCloud = &absent;
    EXPECT_FALSE(ICloudBackupService(noCloud).backupDatabaseToiCloud().result());
}

// The app's folder is asked for on the worker; an answer that never comes (cancelled, as at the
// app's exit) fails the backup with an error instead of reading a result that is not there.
TEST_F(ICloudBackup, BackupWhoseAppDirectoryAnswerIsCancelledFailsWithAnError)
{
    ZavorizDatabase db(appDir);
    // Creates the local file, so the backup fails for the missing folder answer and not for a
    // missing database.
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    ICloudBackupService::Options o = options(&db);
    // Gives a future that is finished and cancelled and holds no result.
    o.appDirectory = [] {
        QPromise<QString> promise;
        promise.start();
        promise.future().cancel();
        promise.finish();
        return promise.future();
    };
    ICloudBackupService service(o);
    const testing::LogCapture log;
    EXPECT_FALSE(service.backupDatabaseToiCloud().result());
    EXPECT_TRUE(log.contains("the application directory is unknown")) << qPrintable(log.messages().join('\n'));
    EXPECT_TRUE(QDir(backups).isEmpty());
}

TEST_F(ICloudBackup, ListingSkipsUnreadableSidecarsAndPutsTheNewestFirst)
{
    placeBackup(QStringLiteral("a"), backupTime.addDays(-2));
    placeBackup(QStringLiteral("b"), backupTime.addDays(-1));
    // Carries the newest time in its name, yet its JSON breaks off after the first key. It must
    // not hide the two readable backups or count as the latest.
    const QString broken = QDir(backups).filePath(QStringLiteral("zavoriz_backup_2024-03-05_071502.meta.json"));
    writeBytes(broken, "{\"deviceId\":");
    ICloudBackupService service(options());
    const testing::LogCapture log;
    const QList<ICloudBackupMetadata> listed = service.listBackups().result();
    EXPECT_TRUE(log.contains("Failed to parse metadata file: " + broken));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].deviceId, "b");
    EXPECT_EQ(service.getLatestBackupMetadata().result()->deviceId, "b");
}

// With a local file, a backup of this same device is not restored, as the same_device case below
// shows. Without one there is nothing to lose, and so also no old file to keep as ".backup".
TEST_F(ICloudBackup, WithoutLocalDatabaseTheNewestBackupIsRestoredEvenFromThisDevice)
{
    placeBackup(QStringLiteral("device-here"), backupTime, 7);
    EXPECT_TRUE(restore());
    EXPECT_EQ(probeRows(local), 7);
    EXPECT_FALSE(QFileInfo::exists(local + ".backup"));
}

// The local database of 2 rows against a newest backup of 5 rows.
struct DecisionCase {
    const char *name;
    const char *backupDevice;
    // Subtracted from the backup's time: 1 dates the local file to 4 March, -1 to 6 March.
    int localAgeDaysBeforeBackup;   // negative: the local file is newer
    bool sameContent;
    bool restored;
};

class RestoreDecision : public ICloudBackup, public ::testing::WithParamInterface<DecisionCase> {};

// When a restore is refused, the local file must keep its bytes, not just its rows.
TEST_P(RestoreDecision, RestoresOnlyANewerDifferentBackupOfAnotherDevice)
{
    const DecisionCase &c = GetParam();
    const ICloudBackupMetadata backup = placeBackup(QString::fromUtf8(c.backupDevice), backupTime, 5);
    if (c.sameContent)
        ASSERT_TRUE(QFile::copy(QDir(backups).filePath(backupFileName(backupTime)), local));
    else
        makeDatabase(appDir, 2);
    // Both ways of making the local file leave the present time on it, so the date is set last.
    setModified(local, backupTime.addDays(-c.localAgeDaysBeforeBackup));
    const QByteArray before = readBytes(local);

    EXPECT_EQ(restore(), c.restored);
    if (c.restored) {
        EXPECT_EQ(probeRows(local), 5);
        EXPECT_EQ(probeRows(local + ".backup"), 2);   // the old database is kept beside it
        EXPECT_FALSE(QFileInfo::exists(local + ".restoring"));
    } else {
        EXPECT_EQ(readBytes(local), before);
    }
    // The checksum taken when the backup was placed still fits, so the restore has not altered the
    // copy in the cloud.
    EXPECT_EQ(backup.dbChecksum, *fileSha256(QDir(backups).filePath(backupFileName(backupTime))));
}

// The first case meets the conditions for a restore. Each of the others changes one of them, so a
// refusal can be traced to that condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreDecision,
    ::testing::Values(DecisionCase{"newer_other_device_different", "device-there", 1, false, true},
                    DecisionCase{"same_device", "device-here", 1, false, false},
                    DecisionCase{"same_checksum", "device-there", 1, true, false},
                    DecisionCase{"local_file_newer", "device-there", -1, false, false}),
    [](const ::testing::TestParamInfo<DecisionCase> &info) { return info.param.name; });

// Backups that must never replace the local database, whatever their sidecar says.
struct BadBackupCase {
    const char *name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything and get the
    // backup's path as their argument.
    void (*spoil)(const QString &file);
    // When true, the checksum and size agree with the spoiled file, so the refusal has to come
    // from looking at the database itself.
    bool sidecarMatches;   // the sidecar describes the spoiled file
    const char *logged = nullptr;   // the start of the logged reason, with the backup's path after it
};

class BadBackup : public ICloudBackup, public ::testing::WithParamInterface<BadBackupCase> {};

TEST_P(BadBackup, IsRefusedAndTheLocalDatabaseStaysByteIdentical)
{
    const BadBackupCase &c = GetParam();
    placeBackup(QStringLiteral("device-there"), backupTime, 2000);
    const QString file = QDir(backups).filePath(backupFileName(backupTime));
    c.spoil(file);
    if (c.sidecarMatches)
        writeSidecarFor(file, QStringLiteral("device-there"), backupTime);
    makeDatabase(appDir, 2);
    // The local file is older and the backup is another device's, so an intact backup would be
    // restored here. The damage is what stops it.
    setModified(local, backupTime.addDays(-1));
    const QByteArray before = readBytes(local);

    const testing::LogCapture log;
    EXPECT_FALSE(restore());
    if (c.logged)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged) + file)) << qPrintable(log.messages().join('\n'));
    EXPECT_EQ(readBytes(local), before);
    // A refusal leaves neither an old database set aside nor a half-finished restore beside the
    // local file.
    EXPECT_FALSE(QFileInfo::exists(local + ".backup"));
    EXPECT_FALSE(QFileInfo::exists(local + ".restoring"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBackup,
    ::testing::Values(
        BadBackupCase{"garbage", [](const QString &f) { writeBytes(f, QByteArray(8192, 'x')); }, true},
        BadBackupCase{"truncated", [](const QString &f) { writeBytes(f, readBytes(f).left(int(QFileInfo(f).size() / 2))); },
                      true},
        BadBackupCase{"version_23",
                      [](const QString &f) {
                          // Closed at the end of the lambda, before the sidecar is written from
                          // the file.
                          Connection c;
                          c.open(f);
                          c.execute(QStringLiteral("PRAGMA user_version = 23"));
                      },
                      true},
        BadBackupCase{"checksum_mismatch",
                      [](const QString &f) {
                          QByteArray bytes = readBytes(f);
                          // XOR with a non-zero value always changes the byte and keeps the file's
                          // length, so the size in the sidecar still fits and the checksum does
                          // not.
                          bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x55);
                          writeBytes(f, bytes);
                      },
                      false},
        BadBackupCase{"missing", [](const QString &f) { QFile::remove(f); }, false, "Backup file not found at "}),
    [](const ::testing::TestParamInfo<BadBackupCase> &info) { return info.param.name; });

// The local file is older and the backup comes from another device, so the gate is what refuses
// here. The table still has its 0 rows, not the backup's 5.
TEST_F(ICloudBackup, NoRestoreOnceTheDatabaseHasOpened)
{
    placeBackup(QStringLiteral("device-there"), backupTime, 5);
    ZavorizDatabase db(ZavorizDatabase::DirectoryProvider([this] {
        // Called when the database asks for its folder, which is before it opens the file. From
        // then on the gate no longer lets a restore hold it.
        gate.pass();
        return QtFuture::makeReadyFuture(appDir);
    }));
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    setModified(local, backupTime.addDays(-1));
    EXPECT_FALSE(restore());
    EXPECT_EQ(db.select(QStringLiteral("SELECT count(*) AS n FROM probe")).result().front().value("n").toInt(), 0);
}

TEST_F(ICloudBackup, TheOpeningWaitsForARunningRestore)
{
    placeBackup(QStringLiteral("device-there"), backupTime, 5);
    ASSERT_TRUE(gate.hold());   // as a restore does
    ZavorizDatabase db(ZavorizDatabase::DirectoryProvider([this] {
        gate.pass();
        return QtFuture::makeReadyFuture(appDir);
    }));
    // Needs the database open, and the opening waits in pass() while the gate is held. The query
    // therefore cannot have finished, and no local file exists that a restore could collide with.
    QFuture<SqlRows> rows = db.select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master"));
    EXPECT_FALSE(rows.isFinished());
    EXPECT_FALSE(QFileInfo::exists(local));
    gate.release();
    rows.waitForFinished();
    // The opening has passed the gate by now, so a restore can no longer take hold of it.
    EXPECT_FALSE(gate.hold());
}

} // namespace
} // namespace zavoriz
