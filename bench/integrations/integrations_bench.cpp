// The Apple Health import and its vitals query: 100,000 exported points read from an export
// file, checked and stored (points/s); and a year of 5-minute heart rates of two sources asked
// for their daily statistics.

#include "activity/apple_health/apple_health_activity_processor.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/table.h"
#include "integrations/apple_health/apple_health_queries.h"
#include "integrations/apple_health/apple_health_sync_service.h"
#include "platform/health_kit_bridge.h"
#include "platform/preferences_store.h"
#include "utils/await_future.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// Measures the import from an export file to stored rows, and the daily statistics query over
// stored rows. The import benchmark writes one JSON file up front, then gives each pass a new
// database, new preferences and a new service reading that same file, and compares the stored rows
// with the points exported. The query benchmark goes round the import and inserts its year of rows
// directly. Preferences are held in memory, so a pass does not see what an earlier one left.
class BenchPreferences final : public PreferencesStore {
public:
    std::optional<QString> string(const QString &key) const override
    {
        // A hash lookup alone gives an empty string for a missing key; the check keeps that apart
        // from a key stored with an empty value.
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    bool contains(const QString &key) const override { return m_values.contains(key); }
    void setString(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// 100,000 heart-rate points of two sources, five minutes apart, ending an hour ago.
QByteArray exportOfPoints(int count)
{
    const qint64 end = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const int source = i % 2;
        // Points come in pairs, one per source at the same time, going backwards: 0 and 1 lie at
        // the end, 2 and 3 five minutes earlier. 100,000 points thus reach back about 174 days,
        // inside the 400 days the import asks for.
        const qint64 at = end - qint64(i / 2) * 300 * 1000;
        if (i > 0)
            json += ',';
        // Each arg() fills all places of the lowest number left, so one call serves both uses of
        // %3 or %4, and the calls below have to keep the order of the numbers.
        json += QStringLiteral(R"({"uuid":"u%1","type":"HEART_RATE","value":%2,"unit":"BEATS_PER_MINUTE",)"
                               R"("dateFrom":%3,"dateTo":%3,"sourceId":"com.apple.health.%4","sourceName":"%5",)"
                               R"("sourceDeviceId":"dev-%4","recordingMethod":2})")
                    .arg(i)
                    .arg(55 + i % 60)
                    .arg(at)
                    .arg(source)
                    .arg(source ? QStringLiteral("Apple Watch") : QStringLiteral("iPhone"))
                    .toUtf8();
    }
    json += "]";
    return json;
}

void BM_AppleHealthImportOfExportedPoints(benchmark::State &state)
{
    const int points = int(state.range(0));
    QTemporaryDir exportDir;
    const QString exportFile = exportDir.filePath(QStringLiteral("export.json"));
    QFile file(exportFile);
    file.open(QIODevice::WriteOnly);
    file.write(exportOfPoints(points));
    file.close();
    for (auto _ : state) {
        // Making the database, preferences and service is left out of the time. A new directory
        // per pass also means the table starts empty, which the row count below relies on.
        state.PauseTiming();
        QTemporaryDir dir;
        ZavorizDatabase database(dir.path());
        database.open().waitForFinished();
        BenchPreferences preferences;
        AppleHealthProcessors processors = AppleHealthProcessors::withWorkouts();
        processors.vitals = [](const std::vector<HealthDataPoint> &points) {
            return AppleHealthVitalsProcessor::processVitalsData(points);
        };
        AppleHealthSyncService service(database, std::make_unique<ExportFileHealthKitBridge>(exportFile), preferences,
                                       processors);
        const QDateTime now = QDateTime::currentDateTime();
        state.ResumeTiming();
        QFuture<void> import = service.syncAppleHealthData({QStringLiteral("HEART_RATE")}, now.addDays(-400), now);
        awaitFuture(import);
        state.PauseTiming();
        // COUNT gives one row even for an empty table, so at(0) is there to read.
        const qint64 stored =
            database.select(QStringLiteral("SELECT COUNT(*) AS n FROM apple_health_vitals")).result().at(0).value(
                QStringLiteral("n")).toInt();
        if (stored != points)
            state.SkipWithError("not every point was stored");
        state.ResumeTiming();
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()) * points, benchmark::Counter::kIsRate);
}
// The rate counter divides by wall-clock time here, so time spent waiting for work on other
// threads counts too.
BENCHMARK(BM_AppleHealthImportOfExportedPoints)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AppleHealthVitalsOfAYear(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase database(dir.path());
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0), Qt::LocalTime);
    const qint64 startSeconds = start.toSecsSinceEpoch();
    // One row every five minutes: 105,120 for each source, 210,240 in all.
    const int perSource = 365 * 24 * 12;
    database
        .transaction<int>([startSeconds](Connection &c) {
            // The statement is prepared once and the rows share one transaction, so SQLite neither
            // parses the text nor commits for each row.
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO apple_health_vitals (id, timestamp, data_type, value, unit, source_device_id, source_name, "
                "recording_method) VALUES (?, ?, 'heart_rate', ?, 'BEATS_PER_MINUTE', 'dev', ?, 'automatic')"));
            for (int source = 0; source < 2; ++source) {
                for (int i = 0; i < perSource; ++i) {
                    // SQLite refuses new bindings on a statement that has been stepped and not
                    // reset.
                    insert.reset();
                    insert.bindAll({QStringLiteral("s%1_%2").arg(source).arg(i), startSeconds + qint64(i) * 300,
                                    double(50 + i % 70), source ? QStringLiteral("Apple Watch") : QStringLiteral("iPhone")});
                    insert.step();
                }
            }
            return 0;
        })
        .waitForFinished();
    // The variables span both sources and three statistics (average, maximum, count), so the query
    // has to read the rows of both.
    const QStringList variables = {"health_apple_watch.sensing.heart_rate_avg", "health_iphone.sensing.heart_rate_max",
                                   "health_apple_watch.sensing.heart_rate_count"};
    for (auto _ : state) {
        const ValueList rows = queryAppleHealthVitals(database, start, start.addDays(364), variables).result();
        // The range covers 365 days, so one row per day would fall short of 700; the check passes
        // when both sources contribute.
        if (rows.size() < 700)
            state.SkipWithError("missing day rows");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_AppleHealthVitalsOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
