#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/utils/crc.h"

#include "packages/fit_codec/wellness_files.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

namespace {

using wellness::monitoringDay;

// The first day parsed in a fresh process (run with --benchmark_filter=cold to see it alone).
void parseMonitoringDayCold(benchmark::State &state)
{
    const wellness::Bytes &bytes = monitoringDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_codec::parseDailyActivity(bytes));
    state.SetBytesProcessed(int64_t(bytes.size()));
}
BENCHMARK(parseMonitoringDayCold)->Name("parseMonitoringDay_cold")->Iterations(1);

// The anchor: one CRC pass over the same bytes, which the reader must make.
void crcOfMonitoringDay(benchmark::State &state)
{
    const wellness::Bytes &bytes = monitoringDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_codec::crc16(bytes, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(crcOfMonitoringDay);

void readMonitoringFile(benchmark::State &state)
{
    const wellness::Bytes &bytes = monitoringDay();
    for (auto _ : state) {
        fit_codec::FitFile file = fit_codec::FitFile::fromBytes(bytes);
        benchmark::DoNotOptimize(file.records().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(readMonitoringFile);

void parseMonitoringDay(benchmark::State &state)
{
    const wellness::Bytes &bytes = monitoringDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_codec::parseDailyActivity(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(parseMonitoringDay);

} // namespace

int main(int argc, char **argv)
{
    // The heap as the app sets it up first thing (one heap, freed memory kept, its first 64 MiB in
    // large pages), set up once the day is made: setting it up merges the small blocks the making
    // freed, which the first parse would otherwise merge at its first large block, though they
    // are none of the reader's.
    monitoringDay();
    zavoriz::setUpHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
