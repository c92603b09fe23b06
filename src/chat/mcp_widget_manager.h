#pragma once

#include "agent/tools/widget_with_schema.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace zavoriz {

class AgentChatStateNotifier;

// Attaches the widgets that tools push (WidgetRenderController) to the last assistant message
// of the current conversation, creating an empty completed answer when there is none. A widget
// pushed by a tool of an answer attaches only in the chat whose turn ran it (`ownsTurn`), and
// once per chat state however many services share it. UI thread; owned by its chat service.
class MCPWidgetManager final : public QObject {
    Q_OBJECT
public:
    using TurnOwner = std::function<bool(quint64 turnId)>;

    MCPWidgetManager(AgentChatStateNotifier &notifier, TurnOwner ownsTurn, QObject *parent = nullptr);

    bool isListening() const { return bool(m_subscription); }
    void addWidgetToCurrentMessage(const std::shared_ptr<const WidgetWithSchema> &widget);
    void dispose();

private:
    AgentChatStateNotifier &m_notifier;
    TurnOwner m_ownsTurn;
    QMetaObject::Connection m_subscription;
};

}  // namespace zavoriz
