// The session charts on a long session: a generated 6-hour one-second session of seven series
// in 12 laps. Targets: chart points under 10 ms, statistics of a one-hour range under 1 ms,
// drawing the single chart (four variables, 1200x500) under 16 ms and seven charts under
// 33 ms, a trackball move mirrored across seven charts under 2 ms; the workbench comparison of
// ten one-hour sessions by three variables with their averages under 30 ms.

#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "training/components/graph/session_chart_points.h"
#include "training/components/graph/session_chart_specs.h"
#include "training/components/graph/training_multi_session_graph_provider.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>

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

const SessionChartData &benchData()
{
    static const SessionChartData data = prepareSessionChartData(benchSession());
    return data;
}

SessionChartInputs benchInputs(const QStringList &hidden)
{
    SessionChartInputs inputs;
    inputs.data = &benchData();
    inputs.availableVariables = benchData().availableVariables;
    inputs.hiddenVariables = hidden;
    inputs.axisSides = {{QStringLiteral("speed"), YAxisSide::Right}};
    inputs.lapStarts = sessionLapStarts(benchSession());
    inputs.primary = QColor(0xFF3B82F6u);
    return inputs;
}

ChartView *shownSessionChart(int width, int height)
{
    auto *chart = new ChartView;
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->resize(width, height);
    chart->show();
    QApplication::processEvents();
    return chart;
}

// Drawing the single chart of four variables: setSpec replaces the plottables and replots.
void BM_SingleChartDraw(benchmark::State &state)
{
    const ChartSpec spec = sessionSingleChartSpec(
        benchInputs({QStringLiteral("distance"), QStringLiteral("altitude"), QStringLiteral("cadence")}));
    static ChartView *chart = shownSessionChart(1200, 500);
    for (auto _ : state) {
        // The views hand over descriptions they have just built; the copy is not the draw.
        state.PauseTiming();
        ChartSpec copy = spec;
        state.ResumeTiming();
        chart->setSpec(std::move(copy));
    }
}
BENCHMARK(BM_SingleChartDraw)->Unit(benchmark::kMillisecond);

std::vector<ChartView *> &sevenCharts()
{
    static std::vector<ChartView *> charts = [] {
        std::vector<ChartView *> made;
        for (int i = 0; i < kSessionVariableCount; ++i)
            made.push_back(shownSessionChart(1200, 200));
        return made;
    }();
    return charts;
}

// Drawing one chart per variable, seven of them.
void BM_SevenChartsDraw(benchmark::State &state)
{
    const SessionChartInputs inputs = benchInputs({});
    std::vector<ChartSpec> specs;
    for (int i = 0; i < kSessionVariableCount; ++i)
        specs.push_back(sessionVariableChartSpec(inputs, sessionVariableKey(i)));
    std::vector<ChartView *> &charts = sevenCharts();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ChartSpec> copies = specs;
        state.ResumeTiming();
        for (int i = 0; i < kSessionVariableCount; ++i)
            charts[size_t(i)]->setSpec(std::move(copies[size_t(i)]));
    }
}
BENCHMARK(BM_SevenChartsDraw)->Unit(benchmark::kMillisecond);

// A pointer move on the first of seven charts, mirrored to the six others, and the frame it
// paints (only the trackballs change: no series is drawn again).
void BM_TrackballMoveAcrossSevenCharts(benchmark::State &state)
{
    const SessionChartInputs inputs = benchInputs({});
    std::vector<ChartView *> &charts = sevenCharts();
    GraphTrackballSync sync;
    for (int i = 0; i < kSessionVariableCount; ++i) {
        charts[size_t(i)]->setSpec(sessionVariableChartSpec(inputs, sessionVariableKey(i)));
        const QString key = sessionVariableChartKey(sessionVariableKey(i));
        sync.addTrackball(key, charts[size_t(i)], charts[size_t(i)]);
        sync.addChartController(key, charts[size_t(i)], charts[size_t(i)]);
        QObject::connect(charts[size_t(i)], &ChartView::trackballMoved, &sync,
                         [&sync, key](const ChartTrackballMove &move) { sync.handleTrackballPositionChanging(key, move); });
    }
    const QString leader = sessionVariableChartKey(sessionVariableKey(0));
    sync.handleChartTouchDown(leader);
    QWidget *plot = charts[0]->plotWidget();
    int step = 0;
    for (auto _ : state) {
        const QPointF at(100 + (step++ % 900), 100);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QCoreApplication::sendPostedEvents(&sync, QEvent::MetaCall);
        // The frame the move asks for: what changed on each chart is painted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    for (ChartView *chart : charts)
        QObject::disconnect(chart, &ChartView::trackballMoved, &sync, nullptr);
}
BENCHMARK(BM_TrackballMoveAcrossSevenCharts)->Unit(benchmark::kMicrosecond);

// Ten one-hour one-second sessions as the workbench hands them on (domain-prefixed maps).
std::vector<Value> comparedSessions()
{
    std::vector<Value> sessions;
    for (int n = 0; n < 10; ++n) {
        const qint64 start = QDateTime(QDate(2024, 3, 1 + n), QTime(7, 0)).toMSecsSinceEpoch();
        ValueMap map{{"id", QStringLiteral("s%1").arg(n)}, {"garmin.training.integration", "garmin"},
                     {"garmin.training.type", "running"}, {"garmin.training.start_time", start}};
        ValueList hr, speed, power;
        for (int s = 0; s < 3600; ++s) {
            const QString time = QString::number(start + qint64(s) * 1000);
            hr.push_back(ValueMap{{"time", time}, {"value", 130 + (s + n) % 30}});
            speed.push_back(ValueMap{{"time", time}, {"value", 10.0 + 2 * std::sin((s + n * 60) / 300.0)}});
            power.push_back(ValueMap{{"time", time}, {"value", 200.0 + (s * 7 + n) % 50}});
        }
        map.insert("garmin.training.hr_samples", hr);
        map.insert("garmin.training.speed_samples", speed);
        map.insert("garmin.training.power_samples", power);
        sessions.push_back(Value(map));
    }
    return sessions;
}

// Each iteration changes the session colours, which makes the provider read the sessions' samples
// again and build every series and the three averages.
void BM_CompareTenOneHourSessions(benchmark::State &state)
{
    const std::vector<Value> sessions = comparedSessions();
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize(sessions, {});
    provider.toggleVariable(QStringLiteral("speed"));
    provider.toggleVariable(QStringLiteral("power"));
    provider.toggleShowAverages();
    if (provider.chartSeries().size() != 33)
        state.SkipWithError("expected 30 session series and 3 averages");
    int round = 0;
    for (auto _ : state) {
        provider.initialize(sessions, {{QStringLiteral("s0"), QColor::fromRgb(QRgb(0xFF000000u | quint32(++round)))}});
        benchmark::DoNotOptimize(provider.chartSeries().data());
    }
}
BENCHMARK(BM_CompareTenOneHourSessions)->Unit(benchmark::kMillisecond);

// Four one-hour sessions whose heart rate swings every second, compared on the workbench's half
// of the window: each iteration hovers the next session's tab, which widens its line and dims
// the others, as the comparison chart restyles the drawn lines.
void BM_ComparisonHoverRestyle(benchmark::State &state)
{
    ChartSpec spec;
    spec.axes = {ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom),
                 ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left)};
    const QColor colors[] = {QColor(0xFFFFC107u), QColor(0xFF8BC34Au), QColor(0xFF4CAF50u),
                             QColor(0xFF2196F3u)};
    for (int n = 0; n < 4; ++n) {
        ChartSeries line =
            ChartSeries::ofKind(ChartSeriesKind::Line, QStringLiteral("Run %1 - Hr").arg(n + 1), colors[n]);
        line.lineWidth = 2;
        for (int s = 0; s < 3600; ++s)
            line.points.push_back({double(s), 140.0 + ((s + n) % 2 ? 15 : -15) + n});
        spec.series.push_back(std::move(line));
    }
    static ChartView *chart = shownSessionChart(440, 230);
    chart->setSpec(spec);
    QApplication::processEvents();
    int hovered = 0;
    for (auto _ : state) {
        std::vector<ChartLineRestyle> styles;
        for (int n = 0; n < 4; ++n)
            styles.push_back({n == hovered ? 4.5 : 2.0, n == hovered ? 1.0 : 0.4});
        hovered = (hovered + 1) % 4;
        if (!chart->restyleLines(styles))
            state.SkipWithError("the lines were not restyled");
    }
}
BENCHMARK(BM_ComparisonHoverRestyle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
