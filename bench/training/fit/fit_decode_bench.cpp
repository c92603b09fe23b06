// The FIT codec against the floor any decoder must pay: one CRC-16 pass over the same bytes (the
// decoder checks every file's CRC), measured in the same run. Two inputs:
// - the real files of the fixtures (devices' own files), all in memory: decoding, and every value
//   of every field through the generic API (the field numbers of each message, the values of
//   each appended to one vector per message, then read; and one field at a time, as first
//   measured);
// - a generated four-hour activity file with one record per second (position, altitude, heart
//   rate, cadence, distance, speed, power, a developer field), laps and a session: decoding, and
//   the reads of the values an activity import takes from every record, as the import reads them
//   (a plan of the fields) and through the typed getters.
// Compare each bytes_per_second with its input's crc16 line; "cold" is the first pass of the
// process (run the binary with --benchmark_filter=NAME to see one alone; crc16_cold is the
// anchor's first pass).
#include "training/fit/codec/crc.h"
#include "training/fit/codec/field_plan.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/fit_sample_file.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes &activity()
{
    static const Bytes bytes = fittest::makeActivityFile(4 * 3600);
    return bytes;
}

// Every .fit file of the fixture folders whose CRC holds (a file with a broken CRC is left out:
// the decoder stops at its end), in name order. Read only, so the cold passes find nothing decoded.
const std::vector<Bytes> &realFiles()
{
    static const std::vector<Bytes> files = [] {
        std::vector<std::filesystem::path> paths;
        for (const char *folder : {"tests/fixtures/fit", "tests/training/fit/fixtures"}) {
            const std::filesystem::path dir = std::filesystem::path(ZAVORIZ_SOURCE_DIR) / folder;
            std::error_code error;
            for (const auto &entry : std::filesystem::directory_iterator(dir, error))
                if (entry.path().extension() == ".fit")
                    paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        std::vector<Bytes> out;
        for (const auto &path : paths) {
            std::ifstream in(path, std::ios::binary);
            Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The CRC of a whole file, its stored CRC included, is 0 when they agree.
            if (bytes.size() > 14 && fit::crc16(bytes) == 0)
                out.push_back(std::move(bytes));
        }
        return out;
    }();
    return files;
}

int64_t byteCount(const std::vector<Bytes> &files)
{
    int64_t total = 0;
    for (const Bytes &b : files)
        total += int64_t(b.size());
    return total;
}

// The anchor: the CRC of each file, as the decoder computes it.
uint64_t crcPass(const std::vector<Bytes> &files)
{
    uint64_t sum = 0;
    for (const Bytes &b : files)
        sum += fit::crc16(b);
    return sum;
}

uint64_t decodeAll(const std::vector<Bytes> &files)
{
    uint64_t records = 0;
    for (const Bytes &b : files) {
        auto file = fit::FitFile::fromBytes(b);
        records += file ? file->records.size() : 0;
    }
    return records;
}

// A value folded into a checksum: converted as a reader of numbers converts it, then added as
// bits. An integer sum, so that the reading of values, not a chain of floating-point additions
// held in memory across the reader's calls, is what the loops below measure.
uint64_t folded(const fit::FieldValue &v)
{
    return std::bit_cast<uint64_t>(fit::toDouble(v).value_or(1));
}

// Calls read(message) for each data message of the file, in order.
template <typename Read> void forEachDataMessage(const fit::FitFile &file, Read read)
{
    for (const fit::FitRecord &r : file.records)
        if (!r.isDefinition())
            read(r.message);
}

// How many of the message's developer fields hold a value. Inline, as in the loops it serves.
[[gnu::always_inline]] inline int developerValues(const fit::DataMessage &message)
{
    int count = 0;
    for (const fit::DeveloperField &d : message.developerFields())
        count += d.field.getValue() ? 1 : 0;
    return count;
}

// Every value of every field of every data message, through the generic API: each field's values
// appended to one vector per message (as a reader of many fields reuses one), then read.
uint64_t readEveryValue(const fit::FitFile &file, std::vector<fit::FieldValue> &values)
{
    uint64_t sum = 0;
    forEachDataMessage(file, [&](const fit::DataMessage &message) {
        values.clear();
        message.forEachFieldNumber([&](uint8_t number) { message.appendValues(number, values); });
        for (const fit::FieldValue &v : values)
            sum += folded(v);
        sum += uint64_t(developerValues(message));
    });
    return sum;
}

// The same one field at a time: the vector cleared, filled and read for each field, the values
// summed as reals (the loop this bench measured first).
double readEveryValueFieldByField(const fit::FitFile &file, std::vector<fit::FieldValue> &values)
{
    double sum = 0;
    forEachDataMessage(file, [&](const fit::DataMessage &message) {
        message.forEachFieldNumber([&](uint8_t number) {
            values.clear();
            message.appendValues(number, values);
            for (const fit::FieldValue &v : values)
                sum += fit::toDouble(v).value_or(1);
        });
        sum += developerValues(message);
    });
    return sum;
}

// The same through field objects: fields(), then each field's own values.
double readEveryValueThroughFields(const fit::FitFile &file)
{
    double sum = 0;
    forEachDataMessage(file, [&](const fit::DataMessage &message) {
        for (const fit::Field &f : message.fields())
            for (const fit::FieldValue &v : f.getValues())
                sum += fit::toDouble(v).value_or(1);
        sum += developerValues(message);
    });
    return sum;
}

uint64_t decodeAndReadEveryValue(const std::vector<Bytes> &files)
{
    uint64_t sum = 0;
    std::vector<fit::FieldValue> values;
    for (const Bytes &b : files) {
        auto file = fit::FitFile::fromBytes(b);
        if (file)
            sum += readEveryValue(file.value(), values);
    }
    return sum;
}

// The values an activity import reads from every record, read as the import reads them: one
// plan of the fields for the whole file.
double readRecords(const fit::FitFile &file)
{
    using Read = fit::FieldPlan::Read;
    fit::FieldPlan plan({{253, Read::Timestamp},
                         {3, Read::Integer},
                         {7, Read::Integer},
                         {4, Read::Integer},
                         {6, Read::Real},
                         {5, Read::Real},
                         {2, Read::Real},
                         {0, Read::Real},
                         {1, Read::Real}});
    std::array<fit::FieldPlan::Value, 9> values{};
    double sum = 0;
    for (const fit::FitRecord &r : file.records) {
        if (r.isDefinition() || r.message.globalId() != fit::RecordMessage::globalNumber)
            continue;
        plan.read(r.message, values);
        sum += double(values[0].integer) + double(values[1].integer + values[2].integer + values[3].integer) +
               values[4].real + values[5].real + values[6].real + values[7].real + values[8].real;
    }
    return sum;
}

// The same values through the typed getters of a RecordMessage made for each record.
double readRecordsThroughGetters(const fit::FitFile &file)
{
    double sum = 0;
    for (const fit::FitRecord &r : file.records) {
        if (r.isDefinition() || r.message.globalId() != fit::RecordMessage::globalNumber)
            continue;
        const fit::RecordMessage record{r.message};
        sum += double(record.timestamp().value_or(0)) + record.heartRate().value_or(0) +
               record.power().value_or(0) + record.cadence().value_or(0) + record.speed().value_or(0) +
               record.distance().value_or(0) + record.altitude().value_or(0) +
               record.positionLat().value_or(0) + record.positionLong().value_or(0);
    }
    return sum;
}

double decodeAndReadRecords(const Bytes &bytes)
{
    auto file = fit::FitFile::fromBytes(bytes);
    return file ? readRecords(file.value()) : 0;
}

template <typename Run> void measure(benchmark::State &state, int64_t bytes, Run run)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// One pass in a fresh process: what the first file a person opens costs.
template <typename Run> void measureCold(benchmark::State &state, int64_t bytes, Run run)
{
    static bool done = false;
    for (auto _ : state) {
        if (done) {
            state.SkipWithError("cold runs once per process");
            break;
        }
        done = true;
        benchmark::DoNotOptimize(run());
    }
    state.SetBytesProcessed(bytes);
}

void realCrc(benchmark::State &state)
{
    const auto &files = realFiles();
    measure(state, byteCount(files), [&] { return crcPass(files); });
    state.counters["files"] = double(files.size());
}

void realDecode(benchmark::State &state)
{
    const auto &files = realFiles();
    measure(state, byteCount(files), [&] { return decodeAll(files); });
}

void realEveryValue(benchmark::State &state)
{
    const auto &files = realFiles();
    measure(state, byteCount(files), [&] { return decodeAndReadEveryValue(files); });
}

void realEveryValueFieldByField(benchmark::State &state)
{
    const auto &files = realFiles();
    measure(state, byteCount(files), [&] {
        double sum = 0;
        std::vector<fit::FieldValue> values;
        for (const Bytes &b : files)
            if (auto file = fit::FitFile::fromBytes(b))
                sum += readEveryValueFieldByField(file.value(), values);
        return sum;
    });
}

void realEveryValueThroughFields(benchmark::State &state)
{
    const auto &files = realFiles();
    measure(state, byteCount(files), [&] {
        double sum = 0;
        for (const Bytes &b : files)
            if (auto file = fit::FitFile::fromBytes(b))
                sum += readEveryValueThroughFields(file.value());
        return sum;
    });
}

void realEveryValueCold(benchmark::State &state)
{
    const auto &files = realFiles();
    measureCold(state, byteCount(files), [&] { return decodeAndReadEveryValue(files); });
}

void realCrcCold(benchmark::State &state)
{
    const auto &files = realFiles();
    measureCold(state, byteCount(files), [&] { return crcPass(files); });
}

void realDecodeCold(benchmark::State &state)
{
    const auto &files = realFiles();
    measureCold(state, byteCount(files), [&] { return decodeAll(files); });
}

void activityCrcCold(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measureCold(state, int64_t(bytes.size()), [&] { return fit::crc16(bytes); });
}

void activityDecodeCold(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measureCold(state, int64_t(bytes.size()), [&] {
        auto file = fit::FitFile::fromBytes(bytes);
        return file ? file->records.size() : 0;
    });
}

void activityCrc(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measure(state, int64_t(bytes.size()), [&] { return fit::crc16(bytes); });
}

void activityDecode(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measure(state, int64_t(bytes.size()), [&] {
        auto file = fit::FitFile::fromBytes(bytes);
        return file ? file->records.size() : 0;
    });
}

void activityDecodeAndReadRecords(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measure(state, int64_t(bytes.size()), [&] { return decodeAndReadRecords(bytes); });
}

void activityDecodeAndReadRecordsThroughGetters(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measure(state, int64_t(bytes.size()), [&] {
        auto file = fit::FitFile::fromBytes(bytes);
        return file ? readRecordsThroughGetters(file.value()) : 0;
    });
}

void activityDecodeAndReadRecordsCold(benchmark::State &state)
{
    const Bytes &bytes = activity();
    measureCold(state, int64_t(bytes.size()), [&] { return decodeAndReadRecords(bytes); });
}

} // namespace

// The cold passes first, before anything else has warmed the allocator and the caches. Each is
// the first of its process only when run alone (--benchmark_filter=NAME): the anchors' first
// passes too.
BENCHMARK(realEveryValueCold)->Name("real_files/every_value_cold")->Iterations(1);
BENCHMARK(activityDecodeAndReadRecordsCold)->Name("activity/decode_and_read_records_cold")->Iterations(1);
BENCHMARK(realDecodeCold)->Name("real_files/decode_cold")->Iterations(1);
BENCHMARK(activityDecodeCold)->Name("activity/decode_cold")->Iterations(1);
BENCHMARK(realCrcCold)->Name("real_files/crc16_cold")->Iterations(1);
BENCHMARK(activityCrcCold)->Name("activity/crc16_cold")->Iterations(1);
BENCHMARK(realCrc)->Name("real_files/crc16");
BENCHMARK(realDecode)->Name("real_files/decode");
BENCHMARK(realEveryValue)->Name("real_files/decode_and_every_value");
BENCHMARK(realEveryValueFieldByField)->Name("real_files/decode_and_every_value_field_by_field");
BENCHMARK(realEveryValueThroughFields)->Name("real_files/decode_and_every_value_through_fields");
BENCHMARK(activityCrc)->Name("activity/crc16")->Unit(benchmark::kMillisecond);
BENCHMARK(activityDecode)->Name("fit_decode")->Unit(benchmark::kMillisecond);
BENCHMARK(activityDecodeAndReadRecords)->Name("fit_decode_and_read_records")->Unit(benchmark::kMillisecond);
BENCHMARK(activityDecodeAndReadRecordsThroughGetters)
    ->Name("fit_decode_and_read_records_through_getters")
    ->Unit(benchmark::kMillisecond);

// The heap set up as the app sets it up first thing, once the inputs are made (so that the first
// pass does not take over the blocks their making freed).
int main(int argc, char **argv)
{
    (void)realFiles();
    (void)activity();
    zavoriz::setUpHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
