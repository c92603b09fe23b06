// The data steps of the value, progress-bar and clock widgets over ten years of daily rows, and
// one frame of the clock painter with as many points.
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_painter.h"
#include "common_components/progress/progress_bar_rules.h"
#include "common_components/query/text_query_widget_controller.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace zavoriz;

constexpr int days = 3653;

const ValueList &dailyRows()
{
    static const ValueList rows = [] {
        ValueList out;
        const QDateTime first(QDate(2015, 1, 1), QTime(0, 0));
        for (int d = 0; d < days; ++d) {
            const qint64 day = first.addDays(d).toMSecsSinceEpoch();
            out.push_back(Value::map({{"date", day},
                                      {"garmin.activity.steps", 6000 + (d * 37) % 9000},
                                      {"garmin.sleep.start_time", day - 3'600'000 - (d % 90) * 60'000}}));
        }
        return out;
    }();
    return rows;
}

void valueStep(benchmark::State &state)
{
    const TextQueryVariable query{"garmin.activity.steps", CalculationType::Average, CalculationTimeType(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(computeTextQueryResult(dailyRows(), query));
}
BENCHMARK(valueStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
    pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
