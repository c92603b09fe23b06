/*
 * Wires one chat state and one agent service to the message processor, the progress tracker and
 * the widget manager, and forwards the chat's commands. Sending and cancelling go straight to the
 * processor; a new conversation first resets the notifier, then waits for the backend session
 * before it is made. The notifier and the agent service are held by reference and have to outlive
 * this object.
 */
#include "chat/mcp_chat_service.h"

#include "agent/api/mcp_service.h"
#include "core/service_registry.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/agent_message_processor.h"
#include "chat/mcp_progress_tracker.h"
#include "chat/mcp_widget_manager.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QPromise>

namespace zavoriz {

namespace {

Logger chatServiceLog()
{
    return getLogger(QStringLiteral("MCPChatService"));
}

}  // namespace

// The widget manager's callback reads m_processor when it is called; that member is declared, and
// so initialised, before m_widgets. The empty clock makes the tracker use the system time.
MCPChatService::MCPChatService(AgentChatStateNotifier &notifier, MCPService &service, QObject *parent)
    : QObject(parent),
      m_notifier(notifier),
      m_service(service),
      m_processor(new AgentMessageProcessor(notifier, service, this)),
      m_tracker(new MCPProgressTracker(notifier, {}, this)),
      m_widgets(new MCPWidgetManager(
          notifier, [this](quint64 turn) { return m_processor->ownsTurn(turn); }, this))
{
}

MCPChatService *MCPChatService::create(AgentChatStateNotifier &notifier, QObject *parent)
{
    MCPService *service = ServiceRegistry::instance().find<MCPService>();
    if (!service) {
        chatServiceLog().error(QStringLiteral("Failed to initialize the chat service"), QStringLiteral("MCPService is not registered"));
        return nullptr;
    }
    return new MCPChatService(notifier, *service, parent);
}

QFuture<void> MCPChatService::sendMessageWithStreaming(const QString &content, const std::optional<QString> &originalContent)
{
    return m_processor->sendMessageWithStreaming(content, originalContent);
}

void MCPChatService::cancelCurrentRequest()
{
    m_processor->cancelCurrentRequest();
}

QFuture<void> MCPChatService::startNewConversation()
{
    if (const auto &current = m_notifier.state().currentConversation) {
        // Read before the clear, because current refers into the notifier's state.
        const qsizetype count = current->messages.size();
        m_notifier.clearCurrentMessages();
        chatServiceLog().info(QStringLiteral("Cleared %1 messages from current conversation").arg(count));
    }
    m_notifier.setLoading(false);
    m_notifier.clearError();
    // QPromise cannot be copied; the shared pointer lets the callback below hold it after this
    // method has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The new conversation comes also when the backend session cannot be restarted.
    QFuture<bool> started = recoverFailure(andThen(m_service.startNewSession(), [] { return true; }), [] {
        chatServiceLog().error(QStringLiteral("Starting a new assistant session failed"), describeException(std::current_exception()));
        return false;
    });
    // The promise finishes after the conversation is made, so whoever waits on the future finds
    // the new one in the notifier.
    whenDone(started, this, [this, promise](bool) {
        m_notifier.createConversation();
        promise->finish();
    });
    return promise->future();
}

void MCPChatService::clearAllConversations()
{
    m_notifier.clearAllConversations();
}

void MCPChatService::dispose()
{
    m_tracker->dispose();
    m_widgets->dispose();
}

}  // namespace zavoriz

#include "moc_mcp_chat_service.cpp"
