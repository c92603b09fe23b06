#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <sched.h>

namespace {

// ZAVORIZ_TEST_ONE_CORE=1: the process and every thread it starts run on one core, as on a
// one-core machine, where the global thread pool has a single worker. Set before any thread is
// started, so all of them inherit it.
void keepToOneCoreIfAsked()
{
    if (qEnvironmentVariableIntValue("ZAVORIZ_TEST_ONE_CORE") != 1)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof(one), &one);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    keepToOneCoreIfAsked();
    // Every file the cases write, and every file of the tools they start, stays in this run's
    // folder, which goes when the run ends (also when cases failed).
    zavoriz::testing::TestRunFolder runFolder;
    // Views are real widgets drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavoriz"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
