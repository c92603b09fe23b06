/*
 * Changes a chat's state by building a complete new state and handing it to updateState, the one
 * place that assigns m_state and emits stateChanged. Operations on messages take the current
 * conversation, derive a changed one and pass it through updateConversation. A change made of
 * several parts therefore reaches the views as one signal, never half done.
 */
#include "chat/agent_chat_state_notifier.h"

namespace zavoriz {

void AgentChatStateNotifier::updateState(AgentChatState state)
{
    // Without this test a call that changes nothing, such as setLoading(false) on an idle chat,
    // would still make the views refresh.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void AgentChatStateNotifier::updateConversation(const AgentConversation &conversation)
{
    // A conversation is held twice, in the list and as the current one, so both copies are
    // replaced together. An id that is not in the list leaves the list alone, yet the conversation
    // still becomes current.
    AgentChatState next = m_state;
    for (AgentConversation &c : next.conversations)
        if (c.id == conversation.id)
            c = conversation;
    next.currentConversation = conversation;
    updateState(std::move(next));
}

void AgentChatStateNotifier::createConversation(std::optional<Value> context)
{
    AgentChatState next = m_state;
    const AgentConversation conversation = AgentConversation::create(std::move(context));
    next.conversations.append(conversation);
    next.currentConversation = conversation;
    updateState(std::move(next));
}

void AgentChatStateNotifier::addMessage(const AgentMessage &message)
{
    if (m_state.currentConversation)
        updateConversation(m_state.currentConversation->addMessage(message));
}

void AgentChatStateNotifier::updateMessage(const QString &id, const AgentMessage &message)
{
    if (m_state.currentConversation)
        updateConversation(m_state.currentConversation->updateMessage(id, message));
}

void AgentChatStateNotifier::removeMessage(const QString &id)
{
    if (m_state.currentConversation)
        updateConversation(m_state.currentConversation->removeMessage(id));
}

void AgentChatStateNotifier::removeMessagesFromPoint(const QString &id)
{
    if (m_state.currentConversation)
        updateConversation(m_state.currentConversation->removeMessagesFromPoint(id));
}

void AgentChatStateNotifier::setLoading(bool loading)
{
    AgentChatState next = m_state;
    next.isLoading = loading;
    updateState(std::move(next));
}

void AgentChatStateNotifier::setError(const QString &error)
{
    updateState(m_state.setError(error));
}

void AgentChatStateNotifier::clearError()
{
    AgentChatState next = m_state;
    next.error.reset();
    updateState(std::move(next));
}

void AgentChatStateNotifier::clearAllConversations()
{
    // List and current conversation go in the same update, so no view sees a current conversation
    // that the list lacks.
    AgentChatState next = m_state;
    next.conversations.clear();
    next.currentConversation.reset();
    updateState(std::move(next));
}

void AgentChatStateNotifier::clearCurrentMessages()
{
    if (m_state.currentConversation)
        updateConversation(m_state.currentConversation->copyWith({}));
}

}  // namespace zavoriz

#include "moc_agent_chat_state_notifier.cpp"
