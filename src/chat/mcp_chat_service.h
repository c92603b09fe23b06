#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

class AgentChatStateNotifier;
class AgentMessageProcessor;
class MCPProgressTracker;
class MCPService;
class MCPWidgetManager;

// The facade a chat view owns: the agent service wired to the message processor, the progress
// tracker and the widget manager, all over one chat state. UI thread.
class MCPChatService final : public QObject {
    Q_OBJECT
public:
    MCPChatService(AgentChatStateNotifier &notifier, MCPService &service, QObject *parent = nullptr);
    // Over the agent service of the service registry; nullptr (logged) when it has none.
    static MCPChatService *create(AgentChatStateNotifier &notifier, QObject *parent);

    AgentChatStateNotifier &notifier() const { return m_notifier; }
    MCPService &agentService() const { return m_service; }
    AgentMessageProcessor &processor() const { return *m_processor; }
    MCPProgressTracker &progressTracker() const { return *m_tracker; }
    MCPWidgetManager &widgetManager() const { return *m_widgets; }

    QFuture<void> sendMessageWithStreaming(const QString &content, const std::optional<QString> &originalContent = std::nullopt);
    void cancelCurrentRequest();
    // Empties the current conversation, clears loading and error, starts a new backend session
    // (a failure is logged) and makes a new empty conversation current.
    QFuture<void> startNewConversation();
    void clearAllConversations();
    // Ends the tracker's timer and the widget subscription; a running turn goes on to its end.
    void dispose();

private:
    AgentChatStateNotifier &m_notifier;
    MCPService &m_service;
    AgentMessageProcessor *m_processor;
    MCPProgressTracker *m_tracker;
    MCPWidgetManager *m_widgets;
};

}  // namespace zavoriz
