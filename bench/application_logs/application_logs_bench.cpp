// Reading and parsing a day's log file as the log viewer does: lines per second.
#include "application_logs/application_log.h"
#include "application_logs/application_log_provider.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Every field is derived from the line index, so each run parses identical text.
QByteArray logFileText(int lines)
{
    static const char *levels[] = {"DEBUG", "INFO", "WARNING", "ERROR"};
    static const char *tags[] = {"sync", "database", "startup", "http"};
    QByteArray text;
    // About 90 bytes a line is an estimate that spares repeated regrowth; longer text would still
    // fit by growing.
    text.reserve(lines * 90);
    for (int i = 0; i < lines; ++i) {
        // Wraps after a day so the hour stays within 00 to 23: index 3725 gives 01:02:05.725, and
        // index 86400 starts again at 00:00:00.
        const int second = i % 86400;
        text += QStringLiteral("2024-05-01T%1:%2:%3.%4 %5 %6 Request %7 finished after %8 ms with status 200\n")
                    .arg(second / 3600, 2, 10, QLatin1Char('0'))
                    .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 1000, 3, 10, QLatin1Char('0'))
                    .arg(QLatin1String(levels[i % 4]), QLatin1String(tags[i % 3]))
                    .arg(i)
                    .arg(i % 977)
                    .toUtf8();
        // Starting with index 0, so 100,000 entries bring 2,000 extra lines that carry no
        // timestamp.
        if (i % 50 == 0)
            text += "    a continuation line of a multi-line message\n";
    }
    return text;
}

void BM_ReadAndParseLogFile(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("zavoriz_logs_2024-05-01.txt"));
    {
        // The scope closes the file, flushing its buffered text before the timed loop reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(logFileText(lines));
    }
    // Sums the entries the reader returns over all iterations, not the physical lines written.
    qsizetype parsed = 0;
    for (auto _ : state) {
        const QList<zavoriz::ApplicationLog> logs = zavoriz::readLogFile(path, 0);
        parsed += logs.size();
        benchmark::DoNotOptimize(logs.data());
    }
    state.counters["lines/s"] = benchmark::Counter(double(parsed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndParseLogFile)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Parses one prebuilt line repeatedly, leaving file reading out of the figure.
void BM_ParseLogLine(benchmark::State &state)
{
    const QString line = QStringLiteral("2024-05-01T07:30:15.123 WARNING sync Garmin answered 429; retrying in 30 s");
    for (auto _ : state)
        benchmark::DoNotOptimize(zavoriz::ApplicationLog::fromLogLine(line, 0));
    // Each iteration parses one line, so the iteration count is the line count.
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseLogLine);

} // namespace

BENCHMARK_MAIN();
