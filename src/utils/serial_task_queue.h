#pragma once

#include <QMutex>
#include <QThreadPool>

#include <deque>
#include <functional>

namespace zavoriz {

// Runs posted tasks one at a time, first in first out, on a pool thread; a store that must never
// interleave its read-modify-write changes posts them here. Any thread may post. The destructor
// waits until every posted task has run.
class SerialTaskQueue {
public:
    SerialTaskQueue() = default;
    // Waits before the task list and its lock go: the pool's thread still takes tasks from them.
    ~SerialTaskQueue() { m_pool.waitForDone(); }
    SerialTaskQueue(const SerialTaskQueue &) = delete;
    SerialTaskQueue &operator=(const SerialTaskQueue &) = delete;

    void post(std::function<void()> task);
    // Blocks until every posted task has run. Never on the UI thread while tasks wait for it.
    void waitForDone() { m_pool.waitForDone(); }

private:
    void drain();

    QThreadPool m_pool;
    QMutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_draining = false;
};

}  // namespace zavoriz
