// The session maps at their sizes: repainting a 6-hour route coloured by heart rate (900x400
// view, target 16 ms), a move of the chart cursor on that map (2 ms), the nearest sample of a
// tap (50 ms), and grouping 500 sessions by route similarity (500 ms).

#include "training/components/map/multi_session_map_model.h"
#include "training/components/map/session_route_drawing.h"
#include "training/components/map/training_session_map_state.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/components/map/views/training_session_map.h"
#include "training/details_view/training_session_details_controller.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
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
