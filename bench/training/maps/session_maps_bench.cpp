// The session maps at their sizes: repainting a 6-hour route coloured by heart rate (900x400
// view, target 16 ms), a move of the chart cursor on that map (2 ms), the nearest sample of a
// tap (50 ms), and grouping 500 sessions by route similarity (500 ms). And the multi-session map's
// read of stored routes (BM_ReadStoredRoutes: sessions of one hour, a position every second)
// beside its anchor, SQLite stepping over the same session and lap rows and touching every byte of
// their position columns (BM_ReadStoredRoutesAnchor), at 100 and 1,000 sessions.

#include "training/components/map/multi_session_map_model.h"
#include "training/components/map/session_route_drawing.h"
#include "training/components/map/training_session_map_state.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/components/map/views/training_session_map.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/data/save_training_session.h"
#include "training/routes/training_session_with_route.h"
#include "data/database.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>

using namespace zavoriz;

namespace {

const qint64 benchStart = 1714548600000; // 2024-05-01 07:30 UTC

// A six-hour ride, one sample a second, in 12 laps of 30 minutes, wandering over some 40 km.
TrainingSession sixHourRoute()
{
    TrainingSubSession sub{.id = QStringLiteral("bench-sub"), .sessionId = QStringLiteral("bench")};
    const int laps = 12;
    const int perLap = 1800;
    for (int l = 0; l < laps; ++l) {
        Lap lap{.id = QStringLiteral("lap-%1").arg(l), .subSessionId = sub.id, .sessionId = QStringLiteral("bench")};
        lap.startTime = QDateTime::fromMSecsSinceEpoch(benchStart + qint64(l) * perLap * 1000);
        lap.endTime = lap.startTime.addSecs(perLap);
        for (int i = 0; i < perLap; ++i) {
            const int k = l * perLap + i;
            const double a = k / 21600.0 * 2 * M_PI;
            const qint64 ms = benchStart + qint64(k) * 1000;
            lap.positionSamples.set(ms, GeoPosition{47.4 + 0.15 * std::sin(a) + 0.01 * std::sin(a * 17),
                                                    8.5 + 0.25 * std::cos(a) + 0.01 * std::cos(a * 13)});
            lap.hrSamples.set(ms, qint64(130 + 35 * std::sin(a * 5) + 5 * std::sin(a * 80)));
        }
        sub.laps.push_back(std::move(lap));
    }
    sub.startTime = sub.laps.front().startTime;
    sub.endTime = sub.laps.back().endTime;
    TrainingSession session{.id = QStringLiteral("bench"), .type = QStringLiteral("cycling"),
                            .startTime = sub.startTime, .endTime = sub.endTime};
    session.sessions = {std::move(sub)};
    return session;
}

QFuture<AthleteSettings> benchSettings() { return QtFuture::makeReadyFuture(AthleteSettings::defaultSettings()); }

struct MapFixture {
    MapFixture()
    {
        controller.onInit();
        map = std::make_unique<TrainingSessionMap>(controller, std::function<void()>{});
        map->resize(900, 400);
        map->state().setIntensitySource(IntensitySource::HeartRate);
        QImage warm(map->size(), QImage::Format_ARGB32_Premultiplied);
        map->render(&warm);
    }
    TrainingSessionDetailsController controller{sixHourRoute(), &benchSettings};
    std::unique_ptr<TrainingSessionMap> map;
};

void BM_RepaintHeartRateRoute(benchmark::State &state)
{
    MapFixture fixture;
    QImage target(fixture.map->size(), QImage::Format_ARGB32_Premultiplied);
    TileMapWidget *tiles = fixture.map->map();
    for (auto _ : state) {
        // A changed selection or source: the lines are made again and the map drawn anew.
        tiles->setPolylines(fixture.map->state().routeLines(true, QColor(0xFF2196F3u)));
        fixture.map->render(&target);
    }
    state.counters["segments"] = double(tiles->polylines().size());
}

void BM_CursorMove(benchmark::State &state)
{
    MapFixture fixture;
    QImage target(fixture.map->size(), QImage::Format_ARGB32_Premultiplied);
    qint64 at = benchStart;
    for (auto _ : state) {
        at = benchStart + (at - benchStart + 7919000) % (21600 * 1000);
        fixture.controller.updateCurrentTime(QDateTime::fromMSecsSinceEpoch(at));
        fixture.map->map()->render(&target);
    }
}

void BM_TapNearestSample(benchmark::State &state)
{
    const TrainingSession session = sixHourRoute();
    double shift = 0;
    for (auto _ : state) {
        shift = std::fmod(shift + 0.013, 0.3);
        benchmark::DoNotOptimize(findTimeAtPosition(session, {47.3 + shift, 8.4 + shift}));
    }
}

// 500 sessions on 25 routes near one town, 300 route points each, as the dashboard loads them.
std::vector<TrainingSessionWithTags> fiveHundredSessions()
{
    std::vector<TrainingSessionWithTags> sessions;
    for (int i = 0; i < 500; ++i) {
        const int route = i % 25;
        TrainingSessionWithRoute record;
        record.id = QStringLiteral("s%1").arg(i);
        record.type = QStringLiteral("running");
        record.startTime = QDateTime::fromMSecsSinceEpoch(benchStart + qint64(i) * 86400000);
        record.endTime = record.startTime.addSecs(3600);
        record.durationSeconds = 3600;
        std::vector<GeoPoint> points;
        const double cx = 47.37 + (route % 5) * 0.02;
        const double cy = 8.54 + (route / 5) * 0.03;
        for (int k = 0; k < 300; ++k) {
            const double a = k / 300.0 * 2 * M_PI;
            points.push_back({cx + 0.01 * std::sin(a) + 0.00005 * (i % 7), cy + 0.015 * std::cos(a)});
        }
        record.routePoints = {{QStringLiteral("lap"), points}};
        sessions.push_back(sessionFromRouteRecord(record));
    }
    return sessions;
}

void BM_GroupFiveHundredSessions(benchmark::State &state)
{
    const auto sessions = fiveHundredSessions();
    const SessionMapOptions options; // clustering by route similarity, 100 m, groups of 2
    size_t groups = 0;
    for (auto _ : state) {
        const auto grouped = groupSessionsByRoute(sessions, options);
        groups = grouped.size();
        benchmark::DoNotOptimize(generateSessionColors(sessions, grouped, options, {}, {}));
    }
    state.counters["groups"] = double(groups);
}

// A database holding `count` one-hour runs, a day apart, each one lap with a position every
// second, stored by the app's own save. Made once per size for the process.
struct StoredRoutesDatabase {
    explicit StoredRoutesDatabase(int count) : database(std::make_unique<ZavorizDatabase>(directory.path()))
    {
        database->open().waitForFinished();
        for (int n = 0; n < count; ++n) {
            const QString id = QStringLiteral("run-%1").arg(n);
            const qint64 start = benchStart + qint64(n) * 86400000;
            TrainingSubSession sub{.id = id + QStringLiteral("-sub"), .sessionId = id};
            Lap lap{.id = id + QStringLiteral("-lap"), .subSessionId = sub.id, .sessionId = id};
            lap.startTime = QDateTime::fromMSecsSinceEpoch(start);
            lap.endTime = lap.startTime.addSecs(3600);
            for (int i = 0; i < 3600; ++i) {
                const double a = i / 3600.0 * 2 * M_PI + n;
                lap.positionSamples.set(
                    start + qint64(i) * 1000,
                    GeoPosition{47.37 + 0.02 * std::sin(a) + 1e-7 * i, 8.54 + 0.03 * std::cos(a)});
            }
            sub.startTime = lap.startTime;
            sub.endTime = lap.endTime;
            sub.laps.push_back(std::move(lap));
            TrainingSession session{.id = id,
                                    .type = QStringLiteral("running"),
                                    .startTime = sub.startTime,
                                    .endTime = sub.endTime};
            session.sessions = {std::move(sub)};
            saveTrainingSession(*database, session, true).waitForFinished();
        }
        path = database->filePath();
        begin = QDateTime::fromMSecsSinceEpoch(benchStart - 86400000);
        end = QDateTime::fromMSecsSinceEpoch(benchStart + qint64(count + 1) * 86400000);
    }
    QTemporaryDir directory;
    std::unique_ptr<ZavorizDatabase> database;
    QString path;
    QDateTime begin, end;
};

StoredRoutesDatabase &storedRoutes(int count)
{
    static std::map<int, std::unique_ptr<StoredRoutesDatabase>> made;
    auto &slot = made[count];
    if (!slot)
        slot = std::make_unique<StoredRoutesDatabase>(count);
    return *slot;
}

void BM_ReadStoredRoutes(benchmark::State &state)
{
    StoredRoutesDatabase &stored = storedRoutes(int(state.range(0)));
    size_t points = 0;
    for (auto _ : state) {
        const std::vector<TrainingSessionWithRoute> sessions =
            querySessionsWithRoutes(*stored.database, stored.begin, stored.end, {}, std::nullopt).result();
        points = 0;
        for (const TrainingSessionWithRoute &s : sessions)
            for (const auto &lap : s.routePoints)
                points += lap.second.size();
    }
    state.counters["points"] = double(points);
}

// The anchor: the same statement for the sessions and one prepared lap statement stepped for each,
// through the SQLite C API on a connection of its own, every byte of the position texts read.
void BM_ReadStoredRoutesAnchor(benchmark::State &state)
{
    StoredRoutesDatabase &stored = storedRoutes(int(state.range(0)));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(stored.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *sessions = nullptr;
    sqlite3_stmt *laps = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT DISTINCT ts.id, ts.start_time, ts.end_time, ts.type, ts.integration, ts.total_distance, "
        "ts.duration_seconds FROM training_sessions ts INNER JOIN training_session_sessions tss ON "
        "tss.session_id = ts.id WHERE ts.start_time BETWEEN ? AND ? ORDER BY ts.start_time DESC",
        -1, &sessions, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT id, position_samples FROM training_session_laps WHERE session_id = ? AND "
                       "position_samples IS NOT NULL",
                       -1, &laps, nullptr);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        sqlite3_bind_int64(sessions, 1, stored.begin.toSecsSinceEpoch());
        sqlite3_bind_int64(sessions, 2, stored.end.toSecsSinceEpoch());
        while (sqlite3_step(sessions) == SQLITE_ROW) {
            sqlite3_bind_text(laps, 1, reinterpret_cast<const char *>(sqlite3_column_text(sessions, 0)),
                              sqlite3_column_bytes(sessions, 0), SQLITE_TRANSIENT);
            while (sqlite3_step(laps) == SQLITE_ROW) {
                const auto *text = sqlite3_column_text(laps, 1);
                const int size = sqlite3_column_bytes(laps, 1);
                unsigned sum = 0;
                for (int i = 0; i < size; ++i)
                    sum += text[i];
                benchmark::DoNotOptimize(sum);
                bytes += size_t(size);
            }
            sqlite3_reset(laps);
        }
        sqlite3_reset(sessions);
    }
    sqlite3_finalize(laps);
    sqlite3_finalize(sessions);
    sqlite3_close(db);
    state.counters["MB"] = double(bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_RepaintHeartRateRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapNearestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupFiveHundredSessions)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No tile server: the maps draw on their plain background and ask nobody.
    qputenv("ZAVORIZ_MAP_TILE_URL", "http://127.0.0.1:1/{style}/{z}/{x}/{y}.png");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
BENCHMARK(BM_ReadStoredRoutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(100)->Arg(1000);
BENCHMARK(BM_ReadStoredRoutesAnchor)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(1000);
