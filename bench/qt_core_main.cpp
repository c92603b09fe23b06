// The main() shared by the benchmarks that need only a QCoreApplication.

#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    zavoriz::pinLocalTimeZone();   // and as it does next: local times without a look at the zone file each
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
