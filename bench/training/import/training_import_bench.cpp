#include "data/database.h"
#include "training/data/save_training_session.h"
#include "training/import/import_training_files.h"
#include "training/fit/import/fit_parser.h"
#include "training/fit_import/fit_activity_writer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace zavoriz;

// One-hour Garmin runs with GPS, one record per second and a lap every 15 minutes; each
// iteration imports a file of its own (distinct ids) so every save inserts a new session.
// Figures: files_per_second of the parse alone (target 500/s) and of the whole import (decode,
// convert, save; target 100/s per core): the import as the app runs it (files read from disk,
// their sessions saved in batches with one commit each) and one file at a time, each save
// committed on its own. Run pinned to one core as well:
//   taskset -c 2 build/bench/bench_training_import
const std::vector<std::vector<uint8_t>> &files()
{
    static const std::vector<std::vector<uint8_t>> made = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < 8; ++i) {
            fitwrite::FileIdParams params;
            params.timeCreated = fitwrite::kStartMs + int64_t(i) * 86400000;
            out.push_back(fitwrite::runActivity(3600, 900, true, false, params));
        }
        return out;
    }();
    return made;
}

void ImportOneHourFitFiles(benchmark::State &state)
{
    files(); // made before the clock runs
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    database.open().waitForFinished();
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> &file = files()[size_t(n++) % files().size()];
        ActivityParseResult parsed = parseFit(std::span<const uint8_t>(file));
        if (!parsed.session) {
            state.SkipWithError("import failed");
            break;
        }
        parsed.session->id += QString::number(n); // a new session each time
        saveTrainingSession(database, *parsed.session, true).waitForFinished();
        bytes += file.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ImportOneHourFitFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The import of a picked set of files (importTrainingFilesNow): each iteration imports 16 new
// one-hour files from disk, written before the clock runs.
void ImportFilesAsTheAppDoes(benchmark::State &state)
{
    constexpr int kFiles = 16;
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    database.open().waitForFinished();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList paths;
        for (int i = 0; i < kFiles; ++i, ++n) {
            fitwrite::FileIdParams params;
            params.timeCreated = fitwrite::kStartMs + int64_t(n) * 86400000;
            const std::vector<uint8_t> bytes = fitwrite::runActivity(3600, 900, true, false, params);
            paths << dir.filePath(QStringLiteral("ride%1.fit").arg(n));
            QFile file(paths.back());
            if (!file.open(QIODevice::WriteOnly))
                state.SkipWithError("cannot write the files");
            file.write(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        }
        state.ResumeTiming();
        for (const FileImportOutcome &outcome : importTrainingFilesNow(database, paths))
            if (outcome.result != FileImportOutcome::Result::Saved)
                state.SkipWithError("a file was not saved");
    }
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(ImportFilesAsTheAppDoes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void ParseOneHourFitFile(benchmark::State &state)
{
    const std::vector<uint8_t> &file = files().front();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFit(std::span<const uint8_t>(file)));
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ParseOneHourFitFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Peak resident memory since the last reset, in MB (the kernel's high-water mark of this
// process; writing "5" to clear_refs resets it).
double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Parses and saves `file` in each iteration; counters: file_MB and peak_MB (the process's peak
// resident memory during the import, the bench's own data included).
void importFileInEachIteration(benchmark::State &state, const std::vector<uint8_t> &file)
{
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    database.open().waitForFinished();
    double peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        ActivityParseResult parsed = parseFit(std::span<const uint8_t>(file));
        if (!parsed.session) {
            state.SkipWithError("import failed");
            break;
        }
        saveTrainingSession(database, std::move(*parsed.session), true).waitForFinished();
        peak = std::max(peak, peakResidentMegabytes());
    }
    state.counters["file_MB"] = double(file.size()) / (1 << 20);
    state.counters["peak_MB"] = peak;
}

// A 5 MB file of one-byte records (plus a file_id and a session): the import's peak memory must
// stay within 64 MB plus 20 times the file size (counter bound_MB).
void ImportFileOfTinyRecords(benchmark::State &state)
{
    const std::vector<uint8_t> file = fitwrite::tinyRecordsFile(size_t(5) << 20);
    importFileInEachIteration(state, file);
    state.counters["bound_MB"] = 64 + 20 * double(file.size()) / (1 << 20);
}
BENCHMARK(ImportFileOfTinyRecords)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A 12 MB file of two million one-second records of timestamp and heart rate, parsed and saved:
// the import's time and its peak memory (the target: about ten times the file).
void ImportFileOfHeartRateRecords(benchmark::State &state)
{
    importFileInEachIteration(state, fitwrite::heartRateRecordsFile(2'000'000));
}
BENCHMARK(ImportFileOfHeartRateRecords)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
