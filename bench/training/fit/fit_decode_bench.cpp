// MB/s of FitFile::fromBytes on a four-hour activity file with one record per second (position,
// altitude, heart rate, cadence, distance, speed, power, a developer field), laps and a session.
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/fit_sample_file.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<uint8_t> &activity()
{
    static const std::vector<uint8_t> bytes = fittest::makeActivityFile(4 * 3600);
    return bytes;
}

void fitDecode(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = activity();
    for (auto _ : state) {
        auto file = fit::FitFile::fromBytes(bytes);
        if (!file)
            state.SkipWithError(file.error().message.c_str());
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Decoding plus reading the values an activity import reads from every record.
void fitDecodeAndReadRecords(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = activity();
    for (auto _ : state) {
        auto file = fit::FitFile::fromBytes(bytes);
        if (!file) {
            state.SkipWithError(file.error().message.c_str());
            break;
        }
        double sum = 0;
        for (const fit::FitRecord &r : file->records) {
            if (r.isDefinition() || r.message.globalId() != fit::RecordMessage::globalNumber)
                continue;
            const fit::RecordMessage record{r.message};
            sum += double(record.timestamp().value_or(0)) + record.heartRate().value_or(0) +
                   record.power().value_or(0) + record.cadence().value_or(0) + record.speed().value_or(0) +
                   record.distance().value_or(0) + record.altitude().value_or(0) +
                   record.positionLat().value_or(0) + record.positionLong().value_or(0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(fitDecode)->Name("fit_decode")->Unit(benchmark::kMillisecond);
BENCHMARK(fitDecodeAndReadRecords)->Name("fit_decode_and_read_records")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
