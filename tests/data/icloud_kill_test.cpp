#include "data/icloud_backup_service.h"

#include "data/connection.h"
#include "data/database.h"
#include "data/database_opening_gate.h"
#include "platform/icloud_documents.h"
#include "support/database_check.h"
#include "support/kill_trial.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace zavoriz {
namespace {

using killtrial::checkDatabase;

// A backup or a restore killed (SIGKILL) at a random moment, then checked: the local database and
// every listed backup pass the integrity check, nothing stored is lost, and a run resumed after
// the kill gives what a clean run gives. The child is ICloudKillChild with the trial's role.

struct Folders {
    QString appDir;
    QString cloudDir;
    QString backups() const { return cloudDir + QStringLiteral("/Zavoriz/Backups"); }
    QString local() const { return appDir + QStringLiteral("/") + getDatabaseFileName(); }
};

Folders foldersFromEnvironment()
{
    return {qEnvironmentVariable("ZAVORIZ_KILL_APP"), qEnvironmentVariable("ZAVORIZ_KILL_CLOUD")};
}

ICloudBackupService::Options killOptions(const Folders &f, ICloudDocuments &iCloud, DatabaseOpeningGate &gate,
                                         ZavorizDatabase *database, const QString &device, QDateTime time)
{
    ICloudBackupService::Options o;
    o.iCloud = &iCloud;
    o.appDirectory = [dir = f.appDir] { return QtFuture::makeReadyFuture(dir); };
    o.database = database;
    o.gate = &gate;
    o.device = [device] { return DeviceIdentity{device, std::nullopt}; };
    o.now = [time] { return time; };
    return o;
}

qint64 killedProbeRows(const QString &path)
{
    Connection c;
    c.open(path);
    return c.queryValue(QStringLiteral("SELECT count(*) FROM probe")).toInt(-1);
}

void makeKillDatabase(const QString &directory, int rows)
{
    ZavorizDatabase db(directory);
    db.execute(QStringLiteral("CREATE TABLE probe(x TEXT)")).waitForFinished();
    db.transaction<int>([rows](Connection &c) {
          for (int i = 0; i < rows; ++i)
              c.execute(QStringLiteral("INSERT INTO probe VALUES (?)"), {QString(200, QChar(u'a' + i % 26))});
          return rows;
      }).waitForFinished();
}

const QDateTime killBackupTime(QDate(2024, 3, 5), QTime(7, 15, 2));

// The child's part: tells the parent it starts, then repeats its work until killed.
TEST(ICloudKillChild, RunsItsRoleUntilKilled)
{
    const QString role = qEnvironmentVariable("ZAVORIZ_KILL_ROLE");
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as the child of an ICloudKill trial";
    const Folders f = foldersFromEnvironment();
    FolderICloudDocuments iCloud(f.cloudDir);
    DatabaseOpeningGate gate;
    std::printf("started\n");
    std::fflush(stdout);
    if (role == QLatin1String("backup")) {
        ZavorizDatabase db(f.appDir);
        ICloudBackupService service(
            killOptions(f, iCloud, gate, &db, QStringLiteral("device-here"), killBackupTime));
        for (;;)
            service.backupDatabaseToiCloud().result();
    }
    ICloudBackupService service(
        killOptions(f, iCloud, gate, nullptr, QStringLiteral("device-here"), killBackupTime));
    service.restoreFromiCloudIfNewer().result();
    std::printf("done\n");
    std::fflush(stdout);
    for (;;)
        QThread::msleep(1000);
}

class ICloudKill : public ::testing::Test {
protected:
    QTemporaryDir home;
    Folders f{home.filePath(QStringLiteral("app")), home.filePath(QStringLiteral("cloud"))};
    std::mt19937 random{20240305};

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(f.appDir));
        ASSERT_TRUE(QDir().mkpath(f.backups()));
    }

    void runAndKill(const char *role, int windowMs)
    {
        ASSERT_TRUE(
            killtrial::runChildAndKill(QStringLiteral("ICloudKillChild.*"),
                                       {{QStringLiteral("ZAVORIZ_KILL_ROLE"), QString::fromLatin1(role)},
                                        {QStringLiteral("ZAVORIZ_KILL_APP"), f.appDir},
                                        {QStringLiteral("ZAVORIZ_KILL_CLOUD"), f.cloudDir}},
                                       windowMs, random));
    }

    // Every backup the listing offers is whole and matches its description.
    void expectListedBackupsWhole()
    {
        FolderICloudDocuments iCloud(f.cloudDir);
        DatabaseOpeningGate gate;
        ICloudBackupService service(
            killOptions(f, iCloud, gate, nullptr, QStringLiteral("device-here"), killBackupTime));
        for (const ICloudBackupMetadata &m : service.listBackups().result()) {
            const QString file = QDir(f.backups()).filePath(backupFileName(m.timestamp));
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_EQ(fileSha256(file).value_or(QString()), m.dbChecksum) << file.toStdString();
            EXPECT_EQ(checkDatabase(file), "ok") << file.toStdString();
        }
    }
};

TEST_F(ICloudKill, ABackupKilledAtAnyMomentLeavesTheDatabaseAndEveryListedBackupWhole)
{
    makeKillDatabase(f.appDir, 20000);
    for (int trial = 0; trial < killtrial::killTrialCount(); ++trial) {
        SCOPED_TRACE(trial);
        runAndKill("backup", 300);
        EXPECT_EQ(checkDatabase(f.local()), "ok");
        EXPECT_EQ(killedProbeRows(f.local()), 20000);
        expectListedBackupsWhole();
    }
    // A kill during a copy leaves its hidden partial file; none of them is listed as a backup.
    const qsizetype left =
        QDir(f.backups()).entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden).size();
    // A backup after the kills, a minute later (another file name), is what a clean one is, and
    // removes the partial files of the killed ones.
    ZavorizDatabase db(f.appDir);
    FolderICloudDocuments iCloud(f.cloudDir);
    DatabaseOpeningGate gate;
    const QDateTime later = killBackupTime.addSecs(60);
    ICloudBackupService service(killOptions(f, iCloud, gate, &db, QStringLiteral("device-here"), later));
    ASSERT_TRUE(service.backupDatabaseToiCloud().result());
    const QString file = QDir(f.backups()).filePath(backupFileName(later));
    EXPECT_EQ(killedProbeRows(file), 20000);
    expectListedBackupsWhole();
    // Nor is anything SQLite kept beside a copy left (its rollback journal).
    EXPECT_EQ(QDir(f.backups()).entryList({QStringLiteral("*.partial*")}, QDir::Files | QDir::Hidden),
              QStringList());
    std::printf("backup killed %d times; %lld partial files left, removed by the next backup\n",
                killtrial::killTrialCount(), static_cast<long long>(left));
}

TEST_F(ICloudKill, ARestoreKilledAtAnyMomentLosesNothingAndResumesToTheBackup)
{
    int before = 0, between = 0, after = 0; // where the kills found the restore
    for (int trial = 0; trial < killtrial::killTrialCount(); ++trial) {
        SCOPED_TRACE(trial);
        // A local database of 2 rows, a day older than a backup of 20000 rows from another device.
        QDir(f.appDir).removeRecursively();
        QDir(f.backups()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(f.appDir));
        ASSERT_TRUE(QDir().mkpath(f.backups()));
        {
            QTemporaryDir other;
            makeKillDatabase(other.path(), 20000);
            const QString file = QDir(f.backups()).filePath(backupFileName(killBackupTime));
            ASSERT_TRUE(QFile::copy(QDir(other.path()).filePath(getDatabaseFileName()), file));
            ICloudBackupMetadata m{QStringLiteral("device-there"),
                                   killBackupTime,
                                   *fileSha256(file),
                                   QFileInfo(file).size(),
                                   20,
                                   std::nullopt};
            QFile sidecar(QDir(f.backups()).filePath(backupMetadataFileName(QFileInfo(file).fileName())));
            ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
            sidecar.write(m.toJsonString());
        }
        makeKillDatabase(f.appDir, 2);
        {
            QFile local(f.local());
            ASSERT_TRUE(local.open(QIODevice::ReadWrite));
            ASSERT_TRUE(local.setFileTime(killBackupTime.addDays(-1), QFileDevice::FileModificationTime));
        }
        runAndKill("restore", 200);
        // The local data is whole: the old database, the restored one, or the old one kept aside.
        if (QFileInfo::exists(f.local())) {
            EXPECT_EQ(checkDatabase(f.local()), "ok");
            const qint64 rows = killedProbeRows(f.local());
            EXPECT_TRUE(rows == 2 || rows == 20000) << rows;
            ++(rows == 2 ? before : after);
        } else {
            ++between;
            ASSERT_TRUE(QFileInfo::exists(f.local() + QStringLiteral(".backup")));
            EXPECT_EQ(killedProbeRows(f.local() + QStringLiteral(".backup")), 2);
        }
        // Resumed, the restore ends where a clean one does.
        FolderICloudDocuments iCloud(f.cloudDir);
        DatabaseOpeningGate gate;
        ICloudBackupService service(
            killOptions(f, iCloud, gate, nullptr, QStringLiteral("device-here"), killBackupTime));
        service.restoreFromiCloudIfNewer().result();
        EXPECT_EQ(checkDatabase(f.local()), "ok");
        EXPECT_EQ(killedProbeRows(f.local()), 20000);
    }
    std::printf("restore killed %d times: before the swap %d, between %d, after %d\n",
                killtrial::killTrialCount(), before, between, after);
}

} // namespace
} // namespace zavoriz
