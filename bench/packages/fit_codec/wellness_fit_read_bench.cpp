#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/utils/crc.h"

#include "packages/fit_codec/wellness_files.h"

#include <benchmark/benchmark.h>

namespace {

// One day of monitoring at one message a minute, with steps, calories, distance and heart rate.
const wellness::Bytes &monitoringDay()
{
    static const wellness::Bytes bytes = [] {
        const int64_t start = wellness::localMs(2024, 3, 5, 0, 0);
        std::vector<fit::DataMessage> messages;
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const double m = minute;
            messages.push_back(
                wellness::monitoring(start + int64_t(minute) * 60000, {{5, minute % 3 == 0 ? 1.0 : 6.0},
                                                                       {3, 8 * m},
                                                                       {1, 1500 + m / 2},
                                                                       {19, m / 3},
                                                                       {2, 5.5 * m},
                                                                       {4, 30 * m},
                                                                       {7, double(minute % 4)},
                                                                       {27, 55 + double(minute % 40)},
                                                                       {33, m / 60},
                                                                       {34, m / 120}}));
        }
        return wellness::encode(messages);
    }();
    return bytes;
}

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

BENCHMARK_MAIN();
