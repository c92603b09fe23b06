#pragma once

#include <functional>
#include <memory>

namespace zavoriz {

// The one-shot timer under a Debouncer. The Qt one runs on the owner thread's event loop; tests
// pass a manual one and fire it themselves.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;
    // Replaces any pending shot: after `delayMs` the action runs once.
    virtual void start(int delayMs, std::function<void()> action) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A QTimer-backed DebounceTimer for the calling thread.
std::unique_ptr<DebounceTimer> makeQtDebounceTimer();

// Delays an action until calls stop coming: of a burst of run() calls less than the delay
// apart, only the last action runs, one delay after the last call. flush() runs the pending
// action at once (an editor closing or another line starting its own edit). UI thread.
class Debouncer {
public:
    explicit Debouncer(int delayMs = 500, std::unique_ptr<DebounceTimer> timer = makeQtDebounceTimer());
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    int delayMs() const { return m_delayMs; }
    bool isPending() const { return bool(m_pending); }

    void run(std::function<void()> action);
    // Runs the pending action now, if there is one.
    void flush();
    // Drops the pending action.
    void cancel();

private:
    void fire();

    int m_delayMs;
    std::unique_ptr<DebounceTimer> m_timer;
    std::function<void()> m_pending;
};

}  // namespace zavoriz
