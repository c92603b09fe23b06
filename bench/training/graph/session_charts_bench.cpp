// The session charts on a long session: a generated 6-hour one-second session of seven series
// in 12 laps. Targets: chart points under 10 ms, statistics of a one-hour range under 1 ms.

#include "training/components/graph/session_chart_points.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <cmath>

using namespace zavoriz;

namespace {

TrainingSession longSession()
{
    constexpr int kSeconds = 6 * 3600;
    constexpr int kLaps = 12;
    const qint64 start = QDateTime(QDate(2024, 3, 1), QTime(6, 0)).toMSecsSinceEpoch();
    TrainingSession session;
    session.id = QStringLiteral("bench");
    session.sessions.resize(1);
    for (int l = 0; l < kLaps; ++l) {
        Lap lap;
        lap.id = QString::number(l);
        const int from = l * kSeconds / kLaps;
        const int to = (l + 1) * kSeconds / kLaps;
        for (int s = from; s < to; ++s) {
            const qint64 t = start + qint64(s) * 1000;
            const double speed = 10.0 + 2 * std::sin(s / 300.0);
            lap.hrSamples.set(t, 130 + s % 30);
            lap.speedSamples.set(t, speed);
            lap.paceSamples.set(t, 60.0 / speed);
            lap.powerSamples.set(t, 200.0 + s % 50);
            lap.cadenceSamples.set(t, 85.0 + s % 7);
            lap.distanceSamples.set(t, s * 2.8);
            lap.altitudeSamples.set(t, 300 + 40 * std::sin(s / 900.0));
        }
        lap.startTime = QDateTime::fromMSecsSinceEpoch(start + qint64(from) * 1000);
        session.sessions[0].laps.push_back(std::move(lap));
    }
    return session;
}

const TrainingSession &benchSession()
{
    static const TrainingSession session = longSession();
    return session;
}

void BM_SessionChartPoints(benchmark::State &state)
{
    const TrainingSession &session = benchSession();
    for (auto _ : state) {
        SessionChartData data = prepareSessionChartData(session);
        benchmark::DoNotOptimize(data.points.data());
    }
}
BENCHMARK(BM_SessionChartPoints)->Unit(benchmark::kMillisecond);

void BM_OneHourRangeStatistics(benchmark::State &state)
{
    const SessionChartData data = prepareSessionChartData(benchSession());
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(data.firstMs() + 2 * 3600 * 1000);
    const QDateTime to = from.addSecs(3600);
    for (auto _ : state) {
        SessionStatisticTable table = sessionRangeStatistics(data, data.availableVariables, from, to);
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_OneHourRangeStatistics)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
