#pragma once

#include "chat/agent_chat_models.h"

#include <QObject>

namespace zavoriz {

// Holds one chat's state (its conversations, in memory only) and notifies its views after every
// real change. Every message operation acts on the conversation current when it runs; without
// one it does nothing. UI thread; owned by the chat that made it (or shared, see AgentChatApp).
class AgentChatStateNotifier final : public QObject {
    Q_OBJECT
public:
    explicit AgentChatStateNotifier(QObject *parent = nullptr) : QObject(parent) {}

    const AgentChatState &state() const { return m_state; }

    void createConversation(std::optional<Value> context = std::nullopt);
    void addMessage(const AgentMessage &message);
    void updateMessage(const QString &id, const AgentMessage &message);
    void removeMessage(const QString &id);
    void removeMessagesFromPoint(const QString &id);
    void setLoading(bool loading);
    void setError(const QString &error);
    void clearError();
    void clearAllConversations();
    // Empties the current conversation; it keeps its id, place in the list and updatedAt.
    void clearCurrentMessages();

signals:
    void stateChanged();

private:
    void updateState(AgentChatState state);
    void updateConversation(const AgentConversation &conversation);

    AgentChatState m_state;
};

}  // namespace zavoriz
