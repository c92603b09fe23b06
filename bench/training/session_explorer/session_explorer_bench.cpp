// The session explorer over a real database of sessions with two tags each: the load and
// grouping, the sort toggle and the month list with every month expanded at 1,000, 10,000 and
// 100,000 sessions (their cost should grow as the sessions do), the filter, and a six-hour
// session joining the workbench.
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "utils/await_future.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include "training/session_explorer/explorer_fixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include <malloc.h>

#include <map>
#include <memory>

namespace {

using namespace zavoriz;
using namespace zavoriz::testing_explorer;

struct Database {
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    explicit Database(int count)
    {
        fillYears(db, count);
        // Two tags per session in all.
        db.transaction<int>([count](Connection &c) {
              for (int i = 0; i < count; ++i) {
                  for (int k = 0; k < 2; ++k) {
                      if (i % 10 == 0 && k == 0)
                          continue;   // the fixture tagged these already
                      c.execute(QStringLiteral("INSERT INTO tags (id, abstract_tag_id, start_time, end_time, start_day, "
                                               "end_day, session_id, comment, integration) VALUES (?, ?, 0, 0, 0, 0, ?, "
                                               "NULL, 'zavoriz')"),
                                {QStringLiteral("bench%1-%2").arg(i).arg(k), k ? QStringLiteral("intervals") : QStringLiteral("club"),
                                 QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0'))});
                  }
              }
              return 0;
          }).waitForFinished();
        saveTrainingSession(db, explorerSession("six-hours", "cycling", "garmin", at(2025, 7, 1, 6, 0), 6 * 3600, 180000,
                                                 135, 52.5, 6 * 3600))
            .waitForFinished();
    }
};

// The bytes in use on every heap of the process, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Built once a size, for every benchmark; the sizes' common case is 10,000 sessions. Removed
// with their folders by main, while the application still runs.
std::map<int, std::unique_ptr<Database>> &databases()
{
    static std::map<int, std::unique_ptr<Database>> shared;
    return shared;
}

Database &database(int count = 10000)
{
    std::unique_ptr<Database> &d = databases()[count];
    if (!d)
        d = std::make_unique<Database>(count);
    return *d;
}

void BM_LoadAndGroup(benchmark::State &state)
{
    Database &d = database(int(state.range(0)));
    double heldBytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        SessionExplorerState explorer(d.db);
        awaitFuture(explorer.loadTrainingSessions());
        benchmark::DoNotOptimize(explorer.sessionsByMonth().size());
        heldBytes = double(heapInUse()) - double(before);
    }
    state.counters["heldMiB"] = heldBytes / (1024.0 * 1024.0);   // what the loaded lists take
}
// The read runs on a database thread: CPU time is the process's.
BENCHMARK(BM_LoadAndGroup)->Arg(1000)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A load again while the page shows the last one (after an import or a sync): the old lists go
// once the new ones are made, so the reading thread's heap keeps its pages from load to load,
// where the first load above is given fresh ones (past tens of megabytes the allocator returns
// freed memory to the system).
void BM_Reload(benchmark::State &state)
{
    SessionExplorerState explorer(database(int(state.range(0))).db);
    awaitFuture(explorer.loadTrainingSessions());
    for (auto _ : state) {
        awaitFuture(explorer.loadTrainingSessions());
        benchmark::DoNotOptimize(explorer.sessionsByMonth().size());
    }
}
BENCHMARK(BM_Reload)->Arg(1000)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FilterRun(benchmark::State &state)
{
    SessionExplorerState explorer(database().db);
    awaitFuture(explorer.loadTrainingSessions());
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSessionMonths(explorer.sessions(), explorer.sessionsByMonth(), QStringLiteral("run")));
}
BENCHMARK(BM_FilterRun)->Unit(benchmark::kMillisecond);

void BM_SortToggle(benchmark::State &state)
{
    SessionExplorerState explorer(database(int(state.range(0))).db);
    awaitFuture(explorer.loadTrainingSessions());
    for (auto _ : state)
        explorer.toggleSortOrder();
}
BENCHMARK(BM_SortToggle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExpandAllAndFirstPaint(benchmark::State &state)
{
    SessionExplorerState explorer(database(int(state.range(0))).db);
    awaitFuture(explorer.loadTrainingSessions());
    SessionExplorerPageSideList list(explorer);
    list.resize(280, 900);
    list.show();
    for (auto _ : state) {
        list.model().toggleExpandAll();   // expands every month: one model reset
        benchmark::DoNotOptimize(list.listView()->grab());
        state.PauseTiming();
        list.model().toggleExpandAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandAllAndFirstPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddSixHourSessionToWorkbench(benchmark::State &state)
{
    SessionExplorerState explorer(database().db);
    for (auto _ : state) {
        awaitFuture(explorer.addToWorkbenchById(QStringLiteral("six-hours")));
        state.PauseTiming();
        explorer.clearWorkbench();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddSixHourSessionToWorkbench)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    pinLocalTimeZone();   // as the app does: local times without a look at the zone file each
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    databases().clear();
    return 0;
}
