#pragma once

#include <condition_variable>
#include <mutex>

namespace zavoriz {

// Lets work that replaces the database file (the restore of a backup) keep the database from
// opening meanwhile, and tells it when the opening has already begun. The database's opening
// calls pass() before it touches the file; hold() succeeds only before that. Any thread.
//
//     if (!gate.hold()) return refuse("the database is already open");
//     ... replace the file ...
//     gate.release();
class DatabaseOpeningGate {
public:
    // True when the opening has not begun: it now waits until release().
    bool hold()
    {
        std::lock_guard lock(m_mutex);
        if (m_passed)
            return false;
        ++m_holds;
        return true;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_holds > 0)
                --m_holds;
        }
        m_released.notify_all();
    }

    // Waits while held; afterwards every hold() fails.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_holds == 0; });
        m_passed = true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_holds = 0;
    bool m_passed = false;
};

} // namespace zavoriz
