// The main() shared by the benchmarks that need only a QCoreApplication.

#include "utils/heap_settings.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
