// Daily activity reads: the activity metric rows of ten years of Oura, Polar and Garmin days
// (target: within 3x of a raw select of the same columns, BM_ActivityRawSelectTenYears), and a
// year of Polar days read as records with their minute heart rate (target under 2 s).

#include "activity/get_activity_summaries_for_range.h"
#include "activity/get_activity_summaries_for_range_map.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/generic_period_entity.h"
#include "data/tables/oura_activity.h"
#include "data/tables/polar_activity.h"
#include "utils/await_future.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Times reads of synthetic daily activity rows from a database in a temporary folder. Each
// benchmark fills its own database before its timing loop, so inserts stay out of the measured
// time, and then repeats one read and checks the size of the result. The two ten-year benchmarks
// use the same data and the same range, one through the metric query and one through plain
// SELECTs, so their times can be compared directly. The third reads whole Polar records with their
// heart rate samples instead. The app's reads go through awaitBench, which needs the application
// object that main creates first.
const QDate kActivityBenchFirstDay(2015, 1, 1);
// Ten calendar years from 2015-01-01, with the leap days of 2016, 2020 and 2024: 3650 + 3 = 3653,
// so the last day filled is 2024-12-31.
constexpr int kTenYears = 3653;

// Writes one row per provider for each day, with values that depend only on the day's index, so
// every run reads the same data. The last of the ten years, i = 3652, gets 8000 + 652 = 8652 Oura
// steps and 9000 + 1652 = 10652 Polar steps.
void fillActivityBench(ZavorizDatabase &db, int days, bool minuteHeartRate)
{
    // One transaction covers all the days, and the wait at its end means that the rows are in
    // place when the function returns.
    db.transaction<int>([days, minuteHeartRate](Connection &c) {
        RowInserter periods(c, genericPeriodEntitiesTable(), OnConflict::Replace);
        for (int i = 0; i < days; ++i) {
            const QDateTime day(kActivityBenchFirstDay.addDays(i), QTime(0, 0));
            OuraActivity oura;
            oura.id = QStringLiteral("oura-%1").arg(i);
            oura.day = day;
            oura.steps = 8000 + i % 3000;
            oura.totalCalories = 2300 + i % 400;
            // One character for each five minutes of the day: 1440 / 5 = 288.
            oura.class5min = QString(288, QLatin1Char('2'));
            oura.metSampleTimeStamp = day;
            insertRow(c, ouraActivitySummaryTable(), oura);

            PolarActivity polar;
            // Midnight in milliseconds differs from day to day, so it serves as a unique id.
            polar.id = day.toMSecsSinceEpoch();
            polar.date = day;
            polar.created = day;
            polar.calories = 2400;
            polar.activeSteps = 9000 + i % 2000;
            polar.duration = QStringLiteral("PT2H");
            insertRow(c, polarActivitySummaryTable(), polar);

            GarminDailyActivity garmin;
            garmin.summaryId = QStringLiteral("garmin-%1").arg(i);
            garmin.day = day;
            garmin.steps = 10000 + i % 1000;
            garmin.activeKilocalories = 500;
            garmin.bmrKilocalories = 1700;
            insertRow(c, garminDailyActivityEntitiesTable(), garmin);

            // Adds 1440 rows a day, which makes 365 x 1440 = 525,600 for a year. The values cycle
            // from 50 to 89.
            if (minuteHeartRate)
                for (int minute = 0; minute < 1440; ++minute)
                    insertRow(periods, genericPeriodEntitiesTable(),
                              GenericPeriodEntity{day.addSecs(60 * minute), double(50 + minute % 40),
                                                  GenericPeriodType::HeartRate, 0});
        }
        return 0;
    }).waitForFinished();
}

// The result of a read whose steps continue on this (the UI) thread: the event loop runs while
// it waits.
template <typename T>
T awaitBench(QFuture<T> future)
{
    // Sleeps in the event loop: a loop polling the future would spend the CPU time measured
    // here, and on one core take it from the database thread.
    awaitFuture(future);
    return future.result();
}

const QStringList &benchVariables()
{
    // Built on the first call and then shared, so later iterations do not pay for making the list.
    static const QStringList variables{
        QStringLiteral("oura.activity.steps"),  QStringLiteral("oura.activity.calories_total"),
        QStringLiteral("polar.activity.steps"), QStringLiteral("polar.activity.calories_total"),
        QStringLiteral("garmin.activity.steps"), QStringLiteral("garmin.activity.calories_total")};
    return variables;
}

void BM_ActivityQueryTenYears(benchmark::State &state)
{
    // Declared before the database so that it is destroyed after it: the folder is removed only
    // once the database object is gone.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    fillActivityBench(db, kTenYears, false);
    const QDateTime from(kActivityBenchFirstDay, QTime(0, 0));
    // Midnight after the last filled day, 2025-01-01, for which there are no rows.
    const QDateTime to(kActivityBenchFirstDay.addDays(kTenYears), QTime(0, 0));
    const QStringList integrations{QStringLiteral("oura"), QStringLiteral("polar"), QStringLiteral("garmin")};
    for (auto _ : state) {
        const ValueList rows = awaitBench(getActivitySummariesForRangeMap(db, from, to, false, integrations, benchVariables()));
        // One row per provider and day is expected, 3 x 3653 = 10,959. A read that lost rows would
        // look fast, so it is reported as an error instead of a time.
        if (rows.size() != size_t(3 * kTenYears))
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(rows);
    }
}
// CPU time is taken for the whole process because the database works on a thread of its own, which
// the benchmark thread's CPU time would leave out.
BENCHMARK(BM_ActivityQueryTenYears)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ActivityRawSelectTenYears(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    fillActivityBench(db, kTenYears, false);
    // The raw statements bind the range as epoch seconds, while the metric query takes QDateTime
    // values.
    const qint64 from = QDateTime(kActivityBenchFirstDay, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 to = QDateTime(kActivityBenchFirstDay.addDays(kTenYears), QTime(0, 0)).toSecsSinceEpoch();
    for (auto _ : state) {
        // Starts from zero in each iteration, since the check below compares the sum of the three
        // selects with one full read.
        size_t count = 0;
        for (const char *sql :
             {"SELECT id, day, steps, total_calories FROM oura_activity_summary WHERE day BETWEEN ? AND ?",
              "SELECT id, date, active_steps, calories FROM polar_activity_summary WHERE date BETWEEN ? AND ?",
              "SELECT summary_id, day, steps, active_kilocalories, bmr_kilocalories FROM garmin_daily_activity_entities "
              "WHERE day BETWEEN ? AND ?"})
            count += db.select(QString::fromLatin1(sql), {from, to}).result().size();
        if (count != size_t(3 * kTenYears))
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ActivityRawSelectTenYears)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PolarYearWithMinuteHeartRate(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    fillActivityBench(db, 365, true);
    const QDateTime from(kActivityBenchFirstDay, QTime(0, 0));
    const QDateTime to(kActivityBenchFirstDay.addDays(365), QTime(0, 0).addSecs(-1));
    for (auto _ : state) {
        const std::vector<DailyActivity> days =
            awaitBench(getDailyActivitySummariesForRange(db, from, to, true, QStringList{QStringLiteral("polar")}));
        // Checks the first day's samples too, so a read that returned the days without their heart
        // rate would not pass.
        if (days.size() != 365u || days.front().hrSamples.size() != 1440u)
            state.SkipWithError("days or samples missing");
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_PolarYearWithMinuteHeartRate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace zavoriz

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    zavoriz::pinLocalTimeZone();   // as the app does: local times without a look at the zone file each
    // Has to exist before the benchmarks run, because awaitBench waits in the event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
