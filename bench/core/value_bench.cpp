#include "core/value.h"

#include <benchmark/benchmark.h>

using zavoriz::Value;
using zavoriz::ValueList;

namespace {

// A year of daily query rows, the shape the metric pipeline passes around.
QByteArray yearOfRows()
{
    ValueList rows;
    for (int day = 0; day < 365; ++day) {
        rows.push_back(Value::map({{"domainType", "training"},
                                   {"id", QStringLiteral("session-%1").arg(day)},
                                   {"date", QStringLiteral("2026-01-01T06:00:00.000Z")},
                                   {"garmin.training.hr_avg", 140 + day % 20},
                                   {"garmin.training.distance", 10000.5 + day},
                                   {"garmin.training.duration", 3600 + day}}));
    }
    return Value(std::move(rows)).toJsonText();
}

void BM_ParseQueryRows(benchmark::State &state)
{
    const QByteArray text = yearOfRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(Value::parseJson(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseQueryRows);

void BM_WriteQueryRows(benchmark::State &state)
{
    const Value rows = *Value::parseJson(yearOfRows());
    for (auto _ : state)
        benchmark::DoNotOptimize(rows.toJsonText());
}
BENCHMARK(BM_WriteQueryRows);

}  // namespace

BENCHMARK_MAIN();
