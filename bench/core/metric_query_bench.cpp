// The metric query against the same SQL read through the SQLite C API, on a real database file,
// at 1x, 10x and 100x the data (sessions per day) so that growth shows:
//  - daily calories over ten years: garmin.training.calories of 3,653 days, combined per day;
//  - weekly training load over ten years: garmin.training.exercise_load summed per week;
//  - a per-sample metric over a long recording: 86,400 one-second heart rates in five-minute
//    averages, read by a fetch of generic_period_entities.
// Two anchors: the plain select ("raw_cpu_ms", "ratio"), which prepares, binds and steps the
// statement the query's fetch runs and reads every column as its type; and SQLite computing the
// same rows out ("sql_rows_cpu_ms", "sql_rows_ratio"): every session read, grouped per local day
// (the day's earliest session, whose values the day row keeps) and for the weekly load summed
// per Monday-week, the result rows read. Both run beside the query in the same iteration.
// The ...Cold cases measure the first query of a fresh process, on a database left by an
// earlier run (/tmp/zavoriz_metric_query_bench/<sessions per day>): run each alone, e.g.
//   bench_metric_query --benchmark_filter='DailyCaloriesCold/100$'
// (a first run that has to make the database says so and must be repeated).

#include "core/zavoriz_metric_query.h"
#include "data/connection.h"
#include "data/database.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>

#include <QFile>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

using namespace zavoriz;

namespace {

constexpr int kDays = 3653;
constexpr int kSamples = 86'400;

const QDateTime kFirstDay(QDate(2014, 1, 1), QTime(0, 0), Qt::LocalTime);

// Whether this process has made a database or run a query: a cold case then measures no first
// call.
bool g_warmed = false;

// Ten years of days with `perDay` one-hour sessions each, and one day of one-second samples; kept
// between runs (a marker file says it is whole), so that a fresh process can query it cold.
struct BenchDatabase {
    QString dir;
    std::unique_ptr<ZavorizDatabase> database;
    int perDay = 1;

    explicit BenchDatabase(int sessionsPerDay) : perDay(sessionsPerDay)
    {
        dir = QDir::temp().filePath(QStringLiteral("zavoriz_metric_query_bench/%1").arg(perDay));
        const QString marker = QDir(dir).filePath(QStringLiteral("complete"));
        if (QFile::exists(marker)) {
            // Opened as the app opens it at start-up, before its first query.
            database = std::make_unique<ZavorizDatabase>(dir);
            database->open().waitForFinished();
            return;
        }
        g_warmed = true;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        database = std::make_unique<ZavorizDatabase>(dir);
        database->transaction<void>([this](Connection &c) {
            c.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                      "'garmin', 'fr', 'watch')");
            Statement session =
                c.prepare("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                          "calories_total, exercise_load) VALUES (?, 'running', 'garmin', ?, ?, 1, ?, ?)");
            for (int day = 0; day < kDays; ++day) {
                const qint64 dayStart = kFirstDay.addDays(day).toSecsSinceEpoch();
                for (int n = 0; n < perDay; ++n) {
                    const int i = day * perDay + n;
                    const qint64 start = dayStart + 6 * 3600 + n * 60;
                    session.bindAll({QStringLiteral("s%1").arg(i), start, start + 3600, 300 + i % 400,
                                     double(20 + i % 80) + 0.5});
                    session.step();
                    session.reset();
                }
            }
            Statement sample = c.prepare("INSERT INTO generic_period_entities (timestamp, value, type, integration) "
                                         "VALUES (?, ?, 0, 2)");
            const qint64 start = kFirstDay.toSecsSinceEpoch();
            for (int i = 0; i < kSamples; ++i) {
                sample.bindAll({start + i, double(100 + i % 60)});
                sample.step();
                sample.reset();
            }
        }).waitForFinished();
        // Both sides read the database file itself, not a write-ahead log the generation left.
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile done(marker);
        done.open(QIODevice::WriteOnly);
    }

    QString path() const { return QDir(dir).filePath(getDatabaseFileName()); }
};

BenchDatabase &benchDatabase(int perDay)
{
    static std::map<int, std::unique_ptr<BenchDatabase>> databases;
    auto &db = databases[perDay];
    if (!db)
        db = std::make_unique<BenchDatabase>(perDay);
    return *db;
}

// A plain connection to the same file, for the anchor.
class RawConnection {
public:
    explicit RawConnection(const QString &path)
    {
        // Opened and set up as the app's own connections are.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_exec(m_db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    sqlite3 *get() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Prepares `sql`, binds the integers and text given and reads every column of every row as its
// type (text as bytes), without keeping them: the floor any reader of these rows pays.
size_t rawSelect(sqlite3 *db, const char *sql, std::initializer_list<sqlite3_int64> integers,
                 std::initializer_list<const char *> texts = {})
{
    sqlite3_stmt *statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    int index = 1;
    for (sqlite3_int64 v : integers)
        sqlite3_bind_int64(statement, index++, v);
    for (const char *t : texts)
        sqlite3_bind_text(statement, index++, t, -1, SQLITE_STATIC);
    size_t rows = 0;
    sqlite3_int64 integerSum = 0;
    double realSum = 0;
    size_t textBytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                integerSum += sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                realSum += sqlite3_column_double(statement, c);
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                textBytes += size_t(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(integerSum);
    benchmark::DoNotOptimize(realSum);
    benchmark::DoNotOptimize(textBytes);
    return rows;
}

// CPU seconds: of the whole process (every thread; the query runs on the database's and the
// pool's threads), or of the calling thread (the anchor runs there alone, and work the query's
// threads still finish must not count for it). On a loaded machine wall time says more about
// the neighbours than about either side.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the anchors and the query in turn, each iteration. `sqlRows` (may be null) gives the rows
// the query gives, computed in SQL; its row count must be the query's.
template <typename Raw, typename SqlRows, typename Query>
void compare(benchmark::State &state, Raw raw, SqlRows sqlRows, Query query, size_t expectedRows)
{
    double rawSeconds = 0, sqlSeconds = 0, querySeconds = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const size_t rawRows = raw();
        const double t1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        size_t sqlRowCount = expectedRows;
        if constexpr (!std::is_same_v<SqlRows, std::nullptr_t>)
            sqlRowCount = sqlRows();
        const double t2 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const size_t rows = query();
        const double p1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        g_warmed = true;
        rawSeconds += t1 - t0;
        sqlSeconds += t2 - t1;
        querySeconds += p1 - p0;
        if (rows != expectedRows || rawRows == 0 || sqlRowCount != expectedRows)
            state.SkipWithError("unexpected row count");
    }
    state.counters["raw_cpu_ms"] = benchmark::Counter(rawSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["query_cpu_ms"] = benchmark::Counter(querySeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = rawSeconds > 0 ? querySeconds / rawSeconds : 0;
    if constexpr (!std::is_same_v<SqlRows, std::nullptr_t>) {
        state.counters["sql_rows_cpu_ms"] =
            benchmark::Counter(sqlSeconds * 1000, benchmark::Counter::kAvgIterations);
        state.counters["sql_rows_ratio"] = sqlSeconds > 0 ? querySeconds / sqlSeconds : 0;
    }
}

// The statement the training fetch runs for one column of the sessions of a range.
std::string sessionSelect(const char *column)
{
    return std::string("SELECT id, start_time, end_time, integration, device_id, type, ") + column +
           " FROM training_sessions WHERE start_time BETWEEN ? AND ? AND integration IN (?) ORDER BY start_time DESC";
}

// The day rows in SQL: per local day the values of its earliest session (a bare column beside
// min() comes from the row of the minimum), newest day first.
std::string daySelect(const char *column)
{
    return std::string(
               "SELECT date(start_time, 'unixepoch', 'localtime') AS day, min(start_time), id, end_time, "
               "integration, device_id, type, ") +
           column +
           " FROM training_sessions WHERE start_time BETWEEN ? AND ? AND integration IN (?) GROUP BY day "
           "ORDER BY day DESC";
}

// The day rows' values summed per Monday-week in SQL.
std::string weekSelect(const char *column)
{
    return "WITH days AS (" + daySelect(column) +
           ") SELECT date(day, '-' || ((CAST(strftime('%w', day) AS INTEGER) + 6) % 7) || ' days') AS week, "
           "min(day), sum(" +
           column + ") FROM days GROUP BY week ORDER BY week DESC";
}

void sessionCase(benchmark::State &state, const char *column, const QString &variable,
                 MetricQueryOptions options, size_t expectedRows, bool cold = false)
{
    if (cold && g_warmed) {
        state.SkipWithError(
            "not a fresh process (or the database was made in it): run the case alone, once more");
        for (auto _ : state) {
        }
        return;
    }
    BenchDatabase &bench = benchDatabase(int(state.range(0)));
    if (cold && g_warmed) {
        state.SkipWithError("the database was made in this process: run the case once more");
        for (auto _ : state) {
        }
        return;
    }
    MetricQueryContext context{.database = bench.database.get(), .trainingZones = TrainingZones::defaults()};
    const DateTimeRange range{kFirstDay, kFirstDay.addDays(kDays)};
    // Each anchor on a connection of its own, opened as the database opens its readers: in a cold
    // case each one's first select is that connection's first, as the query's is its reader's.
    RawConnection raw(bench.path());
    RawConnection rowsConnection(bench.path());
    const std::string sql = sessionSelect(column);
    const std::string rowsSql = options.rollupTimeframe ? weekSelect(column) : daySelect(column);
    const std::initializer_list<sqlite3_int64> bounds{range.start.toSecsSinceEpoch(),
                                                      range.end.addSecs(86400).toSecsSinceEpoch()};
    compare(
        state, [&] { return rawSelect(raw.get(), sql.c_str(), bounds, {"garmin"}); },
        [&] { return rawSelect(rowsConnection.get(), rowsSql.c_str(), bounds, {"garmin"}); },
        [&] { return zavorizMetricQuery(context, {variable}, range, options).result().size(); },
        expectedRows);
    state.counters["sessions"] = double(kDays) * double(state.range(0));
}

void BM_DailyCaloriesOverTenYears(benchmark::State &state)
{
    sessionCase(state, "calories_total", QStringLiteral("garmin.training.calories"), {}, kDays);
}

const MetricQueryOptions kWeekly{.rollupTimeframe = RollupTimeframe::Week, .rollupType = RollupType::Sum};

void BM_WeeklyTrainingLoadOverTenYears(benchmark::State &state)
{
    // 3,653 days from a Wednesday: 523 weeks, the first and last partly.
    sessionCase(state, "exercise_load", QStringLiteral("garmin.training.exercise_load"), kWeekly, 523);
}

void BM_DailyCaloriesCold(benchmark::State &state)
{
    sessionCase(state, "calories_total", QStringLiteral("garmin.training.calories"), {}, kDays, true);
}

void BM_WeeklyTrainingLoadCold(benchmark::State &state)
{
    sessionCase(state, "exercise_load", QStringLiteral("garmin.training.exercise_load"), kWeekly, 523, true);
}

const char *const kSampleSelect =
    "SELECT timestamp, value FROM generic_period_entities WHERE type = 0 AND integration = 2 AND timestamp BETWEEN ? AND ?";

// The heart-rate samples of the range as one activity row (until the activity reads exist).
QFuture<ValueList> fetchSampleRows(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    const ValueList parameters{r.start, r.end};
    return context.database->read<ValueList>([parameters, start = r.start](Connection &c) {
        ValueList samples;
        Statement statement = c.prepare(QString::fromLatin1(kSampleSelect));
        statement.bindAll(parameters);
        while (statement.step())
            samples.push_back(Value::map({{"time", statement.columnValue(0).toInt() * 1000},
                                          {"value", statement.columnValue(1)}}));
        return ValueList{Value::map({{"domainType", "activity"},
                                     {"date", start},
                                     {"garmin.activity.hr_samples", Value(std::move(samples))}})};
    });
}

void BM_SamplesInFiveMinuteAverages(benchmark::State &state)
{
    BenchDatabase &bench = benchDatabase(1);
    MetricQueryContext context{.database = bench.database.get()};
    context.fetchOverrides["activity"] = fetchSampleRows;
    const DateTimeRange range{kFirstDay, kFirstDay.addSecs(kSamples - 1)};
    const MetricQueryOptions options{.performDateCombining = false,
                                     .rollupTimeframe = RollupTimeframe::FiveMin,
                                     .rollupType = RollupType::Avg};
    RawConnection raw(bench.path());
    // 288 five-minute buckets; the activity row itself shares the first one.
    compare(
        state,
        [&] {
            return rawSelect(raw.get(), kSampleSelect,
                             {range.start.toSecsSinceEpoch(), range.end.toSecsSinceEpoch()});
        },
        nullptr,
        [&] {
            return zavorizMetricQuery(context, {"garmin.activity.hr_samples"}, range, options)
                .result()
                .size();
        },
        size_t(kSamples / 300));
}

BENCHMARK(BM_DailyCaloriesOverTenYears)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WeeklyTrainingLoadOverTenYears)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DailyCaloriesCold)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_WeeklyTrainingLoadCold)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SamplesInFiveMinuteAverages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    pinLocalTimeZone();   // as the app does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
