/*
 * Postpones an action by restarting a one-shot timer at each request. run() keeps the action in
 * m_pending and gives the timer only a callback to fire(), so a timeout and flush() take the same
 * path.
 */
#include "utils/debouncer.h"

#include <QObject>
#include <QTimer>

namespace zavoriz {

namespace {

class QtDebounceTimer final : public DebounceTimer {
public:
    QtDebounceTimer() { m_timer.setSingleShot(true); }

    void start(int delayMs, std::function<void()> action) override
    {
        m_timer.stop();
        // Without this each start would add a connection, and one timeout would run the earlier
        // actions too.
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
        m_timer.start(delayMs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

}  // namespace

std::unique_ptr<DebounceTimer> makeQtDebounceTimer()
{
    return std::make_unique<QtDebounceTimer>();
}

Debouncer::Debouncer(int delayMs, std::unique_ptr<DebounceTimer> timer)
    : m_delayMs(delayMs), m_timer(timer ? std::move(timer) : makeQtDebounceTimer())
{
}

Debouncer::~Debouncer()
{
    // An action still pending here is dropped, not run.
    m_timer->stop();
}

void Debouncer::run(std::function<void()> action)
{
    m_pending = std::move(action);
    m_timer->start(m_delayMs, [this] { fire(); });
}

void Debouncer::flush()
{
    if (!m_pending)
        return;
    // Stopped before fire(): the action may call run(), and a later stop would end that new wait.
    m_timer->stop();
    fire();
}

void Debouncer::cancel()
{
    m_timer->stop();
    m_pending = nullptr;
}

void Debouncer::fire()
{
    // The action may start a new run; take it out first.
    std::function<void()> action = std::move(m_pending);
    // A moved-from std::function need not be empty, and isPending() relies on it being so.
    m_pending = nullptr;
    if (action)
        action();
}

}  // namespace zavoriz
