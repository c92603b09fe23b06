/*
 * Times the JSON reader and writer of Value, and key lookup in ValueMap. Two benchmarks share the
 * text of one generated year of rows, one parsing it and the other writing it back; two more use a
 * million keys, where a cost that grows faster than the input shows plainly. Input is prepared
 * before each timed loop.
 */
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
    // Bytes of JSON text read over all iterations, which the library turns into a throughput
    // figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseQueryRows);

void BM_WriteQueryRows(benchmark::State &state)
{
    // The dereference relies on the parse having succeeded. The writer is timed on values that
    // came from the parser.
    const Value rows = *Value::parseJson(yearOfRows());
    for (auto _ : state)
        benchmark::DoNotOptimize(rows.toJsonText());
}
BENCHMARK(BM_WriteQueryRows);

// One JSON object of a million keys: reading it must stay linear (under a second).
void BM_ParseObjectOfMillionKeys(benchmark::State &state)
{
    QByteArray text = "{";
    for (int i = 0; i < 1000000; ++i) {
        // A comma goes before each key but the first, giving {"key0":0,"key1":1} and so on.
        if (i)
            text += ',';
        text += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    text += '}';
    for (auto _ : state) {
        const auto value = Value::parseJson(text);
        // The size check also catches an object that was read with keys lost or merged.
        if (!value || value->size() != 1000000)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseObjectOfMillionKeys)->Unit(benchmark::kMillisecond);

// Lookups of every key of a map of a million keys.
void BM_LookupMillionKeys(benchmark::State &state)
{
    zavoriz::ValueMap map;
    // The key strings are made up front, so the timed loop measures lookups and not string
    // formatting.
    std::vector<QString> keys;
    for (int i = 0; i < 1000000; ++i) {
        keys.push_back(QStringLiteral("key%1").arg(i));
        map.insert(keys.back(), i);
    }
    for (auto _ : state) {
        // The sum uses each looked-up value. It reaches 499,999,500,000, which needs 64 bits.
        int64_t sum = 0;
        for (const QString &key : keys)
            sum += map.value(key).toInt();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LookupMillionKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
