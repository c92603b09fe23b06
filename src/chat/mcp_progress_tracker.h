#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class QTimer;

namespace zavoriz {

class AgentChatStateNotifier;

// Repairs answers that wait for a tool too long: every 30 s, an assistant message of the current
// conversation in tool progress that was created 61 s or more ago goes back to processing.
// The clock is injectable so tests run a tick at any time. UI thread; owned by its chat service.
class MCPProgressTracker final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int cleanupIntervalMs = 30000;
    static constexpr qint64 stuckAfterSeconds = 61;

    MCPProgressTracker(AgentChatStateNotifier &notifier, Clock clock = {}, QObject *parent = nullptr);

    bool isRunning() const;
    void cleanupStuckProgressStates();
    void dispose();

private:
    AgentChatStateNotifier &m_notifier;
    Clock m_clock;
    QTimer *m_timer;
};

}  // namespace zavoriz
