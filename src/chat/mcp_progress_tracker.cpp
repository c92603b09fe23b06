/*
 * Checks the current conversation on a repeating timer and moves assistant messages that have been
 * in tool progress for too long back to processing. The timer starts with the object and runs
 * until dispose().
 */
#include "chat/mcp_progress_tracker.h"

#include "chat/agent_chat_state_notifier.h"
#include "utils/logging/zavoriz_logger.h"

#include <QTimer>

namespace zavoriz {

MCPProgressTracker::MCPProgressTracker(AgentChatStateNotifier &notifier, Clock clock, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(cleanupIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &MCPProgressTracker::cleanupStuckProgressStates);
    m_timer->start();
}

bool MCPProgressTracker::isRunning() const
{
    return m_timer->isActive();
}

void MCPProgressTracker::cleanupStuckProgressStates()
{
    const auto &current = m_notifier.state().currentConversation;
    if (!current)
        return;
    const QDateTime now = m_clock();
    // A copy, because updateMessage changes the conversation that the list came from while the
    // loop still holds references into it.
    const QList<AgentMessage> messages = current->messages;
    for (const AgentMessage &message : messages) {
        if (message.type != AgentMessageType::Assistant || message.status != AgentMessageStatus::ToolProgress)
            continue;
        // Whole seconds, with the fraction cut off: 60999 ms gives 60 and the message is left
        // alone, 61000 ms gives 61 and it is repaired.
        const qint64 age = message.timestamp.msecsTo(now) / 1000;
        if (age < stuckAfterSeconds)
            continue;
        getLogger(QStringLiteral("MCPProgressTracker"))
            .warning(QStringLiteral("Cleaning up stuck progress state for message %1, stuck for %2s").arg(message.id).arg(age));
        m_notifier.updateMessage(message.id, message.copyWith({.status = AgentMessageStatus::Processing}));
    }
}

void MCPProgressTracker::dispose()
{
    m_timer->stop();
}

}  // namespace zavoriz

#include "moc_mcp_progress_tracker.cpp"
