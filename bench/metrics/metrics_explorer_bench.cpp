// The metrics explorer refetching its page: updateData of four graphs of three metrics each over
// all time, on ten years of daily training sessions in a real database (target: under 500 ms).

#include "core/zavoriz_metric_query.h"
#include "data/database.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "metrics/metrics_page_controller.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <memory>

using namespace zavoriz;

namespace {

// Times a full page refresh and, for comparison, the query beneath it, on the same kind of
// generated database. The page benchmark hands the controller a query callback bound to that
// database, gives it four graphs and refetches them while running the event loop. The other
// benchmark calls the same query function directly with one graph's variables and blocks for the
// rows. The gap between the two shows what the controller adds and how the cost of several graphs
// builds up.
constexpr int days = 3653;

// Members are destroyed in reverse order, so the database goes before the directory that holds its
// file. The context keeps a plain pointer to the database, so a World has to outlive the queries
// run on it.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<ZavorizDatabase> database;
    MetricQueryContext context;

    World()
    {
        database = std::make_unique<ZavorizDatabase>(dir.path());
        database->open().waitForFinished();
        // The sessions below refer to device 1, so its row goes in first.
        database->execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                          "'garmin', 'fr', 'watch')")
            .waitForFinished();
        const QDateTime first(QDate(2015, 1, 1), QTime(7, 0));
        database
            ->transaction<int>([first](Connection &c) {
                // 3,653 days from 1 January 2015 end on 31 December 2024: ten years with the leap
                // days of 2016, 2020 and 2024.
                for (int d = 0; d < days; ++d) {
                    const QDateTime start = first.addDays(d);
                    // Values repeat with different periods, so the three metrics do not move
                    // together: calories run from 400 to 699, distance from 8,000 to 11,560 and
                    // heart rate from 130 to 154.
                    c.execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                              "calories_total, total_distance, hr_average) VALUES (?, 'running', 'garmin', ?, ?, 1, ?, ?, ?)",
                              {QStringLiteral("s%1").arg(d), start, start.addSecs(3600), qint64(400 + d % 300),
                               8000.0 + (d % 90) * 40.0, qint64(130 + d % 25)});
                }
                return days;
            })
            .waitForFinished();
        context.database = database.get();
        context.trainingZones = TrainingZones::defaults();
    }
};

ZavorizVariable metric(const QString &key, const char *variable)
{
    ZavorizVariable v = MetricsPageController::newVariable(key);
    v.variable = QString::fromLatin1(variable);
    return v;
}

void waitOnUiThread(const QFuture<void> &future)
{
    QFutureWatcher<void> watcher;
    watcher.setFuture(future);
    // Events are handled while waiting, because work that a future hands back to this thread could
    // not run if the thread simply blocked.
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more round delivers what was queued as the future finished, before the caller reads the
    // controller.
    QCoreApplication::processEvents();
}

void BM_UpdateDataFourGraphsAllTime(benchmark::State &state)
{
    World world;
    MetricsPageServices services;
    // The callback holds a reference to world, which is declared ahead of the controller and so is
    // destroyed after it.
    services.query = [&world](const QStringList &variables, const DateTimeRange &range, const std::optional<ZavorizFilters> &filters) {
        MetricQueryOptions options;
        options.filters = filters;
        // The joint query benchmark switches this off too, so that both time the same form of
        // query.
        options.performDateCombining = false;
        return zavorizMetricQuery(world.context, variables, range, options);
    };
    MetricsPageController::Initial initial;
    initial.dashboardWidgetTimeRange =
        ZavorizWidgetTimeRange{std::nullopt, std::nullopt, ZavorizWidgetTimeRangeQuickSelection::AllTime};
    GraphConfiguration first = MetricsPageController::newGraph("[#00000]", 0, false);
    initial.graphConfiguration = first;
    MetricsPageController controller(services, initial);
    for (int g = 0; g < 4; ++g) {
        GraphConfiguration graph = MetricsPageController::newGraph(QStringLiteral("[#0000%1]").arg(g), g, false);
        // Letter and graph number together make each key unique: graph 2 has [#00a2], [#00b2] and
        // [#00c2].
        graph.variables = {metric(QStringLiteral("[#00a%1]").arg(g), "garmin.training.calories"),
                           metric(QStringLiteral("[#00b%1]").arg(g), "garmin.training.distance"),
                           metric(QStringLiteral("[#00c%1]").arg(g), "garmin.training.hr_average")};
        controller.onChangeGraphChanged(graph);
    }
    // The first update runs before the timing, so the loop measures refetches on a controller that
    // already has its data.
    waitOnUiThread(controller.updateData());
    size_t points = 0;
    for (auto _ : state) {
        waitOnUiThread(controller.updateData());
        // Reset in each pass, so the counter reports the points of one refresh and not a sum over
        // the iterations.
        points = 0;
        for (const GraphConfiguration &g : controller.graphs())
            for (const ZavorizVariableWithData &d : controller.graphData(g.id))
                points += d.seriesData.size();
    }
    state.counters["graphs"] = double(controller.graphs().size());
    state.counters["points"] = double(points);
}

// One graph's joint query alone (three metrics, all time), for the share of the database.
void BM_JointQueryAllTime(benchmark::State &state)
{
    World world;
    MetricQueryOptions options;
    options.performDateCombining = false;
    const DateTimeRange range = toDateTimeRange(ZavorizWidgetTimeRange{std::nullopt, std::nullopt, ZavorizWidgetTimeRangeQuickSelection::AllTime});
    size_t rows = 0;
    for (auto _ : state)
        rows = zavorizMetricQuery(world.context, {"garmin.training.calories", "garmin.training.distance", "garmin.training.hr_average"},
                                  range, options)
                   .result()
                   .size();
    state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK(BM_JointQueryAllTime)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateDataFourGraphsAllTime)->Unit(benchmark::kMillisecond)->Iterations(40);
