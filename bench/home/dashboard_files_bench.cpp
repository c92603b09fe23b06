// A dashboard of 50 widgets written to its file and read back, as every change on the home page
// does.
#include "home/dashboard/dashboard_repository.h"

#include "home/home_test_widgets.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace zavoriz;

// Lays the widgets out three to a row: the column steps by 4 and the row by 3, matching the 4 and
// 3 passed last. For i = 7 that gives column 4, row 6; the last, i = 49, gives column 4, row 48.
std::vector<ZavorizWidget> fiftyWidgets()
{
    std::vector<ZavorizWidget> widgets;
    for (int i = 0; i < 50; ++i) {
        ZavorizWidget widget = testing::dashboardTestWidget(QStringLiteral("w%1").arg(i), ZavorizWidgetType::Graph,
                                                            (i % 3) * 4, (i / 3) * 3, 4, 3);
        GraphConfiguration config;
        config.id = widget.id + "-graph";
        for (int v = 0; v < 3; ++v) {
            ZavorizVariable variable;
            // All three variables name the same metric, so only the index at the end tells their
            // keys apart within a widget.
            variable.key = QStringLiteral("%1-%2").arg(widget.id).arg(v);
            variable.variable = QStringLiteral("garmin.training.distance");
            config.variables.push_back(variable);
        }
        widget.graphConfiguration = config;
        widgets.push_back(widget);
    }
    return widgets;
}

void BM_WriteAndReadFiftyWidgetDashboard(benchmark::State &state)
{
    QTemporaryDir dir;
    // Built once before the loop, so the timing covers the write and the read but not the making
    // of the widgets.
    const std::vector<ZavorizWidget> widgets = fiftyWidgets();
    for (auto _ : state) {
        DashboardRepository::writeDashboardIn(dir.path(), QStringLiteral("bench"), widgets);
        // The result is otherwise unused; DoNotOptimize keeps the compiler from discarding it.
        benchmark::DoNotOptimize(DashboardRepository::readDashboardIn(dir.path(), QStringLiteral("bench")));
    }
}
BENCHMARK(BM_WriteAndReadFiftyWidgetDashboard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags it recognises out of argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
