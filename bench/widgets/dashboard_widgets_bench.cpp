// The data steps of the value, progress-bar and clock widgets over ten years of daily rows, and
// one frame of the clock painter with as many points.
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_painter.h"
#include "common_components/progress/progress_bar_rules.h"
#include "common_components/query/text_query_widget_controller.h"
#include "utils/data_utils.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <map>

namespace {

using namespace zavoriz;

constexpr int days = 3653;

// Ten years of days with `perDay` rows each (one a day, or several sessions a day).
const ValueList &dailyRows(int perDay = 1)
{
    static std::map<int, ValueList> made;
    ValueList &out = made[perDay];
    if (out.empty()) {
        const QDateTime first(QDate(2015, 1, 1), QTime(0, 0));
        out.reserve(size_t(days) * size_t(perDay));
        for (int d = 0; d < days; ++d) {
            const qint64 day = first.addDays(d).toMSecsSinceEpoch();
            for (int n = 0; n < perDay; ++n)
                out.push_back(Value::map({{"date", day + n * 60'000},
                                          {"garmin.activity.steps", 6000 + (d * 37 + n) % 9000},
                                          {"garmin.sleep.start_time", day - 3'600'000 - (d % 90) * 60'000}}));
        }
    }
    return out;
}

// The value widget over 1x, 10x and 100x the rows (rows a day): its cost should grow as the rows.
void valueStep(benchmark::State &state)
{
    const TextQueryVariable query{"garmin.activity.steps", CalculationType::Average, CalculationTimeType(state.range(0))};
    const ValueList &rows = dailyRows(int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(computeTextQueryResult(rows, query));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(valueStep)->ArgsProduct({{0, 1, 2}, {1, 10, 100}})->Unit(benchmark::kMillisecond);

// The value widget over 100x the rows where each of the 10x rows comes ten times in a row,
// sharing its map: the same work a row as valueStep at 100x, with the memory of 10x read ten
// times over from the caches. Beside valueStep it tells what of the growth is the widget's own
// work and what the memory's.
void valueStepCachedRows(benchmark::State &state)
{
    const TextQueryVariable query{"garmin.activity.steps", CalculationType::Average, CalculationTimeType(state.range(0))};
    static ValueList rows;
    if (rows.empty()) {
        const ValueList &tenfold = dailyRows(10);
        rows.reserve(tenfold.size() * 10);
        for (const Value &row : tenfold)
            for (int copy = 0; copy < 10; ++copy)
                rows.push_back(row);   // shares the row's map
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(computeTextQueryResult(rows, query));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(valueStepCachedRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The anchor of the growth: one pass reading the variable of every row (the rows do not fit the
// caches at 100x, so this too grows faster than the rows there).
void rowsReadAnchor(benchmark::State &state)
{
    const ValueList &rows = dailyRows(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(getSumForVariable(QStringLiteral("garmin.activity.steps"), rows));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(rowsReadAnchor)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void progressStep(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(computeProgress(dailyRows(), "garmin.activity.steps", CalculationType::Sum, 1e6));
}
BENCHMARK(progressStep)->Unit(benchmark::kMillisecond);

void clockStep(benchmark::State &state)
{
    const QStringList variables{"garmin.sleep.start_time"};
    for (auto _ : state) {
        const std::vector<TimePoint> points = buildClockTimePoints(dailyRows(), variables);
        benchmark::DoNotOptimize(generateClockLegendItems(points));
    }
}
BENCHMARK(clockStep)->Unit(benchmark::kMillisecond);

void clockPainter(benchmark::State &state)
{
    const std::vector<TimePoint> points = buildClockTimePoints(dailyRows(), {"garmin.sleep.start_time"});
    const ClockGraphConfiguration settings;
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const std::vector<ClockDensityLine> lines = clockDensityLines(points, settings.clockFormat);
        image.fill(Qt::transparent);
        QPainter p(&image);
        ClockGraphPainter(settings, lines, 1.0).paint(p, image.size());
    }
}
BENCHMARK(clockPainter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
