#include "utils/serial_task_queue.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <memory>
#include <thread>
#include <vector>

namespace zavoriz {
namespace {

// Tasks still waiting when the queue goes all run, in their order, before the queue is gone:
// a store that is closed right after a change keeps the change.
TEST(SerialTaskQueue, GoingAwayRunsTheTasksStillWaitingInTheirOrder)
{
    auto queue = std::make_unique<SerialTaskQueue>();
    QSemaphore started;
    QSemaphore release;
    std::vector<int> ran;
    queue->post([&] {
        started.release();
        release.acquire();
    });
    for (int i = 0; i < 200; ++i)
        queue->post([&ran, i] { ran.push_back(i); });
    started.acquire();   // the first task runs and holds the others back
    QSemaphore closing;
    std::thread closer([&] {
        closing.release();
        queue.reset();
    });
    closing.acquire();
    release.release();   // the held task ends as the queue goes
    closer.join();
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ran[size_t(i)], i);
}

}  // namespace
}  // namespace zavoriz
