// Export-archive imports on a generated three-year Garmin Connect export: 500 one-hour runs,
// 1,095 monitoring days (a heart rate every minute), the daily summaries and the nights as JSON.
// Targets: the whole import under 30 s; unpacking at 150 MB/s or more. And on a generated
// three-year Polar Flow export (minute heart rate, 1,095 nights): under 30 s and 1 GB.
// The ten-year Garmin export (2,183 runs, 3,650 days) runs beside its anchor, raw inserts of the
// rows it stored (BM_GarminTenYearRawInserts): compare time and peakMiB of the two (each phase's
// own peak resident size, the pages of the program itself excepted: see makeProgramResident).
// Beside them BM_GarminTenYearUnpack measures what the export's unpacking alone costs (its
// temporary folders made, filled and removed, nothing parsed or stored), so that the import can
// be set against the anchor plus the unpacking.

#include "data/connection.h"
#include "data/database.h"
#include "data/migration.h"
#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"
#include "packages/fit_codec/wellness_files.h"
#include "training/fit_import/fit_activity_writer.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QTime>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zavoriz {
namespace {

const QDate kArchiveBenchFirstDay(2021, 1, 1);
constexpr int kArchiveBenchDays = 1095;
constexpr int kArchiveBenchActivities = 500;

class BenchZipWriter {
public:
    explicit BenchZipWriter(const QString &path)
    {
        int error = 0;
        m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    void add(const QString &name, const QByteArray &content)
    {
        void *copy = std::malloc(size_t(std::max<qsizetype>(content.size(), 1)));
        std::memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t *source = zip_source_buffer(m_archive, copy, zip_uint64_t(content.size()), 1);
        zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    void close() { zip_close(m_archive); }

private:
    zip_t *m_archive = nullptr;
};

QByteArray benchBytes(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray readBenchFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Writes an export of `days` monitoring days and `activities` one-hour runs spread over them.
QString writeBenchExport(const QString &folder, int days, int activities)
{
    {
        const QString uploaded = folder + QStringLiteral("/uploaded.zip");
        {
            BenchZipWriter inner(uploaded);
            // Runs at 07:00 UTC, spread evenly over the days; each its own activity (its own start).
            const int64_t firstMorning =
                QDateTime(kArchiveBenchFirstDay, QTime(7, 0), Qt::UTC).toMSecsSinceEpoch();
            for (int i = 0; i < activities; ++i) {
                const int64_t start = firstMorning + int64_t(i) * days / activities * 86'400'000;
                fitwrite::FileIdParams file;
                file.timeCreated = start;
                inner.add(QStringLiteral("user_%1.fit").arg(100000 + i),
                          benchBytes(fitwrite::runActivity(3600, 900, true, false, file, start)));
            }
            for (int d = 0; d < days; ++d) {
                const QDate day = kArchiveBenchFirstDay.addDays(d);
                const int64_t midnight = wellness::localMs(day.year(), day.month(), day.day(), 0, 0);
                std::vector<fit::DataMessage> messages;
                messages.reserve(1440);
                for (int m = 0; m < 1440; ++m)
                    messages.push_back(
                        wellness::monitoring(midnight + int64_t(m) * 60000,
                                             {{5, 6}, {3, double(m * 7)}, {27, double(55 + m % 40)}}));
                inner.add(QStringLiteral("%1_monitoring.fit").arg(d), benchBytes(wellness::encode(messages)));
            }
            inner.close();
        }
        QByteArray uds = "[";
        QByteArray sleep = "[";
        for (int d = 0; d < days; ++d) {
            const QString date = kArchiveBenchFirstDay.addDays(d).toString(Qt::ISODate);
            const QString before = kArchiveBenchFirstDay.addDays(d - 1).toString(Qt::ISODate);
            if (d > 0) {
                uds += ',';
                sleep += ',';
            }
            uds +=
                QStringLiteral(R"({"calendarDate":"%1","totalSteps":%2,"minHeartRate":48,"maxHeartRate":160,
                "wellnessStartTimeLocal":"%1T00:00:00.0","allDayStress":{"aggregatorList":[{"type":"TOTAL","averageStressLevel":30}]}})")
                    .arg(date)
                    .arg(5000 + d)
                    .toUtf8();
            sleep += QStringLiteral(R"({"calendarDate":"%1","sleepStartTimestampGMT":"%2T22:30:00.0",
                "sleepEndTimestampGMT":"%1T06:30:00.0","deepSleepSeconds":5400,"lightSleepSeconds":14400,
                "remSleepSeconds":7200,"awakeSleepSeconds":1800,"sleepScores":{"overallScore":77,"deepScore":80}})")
                         .arg(date, before)
                         .toUtf8();
        }
        uds += ']';
        sleep += ']';
        const QString last = kArchiveBenchFirstDay.addDays(days - 1).toString(Qt::ISODate);
        const QString outer = folder + QStringLiteral("/export.zip");
        BenchZipWriter archive(outer);
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
                    readBenchFile(uploaded));
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2021-01-01_%1.json").arg(last),
                    uds);
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/2021-01-01_%1_1_sleepData.json").arg(last),
                    sleep);
        archive.close();
        return outer;
    }
}

// The three-year export, written once per process.
const QString &benchExport()
{
    static QTemporaryDir directory; // removed when the process ends
    static const QString path =
        writeBenchExport(directory.path(), kArchiveBenchDays, kArchiveBenchActivities);
    return path;
}

// A ten-year export: 3,650 monitoring days and 2,183 one-hour runs (one every 1.7 days).
constexpr int kTenYearDays = 3650;
constexpr int kTenYearActivities = 2183;

// With ZAVORIZ_BENCH_EXPORTS naming a folder, the export is kept there and used again by later
// runs (writing it takes longer than the import; profiles then see the import alone).
const QString &tenYearExport()
{
    static const QString path = [] {
        const QString kept = qEnvironmentVariable("ZAVORIZ_BENCH_EXPORTS");
        if (kept.isEmpty()) {
            static QTemporaryDir directory;
            return writeBenchExport(directory.path(), kTenYearDays, kTenYearActivities);
        }
        const QString folder = kept + QStringLiteral("/ten_year");
        const QString zip = folder + QStringLiteral("/export.zip");
        if (!QFileInfo::exists(zip)) {
            QDir().mkpath(folder);
            const QString written = writeBenchExport(folder, kTenYearDays, kTenYearActivities);
            QFile::remove(folder + QStringLiteral("/uploaded.zip"));
            return written;
        }
        return zip;
    }();
    return path;
}

// Where the ten-year import left the rows it stored, for the anchor that runs after it: one
// for the database on the disk, one for the database in memory (tmpfs).
struct StoredRows {
    QString file;
    // Removed by the anchor, or when the process ends (a run of the import alone, a filter).
    std::unique_ptr<QTemporaryDir> directory;
};

StoredRows &tenYearStored(bool inMemory)
{
    static StoredRows stored[2];
    return stored[inMemory ? 1 : 0];
}

// Where the databases of a run go: the temporary folder (on the disk), or /dev/shm when the
// bench's argument is 1, so the time is not mostly the commits' waits on a shared disk.
std::unique_ptr<QTemporaryDir> databaseFolder(bool inMemory)
{
    if (inMemory && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zavoriz-bench-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

// CPU seconds of the whole process (every thread: the database's own threads do the writing).
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Makes the pages of the program itself resident: the code and read-only data of this binary
// and of its libraries, as mapped from their files. A phase's peak then counts what the phase
// holds for its work, and no page of the program. Without this the two sides were measured
// unevenly: the import, which runs first, counted the first run of its unzipping, parsing and
// saving code (about a megabyte read in from the program's files), while its anchor runs after
// it, on database code the import has run already, and counted none of its own. Everything a
// phase makes (its heap, its threads' stacks, the database's pages and caches) still counts.
// With ZAVORIZ_BENCH_COUNT_CODE set, nothing is made resident: each phase then counts the pages
// of the program it runs first too (the figures before this was done).
void makeProgramResident()
{
    if (!qEnvironmentVariableIsEmpty("ZAVORIZ_BENCH_COUNT_CODE"))
        return;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    const QByteArray program =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // "begin-end perms offset device inode path"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QByteArray &perms = fields[1];
        const QByteArray path = fields.mid(5).join(' ');
        // Private read-only mappings of the program's files: never a mapped database (shared).
        if (perms.size() < 4 || perms[0] != 'r' || perms[1] == 'w' || perms[3] != 'p')
            continue;
        if (path != program && !path.contains(".so"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const auto begin = uintptr_t(range.value(0).toULongLong(nullptr, 16));
        const auto end = uintptr_t(range.value(1).toULongLong(nullptr, 16));
        for (uintptr_t at = begin; at < end; at += page)
            (void)*reinterpret_cast<const volatile char *>(at);
    }
}

// The peak resident size of the process is measured per phase: the kernel's high-water mark is
// set back to the current size before the phase (Linux: "5" into /proc/self/clear_refs) and read
// after it (VmHWM), so each phase's peak counts what it held itself on top of what was there.
void resetPeakResident()
{
    makeProgramResident();
    malloc_trim(0); // what earlier phases freed goes back, so it is not counted as resident
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in MiB.
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double phasePeakResidentMiB()
{
    return statusMiB("VmHWM:");
}
double currentResidentMiB()
{
    return statusMiB("VmRSS:");
}

HistoryImportCounts importGarminExport(ZavorizDatabase &database, const QString &path)
{
    GarminHistoryImportOptions options;
    options.path = path;
    options.kinds = {GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity,
                     GarminHistoryFileType::DailyWellness, GarminHistoryFileType::SleepData};
    return GarminHistoryDataParseAndSave::run(database, options);
}

double countOf(const HistoryImportCounts &counts, const char *key)
{
    const auto it = counts.find(QString::fromUtf8(key));
    return it == counts.end() ? 0.0 : double(it->second);
}

// The rows an import stored, copied into an empty database of the same schema with plain
// prepared INSERTs: one transaction per training session (its row and every row that refers to
// it by its session id: sub-sessions and laps), one per other stored row (a device, a day, a
// night). The target is opened as the database opens its writer (foreign keys on, the same
// journal and memory-map settings), so the rows are stored the way the app stores them. What
// storing the same rows costs at the least.
class RawRowCopy {
public:
    RawRowCopy(const QString &from, const QString &to)
    {
        sqlite3_open_v2(QFile::encodeName(from).constData(), &m_from, SQLITE_OPEN_READONLY, nullptr);
        m_target.open(to);
        runOpeningStatements(m_target);
        m_to = m_target.handle();
    }
    ~RawRowCopy()
    {
        m_inserts.clear(); // finalized before their connection closes
        sqlite3_close(m_from);
    }

    // The stored rows copied.
    int64_t run()
    {
        const std::vector<std::string> tables = tablesWithRows();
        // The tables whose rows belong to a training session, with the column that names it.
        std::vector<std::pair<std::string, std::string>> children;
        for (const std::string &table : tables) {
            if (table == "training_sessions")
                continue;
            for (const auto &[column, parent] : foreignKeys(table))
                if (parent == "training_sessions")
                    children.emplace_back(table, column);
            if (hasColumn(table, "session_id") &&
                std::none_of(children.begin(), children.end(),
                             [&](const auto &c) { return c.first == table; }))
                children.emplace_back(table, "session_id");
        }
        int64_t copied = 0;
        // Rows the sessions refer to (their devices) go first, so every foreign key holds.
        std::vector<std::string> rest;
        for (const std::string &table : tables) {
            if (table == "training_sessions" || std::any_of(children.begin(), children.end(),
                                                            [&](const auto &c) { return c.first == table; }))
                continue;
            if (referencedBySessions(table))
                copied += copyEachRowAlone(table);
            else
                rest.push_back(table);
        }
        std::vector<std::string> sessionIds;
        {
            Statement ids(m_from, "SELECT id FROM training_sessions ORDER BY rowid");
            while (sqlite3_step(ids.get()) == SQLITE_ROW)
                sessionIds.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(ids.get(), 0)));
        }
        for (const std::string &id : sessionIds) {
            exec(m_to, "BEGIN");
            copied += copy("training_sessions", "id", id);
            for (const auto &[table, column] : children)
                copied += copy(table, column, id);
            exec(m_to, "COMMIT");
        }
        for (const std::string &table : rest)
            copied += copyEachRowAlone(table);
        return copied;
    }

private:
    class Statement {
    public:
        Statement(sqlite3 *db, const std::string &sql)
        {
            sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr);
        }
        ~Statement() { sqlite3_finalize(m_statement); }
        sqlite3_stmt *get() const { return m_statement; }

    private:
        sqlite3_stmt *m_statement = nullptr;
    };

    static void exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    std::vector<std::string> tablesWithRows()
    {
        std::vector<std::string> tables;
        Statement list(m_from,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0));
            Statement any(m_from, "SELECT 1 FROM \"" + name + "\" LIMIT 1");
            Statement empty(m_to, "SELECT 1 FROM \"" + name + "\" LIMIT 1");
            // Rows the fresh database has already (its schema's own) are not the import's.
            if (sqlite3_step(any.get()) == SQLITE_ROW && sqlite3_step(empty.get()) != SQLITE_ROW)
                tables.push_back(name);
        }
        return tables;
    }

    std::vector<std::pair<std::string, std::string>> foreignKeys(const std::string &table)
    {
        std::vector<std::pair<std::string, std::string>> keys;
        Statement list(m_from, "SELECT \"from\", \"table\" FROM pragma_foreign_key_list('" + table + "')");
        while (sqlite3_step(list.get()) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0)),
                              reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 1)));
        return keys;
    }

    bool hasColumn(const std::string &table, const char *column)
    {
        Statement list(m_from, "SELECT 1 FROM pragma_table_info('" + table + "') WHERE name = ?");
        sqlite3_bind_text(list.get(), 1, column, -1, SQLITE_STATIC);
        return sqlite3_step(list.get()) == SQLITE_ROW;
    }

    bool referencedBySessions(const std::string &table)
    {
        for (const auto &[column, parent] : foreignKeys("training_sessions"))
            if (parent == table)
                return true;
        return false;
    }

    // The INSERT of every column of the table, prepared once.
    sqlite3_stmt *insertInto(const std::string &table, int columns)
    {
        auto &statement = m_inserts[table];
        if (!statement) {
            std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
            for (int i = 0; i < columns; ++i)
                sql += i == 0 ? "?" : ", ?";
            statement = std::make_unique<Statement>(m_to, sql + ")");
        }
        return statement->get();
    }

    int64_t insertRowsOf(sqlite3_stmt *select, const std::string &table)
    {
        int64_t rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(select);
            sqlite3_stmt *insert = insertInto(table, columns);
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
            rows += sqlite3_step(insert) == SQLITE_DONE ? 1 : 0; // a refused row is not counted
            sqlite3_reset(insert);
        }
        return rows;
    }

    int64_t copy(const std::string &table, const std::string &column, const std::string &value)
    {
        Statement select(m_from,
                         "SELECT * FROM \"" + table + "\" WHERE \"" + column + "\" = ? ORDER BY rowid");
        sqlite3_bind_text(select.get(), 1, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return insertRowsOf(select.get(), table);
    }

    int64_t copyEachRowAlone(const std::string &table)
    {
        Statement select(m_from, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        int64_t rows = 0;
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            exec(m_to, "BEGIN");
            const int columns = sqlite3_column_count(select.get());
            sqlite3_stmt *insert = insertInto(table, columns);
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select.get(), i));
            rows += sqlite3_step(insert) == SQLITE_DONE ? 1 : 0;
            sqlite3_reset(insert);
            exec(m_to, "COMMIT");
        }
        return rows;
    }

    Connection m_target;
    sqlite3 *m_from = nullptr;
    sqlite3 *m_to = nullptr; // m_target's
    std::map<std::string, std::unique_ptr<Statement>> m_inserts;
};

// The ten-year import, then the anchor on the rows it stored, in one process and on one core:
// time, the process's CPU time and each phase's own peak resident size. Argument 0: the database
// on the disk; 1: in memory.
void BM_GarminTenYearImport(benchmark::State &state)
{
    const bool inMemory = state.range(0) == 1;
    const QString path = tenYearExport();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> databaseDirectory = databaseFolder(inMemory);
        auto database = std::make_unique<ZavorizDatabase>(databaseDirectory->path());
        database->open().waitForFinished();
        resetPeakResident();
        const double before = currentResidentMiB();
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        const HistoryImportCounts counts = importGarminExport(*database, path);
        state.PauseTiming();
        state.counters["cpuS"] = processCpuSeconds() - cpuBefore;
        state.counters["peakMiB"] = phasePeakResidentMiB() - before;
        state.counters["sessions"] = countOf(counts, "trainingSession");
        state.counters["days"] = countOf(counts, "dailyActivity");
        state.counters["nights"] = countOf(counts, "sleepData");
        const QString stored = database->filePath();
        database.reset();
        // Kept for the anchor, which runs next in the same process.
        tenYearStored(inMemory).file = stored;
        tenYearStored(inMemory).directory = std::move(databaseDirectory);
        state.ResumeTiming();
    }
}

void BM_GarminTenYearRawInserts(benchmark::State &state)
{
    const bool inMemory = state.range(0) == 1;
    if (tenYearStored(inMemory).file.isEmpty()) {
        state.SkipWithError("runs after BM_GarminTenYearImport, on the rows it stored");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> databaseDirectory = databaseFolder(inMemory);
        auto database = std::make_unique<ZavorizDatabase>(databaseDirectory->path());
        database->open().waitForFinished();
        const QString target = database->filePath();
        database.reset(); // the schema made by the real migrations, then closed
        resetPeakResident();
        const double before = currentResidentMiB();
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        const int64_t rows = RawRowCopy(tenYearStored(inMemory).file, target).run();
        state.PauseTiming();
        state.counters["cpuS"] = processCpuSeconds() - cpuBefore;
        state.counters["peakMiB"] = phasePeakResidentMiB() - before;
        state.counters["rows"] = double(rows);
        state.ResumeTiming();
    }
    tenYearStored(inMemory).directory.reset();
    tenYearStored(inMemory).file.clear();
}
// The export's discovery as the import runs it, and the removal of its temporary folders at the
// end: every archive unpacked into a folder of its own in the temporary folder and the folders
// then removed, with no file parsed and no database. What the unpacking itself costs the import.
// The argument only places the row beside the import and anchor of the same argument (the
// unpacking touches no database).
void BM_GarminTenYearUnpack(benchmark::State &state)
{
    const QString path = tenYearExport();
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        const double before = currentResidentMiB();
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        ArchiveExtractionContext context;
        const GarminPathDiscoveryResult found = GarminPathDiscovery::discoverFitFilePaths(path, context);
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        state.PauseTiming();
        state.counters["cpuS"] = processCpuSeconds() - cpuBefore;
        state.counters["peakMiB"] = phasePeakResidentMiB() - before;
        state.counters["folders"] = double(found.tempDirectories.size());
        state.counters["entries"] = double(context.entryCount);
        state.counters["writtenMB"] = double(context.writtenBytes) / 1e6;
        state.ResumeTiming();
    }
}

// Each import runs right before its anchor and the unpacking alone, on the disk and then in
// memory.
BENCHMARK(BM_GarminTenYearImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(0);
BENCHMARK(BM_GarminTenYearRawInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(0);
BENCHMARK(BM_GarminTenYearUnpack)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(0);
BENCHMARK(BM_GarminTenYearImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(1);
BENCHMARK(BM_GarminTenYearRawInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(1);
BENCHMARK(BM_GarminTenYearUnpack)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Arg(1);

void BM_GarminExportImport(benchmark::State &state)
{
    const QString path = benchExport();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir databaseDirectory;
        QTemporaryDir settingsDirectory;
        auto database = std::make_unique<ZavorizDatabase>(databaseDirectory.path());
        database->open().waitForFinished();
        state.ResumeTiming();
        const HistoryImportCounts counts = importGarminExport(*database, path);
        benchmark::DoNotOptimize(counts);
        state.PauseTiming();
        state.counters["sessions"] = double(counts.count(QStringLiteral("trainingSession"))
                                                ? counts.at(QStringLiteral("trainingSession"))
                                                : 0);
        state.counters["days"] = double(
            counts.count(QStringLiteral("dailyActivity")) ? counts.at(QStringLiteral("dailyActivity")) : 0);
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GarminExportImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GarminExportExtraction(benchmark::State &state)
{
    const QString path = benchExport();
    const QString uploaded = QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files");
    int64_t bytes = 0;
    int64_t archiveBytes = 0;
    for (auto _ : state) {
        ArchiveExtractionContext context;
        const QString outer = GarminArchiveUtils::extractZipToTemp(path, 1, context);
        GarminArchiveUtils::extractAllZipsInDirectory(outer + uploaded, 2, context);
        bytes += int64_t(context.writtenBytes);
        state.PauseTiming();
        archiveBytes += QFileInfo(path).size() +
                        QFileInfo(outer + uploaded + QStringLiteral("/UploadedFiles_0-_Part1.zip")).size();
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        state.ResumeTiming();
    }
    // The goal is on the bytes written; the bytes of the archives read go alongside.
    state.SetBytesProcessed(bytes);
    state.counters["archive_bytes_per_second"] =
        benchmark::Counter(double(archiveBytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_GarminExportExtraction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A generated three-year Polar Flow export: a heart rate every minute of every day (one 24/7
// file per month), 1,095 nights with their scores and nightly recovery, 1,095 activity days
// and 500 one-hour sessions with a sample a second.
const QString &benchPolarExport()
{
    static QTemporaryDir directory; // removed when the process ends
    static const QString path = [] {
        const QString folder = directory.path();
        auto write = [&folder](const QString &name, const QByteArray &content) {
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write(content);
        };
        QByteArray month;
        QByteArray nights = "[";
        QByteArray scores = "[";
        QByteArray recovery = "[";
        for (int d = 0; d < kArchiveBenchDays; ++d) {
            const QDate day = kArchiveBenchFirstDay.addDays(d);
            const QString date = day.toString(Qt::ISODate);
            const QString next = day.addDays(1).toString(Qt::ISODate);
            if (day.day() == 1)
                month = R"({"deviceDays": [)";
            else
                month += ',';
            month += QStringLiteral(R"({"date": "%1", "samples": [)").arg(date).toUtf8();
            for (int m = 0; m < 1440; ++m) {
                if (m > 0)
                    month += ',';
                month += QStringLiteral(R"({"heartRate": %1, "secondsFromDayStart": %2})")
                             .arg(50 + m % 60)
                             .arg(m * 60)
                             .toUtf8();
            }
            month += "]}";
            if (day.addDays(1).day() == 1 || d + 1 == kArchiveBenchDays)
                write(QStringLiteral("247ohr_%1.json").arg(day.toString(QStringLiteral("yyyy_MM"))),
                      month + "]}");
            const char *comma = d > 0 ? "," : "";
            nights += comma;
            nights +=
                QStringLiteral(
                    R"({"night": "%1", "evaluation": {"sleepType": "SLEEP_TYPE_PRIMARY", "sleepSpan": "PT8H",
                "asleepDuration": "PT7H30M", "analysis": {"efficiencyPercent": 92, "continuityIndex": 3.9, "continuityClass": 4}},
                "sleepResult": {"hypnogram": {"sleepStart": "%1T23:00:00.000", "sleepEnd": "%2T07:00:00.000",
                "sleepStateChanges": [{"offsetFromStart": "PT0S", "state": "WAKE"}, {"offsetFromStart": "PT10M", "state": "NONREM2"},
                {"offsetFromStart": "PT1H30M", "state": "NONREM3"}, {"offsetFromStart": "PT3H", "state": "REM"},
                {"offsetFromStart": "PT4H", "state": "NONREM1"}, {"offsetFromStart": "PT7H55M", "state": "WAKE"}]}}})")
                    .arg(date, next)
                    .toUtf8();
            scores += comma;
            scores +=
                QStringLiteral(R"({"night": "%1", "sleepScoreResult": {"sleepScore": 80, "n3Score": 70}})")
                    .arg(date)
                    .toUtf8();
            recovery += comma;
            recovery += QStringLiteral(R"({"night": "%1", "meanNightlyRecoveryRmssd": 45},
                {"hrvData": [{"startTime": "%1T23:05:00.000", "samples": [40, 42, 44, 46, 48, 50, 52, 54, 56, 58]}]})")
                            .arg(date)
                            .toUtf8();
            write(QStringLiteral("activity-%1-1.json").arg(date),
                  QStringLiteral(
                      R"({"date": "%1", "summary": {"stepCount": %2, "calories": 2300, "stepsDistance": 7.5,
                      "activityLevels": [{"level": "LIGHT", "duration": "PT3H"}, {"level": "SEDENTARY", "duration": "PT9H"}]},
                      "samples": {"steps": [{"localTime": "08:00:00.000", "value": 300}, {"localTime": "12:00:00.000", "value": 900}]}})")
                      .arg(date)
                      .arg(5000 + d)
                      .toUtf8());
        }
        write(QStringLiteral("sleep_result_all.json"), nights + "]");
        write(QStringLiteral("sleep_scores_all.json"), scores + "]");
        write(QStringLiteral("nightly_recovery_all.json"), recovery + "]");
        for (int i = 0; i < kArchiveBenchActivities; ++i) {
            const QDateTime start(kArchiveBenchFirstDay.addDays(i * 2), QTime(7, 0));
            QByteArray samples;
            for (int s = 0; s < 3600; ++s) {
                if (s > 0)
                    samples += ',';
                samples += QStringLiteral(R"({"dateTime": "%1", "value": %2})")
                               .arg(start.addSecs(s).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
                               .arg(120 + s % 50)
                               .toUtf8();
            }
            const QString from = start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            const QString to = start.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            write(
                QStringLiteral("training-session-%1-%2.json").arg(start.date().toString(Qt::ISODate)).arg(i),
                QStringLiteral(
                    R"({"startTime": "%1", "stopTime": "%2", "duration": "PT1H", "exercises": [{"startTime": "%1",
                      "stopTime": "%2", "sport": "RUNNING", "distance": 10000, "autoLaps": [{"duration": "PT30M"}, {"duration": "PT30M"}],
                      "samples": {"heartRate": [%3], "speed": [%4]}}]})")
                    .arg(from, to, QString::fromUtf8(samples), QString::fromUtf8(samples))
                    .toUtf8());
        }
        return folder;
    }();
    return path;
}

// The largest resident size of the process so far, in MiB.
double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_PolarExportImport(benchmark::State &state)
{
    const QString path = benchPolarExport();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir databaseDirectory;
        auto database = std::make_unique<ZavorizDatabase>(databaseDirectory.path());
        database->open().waitForFinished();
        PolarHistoryImportOptions options;
        options.path = path;
        options.kinds = {PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession,
                         PolarHistoryFileType::Hr247, PolarHistoryFileType::SleepResult,
                         PolarHistoryFileType::SleepScore};
        state.ResumeTiming();
        const HistoryImportCounts counts = PolarHistoryDataParseAndSave::run(*database, options);
        benchmark::DoNotOptimize(counts);
        state.PauseTiming();
        const auto count = [&counts](const char *key) {
            const auto it = counts.find(QString::fromUtf8(key));
            return it == counts.end() ? 0.0 : double(it->second);
        };
        state.counters["sessions"] = count("trainingSession");
        state.counters["nights"] = count("sleepResult");
        state.counters["hrDays"] = count("hr247");
        state.counters["peakMiB"] = peakResidentMiB();
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PolarExportImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace zavoriz
