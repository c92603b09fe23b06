// Sessions per second saved into SQLite and read back whole: one-hour sessions with one-second
// samples of every stored series (3600 samples x 7 series, three laps). Figures (sessions/s):
// save (target 200/s), read by id (target 300/s), read a range (target 300 sessions/s). Run
// pinned to one core as well: taskset -c 2 build/bench/bench_training_session_store

#include "data/database.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/save_training_session.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>
#include <QTime>

using namespace zavoriz;

namespace {

// Samples fall at start + 0 to start + seconds - 1, so none lands on endTime. Laps laid end to end
// therefore share no timestamp: with 1200 seconds, the last sample is at 1199 and the next lap's
// first is at 1200.
Lap makeLap(const QString &id, const QString &subId, const QDateTime &start, int seconds)
{
    Lap lap{.id = id,
            .subSessionId = subId,
            .startTime = start,
            .endTime = start.addSecs(seconds),
            .duration = std::chrono::seconds(seconds)};
    lap.hrSamples.reserve(size_t(seconds));
    // The modulo terms make the series repeat at different periods rather than stay constant:
    // heart rate runs from 120 to 169 and starts over, altitude climbs from 100.0 to 119.9, while
    // distance and position keep growing.
    for (int i = 0; i < seconds; ++i) {
        const QDateTime t = start.addSecs(i);
        lap.hrSamples.set(t, 120 + i % 50);
        lap.altitudeSamples.set(t, 100.0 + (i % 200) * 0.1);
        lap.positionSamples.set(t, GeoPosition{52.5 + i * 1e-5, 13.4 + i * 1.3e-5});
        lap.distanceSamples.set(t, i * 2.8);
        lap.speedSamples.set(t, 9.5 + (i % 7) * 0.35);
        lap.cadenceSamples.set(t, 80.0 + i % 12);
        lap.powerSamples.set(t, 200.0 + i % 40);
    }
    return lap;
}

// The result depends on n alone, so a reader can rebuild the id "bench-n" without keeping the
// session. Each n moves the start by one day at 07:00 local time: n = 0 is 1 January 2024, n = 19
// is 20 January.
TrainingSession makeHourSession(int n)
{
    const QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::LocalTime).addDays(n);
    const QString id = QStringLiteral("bench-%1").arg(n);
    TrainingSubSession sub{.id = id + QStringLiteral("-sub"),
                           .sessionId = id,
                           .type = QStringLiteral("running"),
                           .startTime = start,
                           .endTime = start.addSecs(3600),
                           .duration = std::chrono::seconds(3600)};
    // Three laps of 1200 seconds fill the hour exactly, starting at offsets 0, 1200 and 2400;
    // changing one figure means changing the session's 3600 seconds too.
    for (int l = 0; l < 3; ++l)
        sub.laps.push_back(
            makeLap(id + QStringLiteral("-lap%1").arg(l), sub.id, start.addSecs(l * 1200), 1200));
    TrainingSession s{.id = id,
                      .type = QStringLiteral("running"),
                      .integration = QStringLiteral("garmin"),
                      .date = QDateTime(start.date(), QTime(0, 0), Qt::LocalTime),
                      .startTime = start,
                      .endTime = start.addSecs(3600),
                      .duration = std::chrono::seconds(3600)};
    s.sessions.push_back(sub);
    s.totalDistance = 10000;
    s.device = Device{std::nullopt, QStringLiteral("123"), QStringLiteral("garmin"), QStringLiteral("fr965"),
                      QStringLiteral("watch")};
    return s;
}

void BM_SaveHourSession(benchmark::State &state)
{
    // Declared before the database so that it is destroyed after it: the folder is removed only
    // once the database object is gone.
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    db.open().waitForFinished();
    const TrainingSession session = makeHourSession(0);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the copy is the bench's, not the save's
        TrainingSession s = session;
        // Session, sub-session and lap ids take the iteration's number, so no save reuses the ids
        // of an earlier one. The third iteration has save-2, save-2-sub and save-2-lap0 to
        // save-2-lap2.
        s.id = QStringLiteral("save-%1").arg(n);
        for (auto &sub : s.sessions) {
            sub.id = s.id + QStringLiteral("-sub");
            for (size_t l = 0; l < sub.laps.size(); ++l) {
                sub.laps[l].id = s.id + QStringLiteral("-lap%1").arg(l);
                sub.laps[l].subSessionId = sub.id;
            }
        }
        ++n;
        state.ResumeTiming();
        // Waiting inside the timed part makes the measurement cover the finished save, not just
        // the call that starts it.
        saveTrainingSession(db, std::move(s)).waitForFinished();
    }
    state.counters["sessions/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// CPU time is counted over the whole process, so work on other threads is included, while the
// sessions/s rate is taken from wall-clock time.
BENCHMARK(BM_SaveHourSession)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReadHourSessionById(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    const int stored = 20;
    for (int i = 0; i < stored; ++i)
        saveTrainingSession(db, makeHourSession(i)).waitForFinished();
    const TrainingZones zones = TrainingZones::defaults();
    int n = 0;
    for (auto _ : state) {
        // Cycles through the stored ids: with 20 sessions, the 21st read asks for bench-0 again.
        // takeResult blocks until the read is done.
        auto s = getTrainingSessionById(db, QStringLiteral("bench-%1").arg(n++ % stored), zones).takeResult();
        benchmark::DoNotOptimize(s);
        if (!s)
            state.SkipWithError("session not read back");
    }
    state.counters["sessions/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadHourSessionById)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReadRangeOfHourSessions(benchmark::State &state)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    const int stored = 20;
    for (int i = 0; i < stored; ++i)
        saveTrainingSession(db, makeHourSession(i)).waitForFinished();
    const TrainingZones zones = TrainingZones::defaults();
    // The range runs from midnight on 1 January to midnight on 21 January, so it encloses the last
    // session, 07:00 to 08:00 on 20 January.
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime);
    for (auto _ : state) {
        auto sessions = getTrainingSessionsForRange(db, from, from.addDays(stored), zones).takeResult();
        if (sessions.size() != size_t(stored))
            state.SkipWithError("range read missed sessions");
    }
    // One iteration reads all 20 sessions, hence the factor: 10 iterations count as 200 sessions.
    state.counters["sessions/s"] =
        benchmark::Counter(double(state.iterations()) * stored, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRangeOfHourSessions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
