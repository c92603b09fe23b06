// The providers' merges of one answer with another by its day: 8,000 Oura sleep periods with
// their daily summaries, 8,000 Polar nights with their recharge records, and three Oura lists
// of 8,000 days joined by day (target: each under 50 ms, growing with the records, not with
// their square).

#include "activity/provider_json.h"
#include "sleep/oura/oura_sleep_sync.h"
#include "sleep/polar/polar_sleep_sync.h"

#include <benchmark/benchmark.h>

#include <QDate>

namespace zavoriz {
namespace {

constexpr int kMergeBenchRecords = 8000;

QString benchDay(int i)
{
    return QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate);
}

// `count` records, the i-th of day i (shuffled so that no list is in the order of another).
ValueList dayRecords(int count, const QString &dayKey, const QString &idPrefix, int stride)
{
    ValueList records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int day = int((qint64(i) * stride) % count);
        Value record;
        record["id"] = idPrefix + QString::number(day);
        record[dayKey] = benchDay(day);
        record["score"] = 60 + day % 40;
        records.push_back(std::move(record));
    }
    return records;
}

void BM_OuraSleepMerge(benchmark::State &state)
{
    const ValueList periods = dayRecords(kMergeBenchRecords, QStringLiteral("day"), QStringLiteral("p"), 1);
    const ValueList summaries = dayRecords(kMergeBenchRecords, QStringLiteral("day"), QStringLiteral("d"), 7919);
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeOuraSleepWithDailySleep(periods, summaries));
}
BENCHMARK(BM_OuraSleepMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PolarSleepMerge(benchmark::State &state)
{
    const ValueList nights = dayRecords(kMergeBenchRecords, QStringLiteral("date"), QStringLiteral("n"), 1);
    const ValueList recharges = dayRecords(kMergeBenchRecords, QStringLiteral("date"), QStringLiteral("r"), 7919);
    for (auto _ : state)
        benchmark::DoNotOptimize(mergePolarSleepWithRecharge(nights, recharges));
}
BENCHMARK(BM_PolarSleepMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OuraDaysMerge(benchmark::State &state)
{
    const ValueList stress = dayRecords(kMergeBenchRecords, QStringLiteral("day"), QStringLiteral("s"), 1);
    const ValueList resilience = dayRecords(kMergeBenchRecords, QStringLiteral("day"), QStringLiteral("r"), 7919);
    const ValueList readiness = dayRecords(kMergeBenchRecords, QStringLiteral("day"), QStringLiteral("e"), 6007);
    for (auto _ : state)
        benchmark::DoNotOptimize(provider_json::mergeByDay({&stress, &resilience, &readiness}));
}
BENCHMARK(BM_OuraDaysMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zavoriz
