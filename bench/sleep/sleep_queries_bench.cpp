// Sleep reads: the metric rows of ten years of Oura and Polar nights (three variables; target
// under 80 ms), and a year of Oura nights read as Sleep records with their samples (target
// under 150 ms).

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"
#include "sleep/data/get_sleep_for_range_map.h"
#include "sleep/oura/oura_sleep_entity.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Night i of the generated data is this day plus i. Both benchmarks derive their query ranges from
// it too, so data and ranges move together.
const QDate kSleepBenchFirstNight(2015, 1, 1);

// Builds n comma-joined integers between base and base + 12. As 7 and 13 share no factor, all 13
// values come up before the pattern repeats: base 48 gives 48, 55, 49, 56, 50 and so on.
QString ouraBenchSeries(int n, int base)
{
    QStringList pieces;
    for (int i = 0; i < n; ++i)
        pieces << QString::number(base + (i * 7) % 13);
    return pieces.join(QLatin1Char(','));
}

// Writes one Oura and one Polar row per night, all in a single transaction, and blocks until it
// has finished, so the timed loops start with the rows in place.
void fillSleepBench(ZavorizDatabase &db, int nights)
{
    db.transaction<int>([nights](Connection &c) {
        for (int i = 0; i < nights; ++i) {
            const QDate night = kSleepBenchFirstNight.addDays(i);
            OuraSleep oura;
            oura.id = QStringLiteral("oura-%1").arg(i);
            oura.day = night.toString(QStringLiteral("yyyy-MM-dd"));
            oura.type = QStringLiteral("long_sleep");
            // Bedtime falls on the evening before the night's day: night 0 starts on 2014-12-31 at
            // 23:00, which is why the queries begin a day before the first night.
            oura.bedtimeStart = QDateTime(night.addDays(-1), QTime(23, 0));
            oura.bedtimeEnd = QDateTime(night, QTime(7, 0));
            oura.averageHeartRate = 52;
            oura.totalSleepDuration = 27000;
            oura.sleepScore = 80;
            oura.heartRate = ouraBenchSeries(96, 48);   // 8 hours, every 5 minutes
            oura.heartRateStart = oura.bedtimeStart;
            oura.heartRateInterval = 300;
            oura.hrv = ouraBenchSeries(96, 30);
            oura.hrvStart = oura.bedtimeStart;
            oura.hrvInterval = 300;
            // 96 five-minute phases cover the same 8 hours as the two series above.
            oura.sleepPhase5Min = QString(96, QLatin1Char('2'));
            insertRow(c, ouraSleepsTable(), oura);

            PolarSleep polar;
            polar.date = oura.day;
            polar.startTime = oura.bedtimeStart;
            polar.endTime = oura.bedtimeEnd;
            polar.deviceId = QStringLiteral("bench");
            polar.sleepScore = 75;
            polar.heartRateAvg = 51;
            polar.heartRateSamples = QStringLiteral(R"({"23:00":50,"23:05":49,"23:10":51})");
            insertRow(c, polarSleepsTable(), polar);
        }
        return 0;
    }).waitForFinished();
}

void BM_SleepRowsTenYears(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    // 2015 through 2024: 10 * 365 days plus the leap days of 2016, 2020 and 2024.
    const int nights = 3653;
    fillSleepBench(db, nights);
    const QStringList variables{QStringLiteral("oura.sleep.hr_average"), QStringLiteral("polar.sleep.sleep_score"),
                                QStringLiteral("oura.sleep.duration")};
    const QDateTime from(kSleepBenchFirstNight.addDays(-1), QTime(0, 0));
    const QDateTime to(kSleepBenchFirstNight.addDays(nights), QTime(0, 0));
    for (auto _ : state) {
        const ValueList rows = getSleepForRangeMap(db, from, to, variables).result();
        // The two Oura variables of a night are expected to share one row, so three variables give
        // two rows a night, 7306 in all.
        if (rows.size() != size_t(2 * nights))
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(rows);
    }
}
// CPU time is counted over the whole process, so work on other threads is included; wall time
// decides the iteration count.
BENCHMARK(BM_SleepRowsTenYears)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_OuraSleepForAYear(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    fillSleepBench(db, 365);
    const QDateTime from(kSleepBenchFirstNight.addDays(-1), QTime(0, 0));
    // Midnight of 2016-01-01, past the last night's end at 07:00 on 2015-12-31.
    const QDateTime to(kSleepBenchFirstNight.addDays(365), QTime(0, 0));
    for (auto _ : state) {
        const std::vector<Sleep> sleeps = getOuraSleepForRange(db, from, to).result();
        if (sleeps.size() != 365u)
            state.SkipWithError("nights missing");
        benchmark::DoNotOptimize(sleeps);
    }
}
BENCHMARK(BM_OuraSleepForAYear)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace zavoriz
