// The metric query against a raw SQL select of the same rows, on a real database file:
//  - a daily metric over ten years: garmin.training.calories of 3,653 sessions, combined per day;
//  - a per-sample metric over a long recording: 86,400 one-second heart rates in five-minute
//    averages, read by a fetch of generic_period_entities.
// Each case reports "ratio": the query's time over the raw select's (the target is at most 3).

#include "core/zavoriz_metric_query.h"
#include "data/connection.h"
#include "data/database.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

using namespace zavoriz;

namespace {

constexpr int kSessions = 3653;
constexpr int kSamples = 86'400;

const QDateTime kFirstDay(QDate(2014, 1, 1), QTime(0, 0), Qt::LocalTime);

struct BenchDatabase {
    QTemporaryDir dir;
    std::unique_ptr<ZavorizDatabase> database;

    BenchDatabase()
    {
        database = std::make_unique<ZavorizDatabase>(dir.path());
        database->transaction<void>([](Connection &c) {
            c.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                      "'garmin', 'fr', 'watch')");
            Statement session = c.prepare("INSERT INTO training_sessions (id, type, integration, start_time, "
                                          "end_time, device_id, calories_total) VALUES (?, 'running', 'garmin', ?, ?, 1, ?)");
            for (int i = 0; i < kSessions; ++i) {
                const qint64 start = kFirstDay.addDays(i).addSecs(7 * 3600).toSecsSinceEpoch();
                session.bindAll({QStringLiteral("s%1").arg(i), start, start + 3600, 300 + i % 400});
                session.step();
                session.reset();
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
    }
};

BenchDatabase &benchDatabase()
{
    static BenchDatabase db;
    return db;
}

const QString kSampleSelect = QStringLiteral(
    "SELECT timestamp, value FROM generic_period_entities WHERE type = 0 AND integration = 2 AND timestamp BETWEEN ? AND ?");

// The heart-rate samples of the range as one activity row (until the activity reads exist).
QFuture<ValueList> fetchSampleRows(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    const ValueList parameters{r.start, r.end};
    return context.database->read<ValueList>([parameters, start = r.start](Connection &c) {
        ValueList samples;
        Statement statement = c.prepare(kSampleSelect);
        statement.bindAll(parameters);
        while (statement.step())
            samples.push_back(Value::map({{"time", statement.columnValue(0).toInt() * 1000},
                                          {"value", statement.columnValue(1)}}));
        return ValueList{Value::map({{"domainType", "activity"},
                                     {"date", start},
                                     {"garmin.activity.hr_samples", Value(std::move(samples))}})};
    });
}

template <typename Raw, typename Query> void compare(benchmark::State &state, Raw raw, Query query, size_t expectedRows)
{
    double rawSeconds = 0, querySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t rawRows = raw();
        const auto t1 = std::chrono::steady_clock::now();
        const size_t rows = query();
        const auto t2 = std::chrono::steady_clock::now();
        rawSeconds += std::chrono::duration<double>(t1 - t0).count();
        querySeconds += std::chrono::duration<double>(t2 - t1).count();
        if (rows != expectedRows || rawRows == 0)
            state.SkipWithError("unexpected row count");
    }
    state.counters["raw_ms"] = benchmark::Counter(rawSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["query_ms"] = benchmark::Counter(querySeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = rawSeconds > 0 ? querySeconds / rawSeconds : 0;
}

void BM_DailyMetricOverTenYears(benchmark::State &state)
{
    ZavorizDatabase &database = *benchDatabase().database;
    MetricQueryContext context{.database = &database, .trainingZones = TrainingZones::defaults()};
    const DateTimeRange range{kFirstDay, kFirstDay.addDays(kSessions)};
    compare(
        state,
        [&] {
            return database
                .select("SELECT id, start_time, end_time, integration, device_id, type, calories_total FROM "
                        "training_sessions WHERE start_time BETWEEN ? AND ?",
                        {range.start, range.end.addSecs(86400)})
                .result()
                .size();
        },
        [&] { return zavorizMetricQuery(context, {"garmin.training.calories"}, range).result().size(); }, kSessions);
}

void BM_SamplesInFiveMinuteAverages(benchmark::State &state)
{
    ZavorizDatabase &database = *benchDatabase().database;
    MetricQueryContext context{.database = &database};
    context.fetchOverrides["activity"] = fetchSampleRows;
    const DateTimeRange range{kFirstDay, kFirstDay.addSecs(kSamples - 1)};
    const MetricQueryOptions options{.performDateCombining = false,
                                     .rollupTimeframe = RollupTimeframe::FiveMin,
                                     .rollupType = RollupType::Avg};
    // 288 five-minute buckets; the activity row itself shares the first one.
    compare(
        state, [&] { return database.select(kSampleSelect, {range.start, range.end}).result().size(); },
        [&] { return zavorizMetricQuery(context, {"garmin.activity.hr_samples"}, range, options).result().size(); },
        size_t(kSamples / 300));
}

BENCHMARK(BM_DailyMetricOverTenYears)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SamplesInFiveMinuteAverages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();   // as the app does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
