/*
 * Queues tasks under a lock, and one drain() at a time runs them.
 */
#include "utils/serial_task_queue.h"

#include <QMutexLocker>

namespace zavoriz {

void SerialTaskQueue::post(std::function<void()> task)
{
    QMutexLocker lock(&m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_draining)
        return;
    m_draining = true;
    m_pool.start([this] { drain(); });
}

void SerialTaskQueue::drain()
{
    for (;;) {
        std::function<void()> task;
        {
            QMutexLocker lock(&m_mutex);
            if (m_tasks.empty()) {
                // Cleared under the same lock as the empty check, or a task posted in between
                // would be stranded.
                m_draining = false;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run with the lock released, so a task may itself post().
        task();
    }
}

}  // namespace zavoriz
