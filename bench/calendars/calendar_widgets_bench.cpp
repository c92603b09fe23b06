// The data steps of the calendar and list widgets over ten years of daily rows (3,653), the
// work each fetch does on its answer.
#include "home/widgets/calendar/basic_calendar_data.h"
#include "home/widgets/calendar/progress_calendar_data.h"
#include "home/widgets/data_table/data_table_data.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zavoriz;

// Ten years from 2015-01-01 with three leap days (2016, 2020, 2024): 10 * 365 + 3 = 3653, so the
// last row falls on 2024-12-31.
constexpr int kDays = 3653;
const QDate kFirst(2015, 1, 1);

ValueList dailyRows()
{
    ValueList rows;
    rows.reserve(kDays);
    // Each value is derived from i, so all runs see the same data. Sleep scores cycle through 60
    // to 99. Since i stays below 7000, distances climb from 5000 to 8652 without a repeat, which
    // leaves no ties when the table orders by them.
    for (int i = 0; i < kDays; ++i) {
        rows.push_back(Value::map({{"date", Value(QDateTime(kFirst.addDays(i), QTime(0, 0)))},
                                   {"domainType", "training"},
                                   {"id", QStringLiteral("s%1").arg(i)},
                                   {"garmin.training.id", QStringLiteral("s%1").arg(i)},
                                   {"garmin.training.type", "Running"},
                                   {"garmin.training.start_time", Value(QDateTime(kFirst.addDays(i), QTime(7, 30)))},
                                   {"garmin.training.duration", 3600 + i % 600},
                                   {"garmin.training.distance", 5000.0 + i % 7000},
                                   {"oura.sleep.score", 60.0 + i % 40}}));
    }
    return rows;
}

std::vector<TagModel> someTags()
{
    std::vector<TagModel> tags;
    // Every tenth day from 0 to 3650 gets a tag, 366 in all, each at the same local midnight as
    // that day's row.
    for (int i = 0; i < kDays; i += 10) {
        TagModel tag;
        tag.id = QString::number(i);
        tag.startDay = QDateTime(kFirst.addDays(i), QTime(0, 0));
        tags.push_back(tag);
    }
    return tags;
}

void BM_ProgressCalendarInputs(benchmark::State &state)
{
    const ValueList rows = dailyRows();
    const std::vector<TagModel> tags = someTags();
    ZavorizWidget widget;
    widget.queryVariable = TextQueryVariable{QStringLiteral("oura.sleep.score"), CalculationType::Sum, CalculationTimeType::Daily};
    ProgressTarget target;
    // Lies inside the 60 to 99 spread of the scores, so the days fall on both sides of the target.
    target.target = 90;
    widget.progressTarget = target;
    for (auto _ : state) {
        std::vector<CalendarInput> inputs = convertToCalendarInputs(widget, rows, tags);
        // Both bounds come from the whole input list and must be known before the first colour is
        // computed.
        const double maxValue = progressCalendarMaxValue(inputs);
        const double minValue = progressCalendarMinValue(inputs);
        // QRgb is unsigned, so the sum simply wraps. It only ties every colour to a result that
        // the compiler has to keep.
        QRgb sum = 0;
        for (const CalendarInput &input : inputs)
            sum += progressCalendarColor(input, maxValue, minValue).rgba();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProgressCalendarInputs)->Unit(benchmark::kMillisecond);

void BM_BasicCalendarDays(benchmark::State &state)
{
    const ValueList rows = dailyRows();
    const std::vector<TagModel> tags = someTags();
    ZavorizVariable sleep;
    sleep.variable = QStringLiteral("oura.sleep.score");
    sleep.name = QStringLiteral("Sleep");
    // The end is the midnight of the last row's day, hence kDays - 1.
    const DateTimeRange range{QDateTime(kFirst, QTime(0, 0)), QDateTime(kFirst.addDays(kDays - 1), QTime(0, 0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(buildBasicCalendarDays(range, {sleep}, rows, {}, tags, rows));
}
BENCHMARK(BM_BasicCalendarDays)->Unit(benchmark::kMillisecond);

void BM_DataTableRows(benchmark::State &state)
{
    const ValueList rows = dailyRows();
    for (auto _ : state) {
        // rows is const, so every iteration starts from the same ascending order and repeats the
        // same work.
        ValueList shown = orderAndCutTableRows(rows, QStringLiteral("garmin.training.distance"), std::nullopt, 500);
        benchmark::DoNotOptimize(trainingSessionIdsOf(shown));
    }
}
BENCHMARK(BM_DataTableRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    // Must come before the benchmarks run, because their rows and tags build QDateTime values in
    // local time. kFirst is a bare date and does not depend on the zone.
    zavoriz::pinLocalTimeZone();   // as the app does at start
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
