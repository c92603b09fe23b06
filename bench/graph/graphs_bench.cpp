// The graph pipeline at dashboard sizes: chart rows from query rows, drawing a 1600x500 chart,
// and one trackball move. Targets: 3,653 daily rows under 20 ms, 14,400 one-second rows on the
// minute axis under 40 ms, drawing under 16 ms, a trackball move under 2 ms.

#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_model.h"
#include "common_components/graph/graph_rows.h"
#include "utils/data_utils.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>

#include <chrono>
#include <cmath>
#include <map>
#include <utility>

using namespace zavoriz;

namespace {

ZavorizVariable benchVariable(CalculationType type)
{
    ZavorizVariable v;
    v.key = QStringLiteral("v");
    v.variable = QStringLiteral("garmin.training.distance");
    v.calculationType = type;
    v.color = 0xFF5B8FF9;
    return v;
}

// Ten years of one session a day.
ValueList dailyRows()
{
    ValueList rows;
    const QDateTime first(QDate(2015, 1, 1), QTime(7, 30));
    for (int d = 0; d < 3653; ++d)
        rows.push_back(Value::map({{"garmin.training.start_time", first.addDays(d).toMSecsSinceEpoch()},
                                   {"garmin.training.distance", 8000.0 + 3000 * std::sin(d / 20.0)}}));
    return rows;
}

// Four hours of one-second samples, or `times` as many (1x, 10x and 100x show the growth).
ValueList secondRows(int times = 1)
{
    ValueList rows;
    const qint64 first = QDateTime(QDate(2024, 3, 1), QTime(6, 0)).toMSecsSinceEpoch();
    rows.reserve(size_t(14400) * size_t(times));
    for (int s = 0; s < 14400 * times; ++s)
        rows.push_back(
            Value::map({{"time", first + qint64(s) * 1000}, {"garmin.training.distance", 120 + (s % 37)}}));
    return rows;
}

struct Prepared {
    GraphConfiguration config;
    ValueList rows;
    DateTimeRange range;
};

Prepared daily()
{
    Prepared p;
    p.config.xAxisType = GraphXAxisType::Date;
    p.config.variables = {benchVariable(CalculationType::Sum)};
    p.rows = dailyRows();
    p.range = {QDateTime(QDate(2015, 1, 1), QTime()), QDateTime(QDate(2024, 12, 31), QTime(23, 0))};
    return p;
}

Prepared minutes(int times = 1)
{
    Prepared p;
    p.config.xAxisType = GraphXAxisType::Minute;
    p.config.variables = {benchVariable(CalculationType::Average)};
    p.rows = secondRows(times);
    const QDateTime start(QDate(2024, 3, 1), QTime(6, 0));
    p.range = {start, start.addSecs(qint64(14400) * times)};
    return p;
}

// The query's answer as the graph widgets hand it on: moved, so the copy is made untimed.
ValueList answerOf(benchmark::State &state, const Prepared &p)
{
    state.PauseTiming();
    ValueList rows = p.rows;
    state.ResumeTiming();
    return rows;
}

void process(benchmark::State &state, const Prepared &p)
{
    for (auto _ : state) {
        ZavorizVariableWithData data = SeriesDataProcessor::processVariableData(
            p.range, false, p.config, answerOf(state, p), p.config.variables.front());
        benchmark::DoNotOptimize(data.seriesData.size());
    }
}

void BM_ProcessDailyRows(benchmark::State &state)
{
    process(state, daily());
}
void BM_ProcessSecondRowsOnMinuteAxis(benchmark::State &state)
{
    process(state, minutes(int(state.range(0))));
}

GraphInputs inputsOf(const Prepared &p, ValueList rows)
{
    GraphInputs in;
    in.configuration = p.config;
    in.configuration.id = QStringLiteral("bench");
    // Moved in, as the graph widgets do (a braced list would copy every row of it).
    in.variablesWithData.push_back(SeriesDataProcessor::processVariableData(
        p.range, false, p.config, std::move(rows), p.config.variables.front()));
    in.queryStartDate = p.range.start;
    in.queryEndDate = p.range.end;
    in.chartSize = QSizeF(1600, 500);
    return in;
}

ChartView &benchChart()
{
    static ChartView *chart = [] {
        auto *c = new ChartView;
        c->setAttribute(Qt::WA_DontShowOnScreen);
        c->resize(1600, 500);
        c->show();
        QApplication::processEvents();
        return c;
    }();
    return *chart;
}

// Drawing a built graph: setSpec replaces the plottables and replots at once.
void draw(benchmark::State &state, const Prepared &p)
{
    const ChartSpec spec = buildGraph(inputsOf(p, p.rows)).chart;
    ChartView &chart = benchChart();
    for (auto _ : state)
        chart.setSpec(spec);
}

// Building the graph class's chart description, legend and tags from chart rows.
void build(benchmark::State &state, const Prepared &p)
{
    const GraphInputs in = inputsOf(p, p.rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGraph(in).chart.series.size());
}

void BM_DrawDaily(benchmark::State &state)
{
    draw(state, daily());
}
void BM_DrawSecondRows(benchmark::State &state)
{
    draw(state, minutes());
}
void BM_BuildDaily(benchmark::State &state)
{
    build(state, daily());
}
void BM_BuildSecondRows(benchmark::State &state)
{
    build(state, minutes(int(state.range(0))));
}
// The rows to the graph: the series step and the build together, as a graph widget runs them.
// The anchor of the build's growth: one pass reading the value of every chart row (1.44 M rows
// do not fit the caches, so this too grows faster than the rows there).
void BM_SecondChartRowsReadAnchor(benchmark::State &state)
{
    const Prepared p = minutes(int(state.range(0)));
    const GraphInputs in = inputsOf(p, p.rows);
    const ZavorizVariableWithData &data = in.variablesWithData.front();
    const ChartRows::Cells values = data.seriesData.cells(valueKey(data.variable));
    for (auto _ : state) {
        RunningSum sum;
        for (size_t i = 0; i < data.seriesData.size(); ++i)
            if (const std::optional<double> v = values.number(i); v && std::isfinite(*v))
                sum.add(*v);
        benchmark::DoNotOptimize(sum.sum());
    }
    state.counters["rows"] = double(data.seriesData.size());
}

void BM_SecondRowsToGraph(benchmark::State &state)
{
    const Prepared p = minutes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGraph(inputsOf(p, answerOf(state, p))).chart.series.size());
    state.counters["rows"] = double(p.rows.size());
}

// The series step beside its anchor, one read of its rows (the value of every query row summed),
// in the same iteration, at 1x, 10x and 100x four hours of seconds. "ratio" is over all
// iterations; "first_ratio" over the very first iteration of the size in this process (Google
// Benchmark runs a case more than once to choose its iterations), which meets memory this process
// never touched for rows of that size. Run a size alone
// (--benchmark_filter='SeriesStepBesideOneRead/100$') for the first pass of a fresh process.
void BM_SeriesStepBesideOneRead(benchmark::State &state)
{
    static std::map<int64_t, std::pair<double, double>> firstOfSize; // seconds of the read and the step
    const Prepared p = minutes(int(state.range(0)));
    const ZavorizVariable &variable = p.config.variables.front();
    double readSeconds = 0, stepSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ValueList rows = p.rows;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(getSumForVariable(variable.variable, rows));
        const auto t1 = std::chrono::steady_clock::now();
        ZavorizVariableWithData data =
            SeriesDataProcessor::processVariableData(p.range, false, p.config, std::move(rows), variable);
        benchmark::DoNotOptimize(data.seriesData.size());
        const auto t2 = std::chrono::steady_clock::now();
        const double read = std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        firstOfSize.try_emplace(state.range(0), read, step);
        readSeconds += read;
        stepSeconds += step;
    }
    state.counters["read_ms"] = benchmark::Counter(readSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["step_ms"] = benchmark::Counter(stepSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = readSeconds > 0 ? stepSeconds / readSeconds : 0;
    const auto &[firstRead, firstStep] = firstOfSize[state.range(0)];
    state.counters["first_step_ms"] = firstStep * 1000;
    state.counters["first_ratio"] = firstRead > 0 ? firstStep / firstRead : 0;
    state.counters["rows"] = double(p.rows.size());
}

// The kit alone: one line of n points, with or without markers.
void BM_KitLine(benchmark::State &state)
{
    ChartSpec spec;
    spec.axes = {ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm")),
                 ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, QStringLiteral("l"), Qt::blue);
    const qint64 first = QDateTime(QDate(2024, 3, 1), QTime(6, 0)).toMSecsSinceEpoch();
    for (int i = 0; i < state.range(0); ++i)
        line.points.push_back({double(first + i * 1000), double(120 + i % 37)});
    line.lineWidth = double(state.range(1));
    spec.series = {line};
    ChartView &chart = benchChart();
    for (auto _ : state)
        chart.setSpec(spec);
}

void BM_TrackballMove(benchmark::State &state)
{
    ChartView &chart = benchChart();
    const Prepared p = daily();
    chart.setSpec(buildGraph(inputsOf(p, p.rows)).chart);
    QWidget *plot = chart.plotWidget();
    int step = 0;
    for (auto _ : state) {
        const QPointF pos(100 + (step++ % 1400), 250);
        QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
}

} // namespace

BENCHMARK(BM_ProcessDailyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessSecondRowsOnMinuteAxis)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDaily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSecondRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDaily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSecondRows)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondChartRowsReadAnchor)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondRowsToGraph)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesStepBesideOneRead)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitLine)->Args({14400, 2})->Args({14400, 1})->Args({3653, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackballMove)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    setUpHeap(); // as the app does first thing
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
