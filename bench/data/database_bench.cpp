// Lap rows per second written with their sample text, and sessions per second read back with
// their laps, over a database of a few thousand sessions.
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/session_lap.h"
#include "data/tables/training_session_entity.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

using namespace zavoriz;

constexpr int kSessions = 2000;
constexpr int kLapsPerSession = 5;
constexpr int kSamplesPerLap = 600; // ten minutes at one sample per second

// Joins "index;value" entries with commas, the values at two decimals: series(3, 120, 0.05) gives
// "0;120.00,1;120.05,2;120.10".
QString series(int count, double start, double step)
{
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries << QString::number(i) + QLatin1Char(';') + QString::number(start + i * step, 'f', 2);
    return entries.join(QLatin1Char(','));
}

SessionLap makeLap(const QString &sessionId, int index)
{
    SessionLap lap;
    lap.id = sessionId + QStringLiteral("-lap") + QString::number(index);
    lap.sessionId = sessionId;
    lap.subSessionId = sessionId + QStringLiteral("-sub");
    lap.hrSamples = series(kSamplesPerLap, 120, 0.05);
    lap.speedSamples = series(kSamplesPerLap, 3.2, 0.001);
    // 3.2 per second over 600 seconds comes to the 1920 set as the lap's total distance below.
    lap.distanceSamples = series(kSamplesPerLap, 0, 3.2);
    lap.altitudeSamples = series(kSamplesPerLap, 200, 0.01);
    // Laps start 600 seconds apart and last 600, so they follow each other without gaps and
    // sorting by start time has no ties.
    lap.startTime = QDateTime::fromSecsSinceEpoch(1700000000 + index * 600);
    lap.endTime = lap.startTime->addSecs(600);
    lap.durationSeconds = 600;
    lap.totalDistance = 1920;
    lap.hrAverage = 135;
    return lap;
}

// Sessions are a day apart. Duration and distance are those of five laps: 5 * 600 = 3000 and 5 *
// 1920 = 9600.
TrainingSessionEntity makeSession(int index, qint64 deviceId)
{
    TrainingSessionEntity s;
    s.id = QStringLiteral("session-") + QString::number(index);
    s.type = QStringLiteral("running");
    s.integration = QStringLiteral("garmin");
    s.deviceId = deviceId;
    // The insert benchmark keeps raising the index, and index * 86400 would overflow a 32-bit int
    // beyond index 24,855, hence the qint64.
    s.startTime = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(index) * 86400);
    s.durationSeconds = 3000;
    s.totalDistance = 9600;
    return s;
}

// Blocks until the insert is done and returns its result, which the sessions then store as their
// device id.
qint64 addDevice(ZavorizDatabase &db)
{
    return insertCompanion(db, devicesTable(),
                           DevicesCompanion::insert(DeviceEntity{0, "1", "garmin", "fr", "watch"}))
        .result();
}

void BM_InsertLapsWithSamples(benchmark::State &state)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    const qint64 device = addDevice(db);
    // The 50 laps and their sample text are built once, outside the timed loop.
    std::vector<SessionLap> laps;
    for (int i = 0; i < 50; ++i)
        laps.push_back(makeLap(QStringLiteral("s"), i));
    int round = 0;
    for (auto _ : state) {
        const TrainingSessionEntity session = makeSession(round++, device);
        // The session goes in before its laps, all in one transaction, so an iteration pays for
        // one commit and not for 51.
        db.transaction<void>([&](Connection &c) {
              insertRow(c, trainingSessionsTable(), session, OnConflict::Replace);
              // Copied by value because the ids are rewritten: lap "s-lap7" under session-3
              // becomes "session-3s-lap7". New ids in each round mean the tables grow as the
              // benchmark runs.
              for (SessionLap lap : laps) {
                  lap.id = session.id + lap.id;
                  lap.sessionId = session.id;
                  insertRow(c, trainingSessionLapsTable(), lap, OnConflict::Replace);
              }
          }).waitForFinished();
    }
    state.SetItemsProcessed(state.iterations() * qint64(laps.size()));
}
BENCHMARK(BM_InsertLapsWithSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectSessionWithLaps(benchmark::State &state)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    const qint64 device = addDevice(db);
    // Fills 2,000 sessions and 10,000 laps in a single transaction and waits for it, so the timed
    // reads meet a complete database.
    db.transaction<void>([&](Connection &c) {
          for (int i = 0; i < kSessions; ++i) {
              const TrainingSessionEntity session = makeSession(i, device);
              insertRow(c, trainingSessionsTable(), session);
              for (int l = 0; l < kLapsPerSession; ++l)
                  insertRow(c, trainingSessionLapsTable(), makeLap(session.id, l));
          }
      }).waitForFinished();
    int next = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 2000, so the first 2,000 iterations read each session once in
        // scattered order: 0, 1919, 1838 and so on.
        const QString id = QStringLiteral("session-") + QString::number((next++ * 7919) % kSessions);
        auto loaded = db.read<std::pair<std::vector<TrainingSessionEntity>, std::vector<SessionLap>>>(
            [id](Connection &c) {
                return std::make_pair(selectRows(c, trainingSessionsTable(), "WHERE id = ?", {id}),
                                      selectRows(c, trainingSessionLapsTable(),
                                                 "WHERE session_id = ? ORDER BY start_time", {id}));
            });
        // result() waits for the read to finish, so the wall-clock time covers both queries.
        benchmark::DoNotOptimize(loaded.result());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectSessionWithLaps)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
