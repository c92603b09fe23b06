// Backup of a 256 MB database to the iCloud folder: SQLite's copy from the open database, the
// checksum of the copy and the sidecar. The figure is database megabytes per second.
#include "data/connection.h"
#include "data/database.h"
#include "data/icloud_backup_service.h"
#include "platform/icloud_documents.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// 256 MiB in blobs of 64 KiB makes 4,096 rows.
constexpr qint64 databaseBytes = 256LL * 1024 * 1024;
constexpr int blobBytes = 64 * 1024;

// The database, filled once with random blobs.
struct BenchDatabase {
    // Member order matters: both paths are derived from home, and the database, declared last, is
    // closed before the folder is deleted.
    QTemporaryDir home;
    QString appDir = home.filePath(QStringLiteral("app"));
    QString cloudDir = home.filePath(QStringLiteral("cloud"));
    std::unique_ptr<ZavorizDatabase> database;

    BenchDatabase()
    {
        // Both folders are made before the database is opened in one of them.
        QDir().mkpath(appDir);
        QDir().mkpath(cloudDir);
        database = std::make_unique<ZavorizDatabase>(appDir);
        database->execute(QStringLiteral("CREATE TABLE bench_blobs(id INTEGER PRIMARY KEY, data BLOB)")).waitForFinished();
        // The recursive query counts from 1 to 4,096 and inserts one blob for each number, all in
        // a single statement.
        database
            ->execute(QStringLiteral("INSERT INTO bench_blobs(data) SELECT randomblob(%1) FROM "
                                     "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                     "SELECT i FROM n)")
                          .arg(blobBytes)
                          .arg(databaseBytes / blobBytes))
            .waitForFinished();
    }
};

void BM_BackupDatabaseToiCloud(benchmark::State &state)
{
    // Static, so the database is filled once even if the library calls this function again, and it
    // outlives each service that holds a pointer to it.
    static BenchDatabase bench;
    FolderICloudDocuments iCloud(bench.cloudDir);
    ICloudBackupService::Options options;
    options.iCloud = &iCloud;
    options.appDirectory = [dir = bench.appDir] { return QtFuture::makeReadyFuture(dir); };
    options.database = bench.database.get();
    options.device = [] { return DeviceIdentity{QStringLiteral("bench-device"), QStringLiteral("Bench")}; };
    ICloudBackupService service(options);
    const QString backups = QDir(bench.cloudDir).filePath(QStringLiteral("Zavoriz/Backups"));
    const qint64 size = QFileInfo(QDir(bench.appDir).filePath(getDatabaseFileName())).size();
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!service.backupDatabaseToiCloud().result()) {
            state.SkipWithError("the backup failed");
            break;
        }
        bytes += size;
        // Removing the backup is left out of the time. It lets each iteration start with no
        // earlier backup and keeps copies from piling up on disk.
        state.PauseTiming();
        QDir(backups).removeRecursively();
        state.ResumeTiming();
    }
    // Megabytes here are 10^6 bytes, so the 256 MiB of blobs alone count as about 268 MB.
    state.counters["database_MB"] = double(size) / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}
// Fixed at three iterations, since each one copies the whole database.
BENCHMARK(BM_BackupDatabaseToiCloud)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
