#pragma once

#include "agent/api/sse_event.h"
#include "chat/agent_chat_models.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

class AgentChatStateNotifier;
class MCPService;

// Carries one chat turn from the user's text to a finished answer: adds the user's message and
// an assistant placeholder to the current conversation, asks the agent service for the answer
// and turns each streamed event into an update of the placeholder. Updates find the placeholder
// by id in the conversation current at that moment, so a turn whose conversation was left
// changes nothing. UI thread; owned by its chat service.
class AgentMessageProcessor final : public QObject {
    Q_OBJECT
public:
    AgentMessageProcessor(AgentChatStateNotifier &notifier, MCPService &service, QObject *parent = nullptr);

    const std::optional<QString> &currentStreamingMessageId() const { return m_currentStreamingMessageId; }
    // The agent service's turn id of the running answer (0 while none runs).
    quint64 runningTurnId() const { return m_runningTurn; }
    // Whether a turn with that agent-service turn id was started here.
    bool ownsTurn(quint64 turnId) const;

    // Completes when the turn has ended (answer finished, failed or cancelled).
    QFuture<void> sendMessageWithStreaming(const QString &content, const std::optional<QString> &originalContent = std::nullopt);
    void cancelCurrentRequest();

private:
    struct Turn;
    void startTurn(std::shared_ptr<Turn> turn);
    void handleStreamingEvent(Turn &turn, const SSEEvent &event);
    // An error raised by the turn's own steps: an error message in the conversation, the chat's
    // error set, and no further event of the turn handled.
    void handleStreamingError(const std::shared_ptr<Turn> &turn, const QString &error);
    void finishTurn(std::shared_ptr<Turn> turn);
    // The placeholder in the conversation current now, or nullptr.
    const AgentMessage *placeholder(const QString &id) const;
    void updatePlaceholder(const QString &id, const AgentMessage::Changes &changes);

    AgentChatStateNotifier &m_notifier;
    MCPService &m_service;
    std::optional<QString> m_currentStreamingMessageId;
    quint64 m_runningTurn = 0;
    std::vector<std::weak_ptr<Turn>> m_turns;
};

}  // namespace zavoriz
