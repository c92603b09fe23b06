/*
 * Times applyFiltersToMaps on generated rows and reports the row tests as a rate. The rows and the
 * three filters are built once, before the timed loop. Each iteration then filters the full set by
 * the first filter alone and afterwards by all three.
 */
#include "core/row_filters.h"

#include <benchmark/benchmark.h>

using namespace zavoriz;

namespace {

// 20,000 query rows of 60 keys (metric variable strings plus "domainType" and "id").
ValueList benchRows()
{
    ValueList rows;
    rows.reserve(20000);
    const QDateTime start(QDate(2020, 1, 1), QTime(7, 0));
    for (int i = 0; i < 20000; ++i) {
        ValueMap row;
        row.insert(QStringLiteral("domainType"), QStringLiteral("training"));
        row.insert(QStringLiteral("id"), QString::number(i));
        // The rows are one hour apart, so 20,000 of them run from January 2020 into April 2022 and
        // the date in the second filter falls inside that span.
        row.insert(QStringLiteral("garmin.training.start_time"), start.addSecs(qint64(i) * 3600));
        row.insert(QStringLiteral("garmin.training.type"), i % 3 == 0 ? QStringLiteral("running") : QStringLiteral("cycling"));
        // metric_40 holds i % 97 + 40, so it is above the first filter's 60 where i % 97 is 21 or
        // more: 76 rows in every 97.
        for (int k = 0; k < 56; ++k)
            row.insert(QStringLiteral("garmin.training.metric_%1").arg(k), double(i % 97) + k);
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

// Row tests per second: each row against each filter.
void BM_ApplyFiltersToMaps(benchmark::State &state)
{
    const ValueList rows = benchRows();
    const ZavorizFilters filters{
        ZavorizFilter(QStringLiteral("metric_40"), QuerableItemFilterComparison::MoreThan, {Value("60")}, QStringLiteral("a")),
        ZavorizFilter(QStringLiteral("start_time"), QuerableItemFilterComparison::MoreThan, {Value("1.6.2020")}, QStringLiteral("b")),
        ZavorizFilter(QStringLiteral("type"), QuerableItemFilterComparison::Equal, {Value("running"), Value("run")}, QStringLiteral("c")),
    };
    int64_t tests = 0;
    for (auto _ : state) {
        // Every row meets the first filter; the later ones see what is left.
        ValueList kept = applyFiltersToMaps(rows, {filters[0]});
        tests += int64_t(rows.size());
        benchmark::DoNotOptimize(kept);
        kept = applyFiltersToMaps(rows, filters);
        // The count is nominal: 20,000 + 3 * 20,000 = 80,000 tests per iteration, however many
        // rows the filters drop.
        tests += int64_t(rows.size()) * 3;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["row_tests_per_s"] = benchmark::Counter(double(tests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyFiltersToMaps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
