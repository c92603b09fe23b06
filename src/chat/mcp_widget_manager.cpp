/*
 * Listens for widgets pushed by tools and appends them to the newest assistant message of the
 * current conversation. The signal handler drops a widget whose turn belongs to another chat;
 * addWidgetToCurrentMessage then skips one that is attached already and picks or creates the
 * message to extend. Changes go through the notifier, as a copy of the message with a longer
 * widget list.
 */
#include "chat/mcp_widget_manager.h"

#include "agent/tools/widget_render_controller.h"
#include "chat/agent_chat_state_notifier.h"
#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

namespace {

Logger widgetManagerLog()
{
    return getLogger(QStringLiteral("MCPWidgetManager"));
}

// Compares the shared pointers and not the contents: the same push seen by a second manager is
// recognised, while two pushes of equal widgets count as two.
bool hasWidget(const AgentConversation &conversation, const std::shared_ptr<const WidgetWithSchema> &widget)
{
    for (const AgentMessage &message : conversation.messages)
        for (const AgentRenderedWidget &rendered : message.renderedWidgets)
            if (rendered.pushed == widget)
                return true;
    return false;
}

}  // namespace

MCPWidgetManager::MCPWidgetManager(AgentChatStateNotifier &notifier, TurnOwner ownsTurn, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_ownsTurn(std::move(ownsTurn))
{
    m_subscription = connect(&WidgetRenderController::instance(), &WidgetRenderController::widgetAdded, this,
                             [this](const std::shared_ptr<const WidgetWithSchema> &widget, quint64 turnId) {
                                 // A turn id of 0 skips the ownership test, and so does an empty
                                 // m_ownsTurn.
                                 if (turnId != 0 && m_ownsTurn && !m_ownsTurn(turnId))
                                     return;   // another chat's answer ran the tool
                                 addWidgetToCurrentMessage(widget);
                             });
}

void MCPWidgetManager::addWidgetToCurrentMessage(const std::shared_ptr<const WidgetWithSchema> &widget)
{
    const auto &current = m_notifier.state().currentConversation;
    if (!current) {
        widgetManagerLog().warning(QStringLiteral("No current conversation to add the widget to"));
        return;
    }
    if (hasWidget(*current, widget))
        return;   // another service over the same chat state attached it already
    const AgentMessage *target = nullptr;
    for (auto it = current->messages.crbegin(); it != current->messages.crend(); ++it)
        if (it->type == AgentMessageType::Assistant) {
            target = &*it;
            break;
        }
    widgetManagerLog().debug(QStringLiteral("Falling back to last assistant message, found: ")
                             + (target ? QStringLiteral("true") : QStringLiteral("false")));
    AgentMessage message;
    if (target) {
        // A copy, since target points into the notifier's list and must not be used once the
        // notifier has been called.
        message = *target;
    } else {
        message.id = generateUniqueWidgetId(QStringLiteral("assistant"));
        message.type = AgentMessageType::Assistant;
        message.status = AgentMessageStatus::Completed;
        message.timestamp = QDateTime::currentDateTime();
        // Added without widgets first, because the update below finds the message by its id.
        m_notifier.addMessage(message);
    }
    QList<AgentRenderedWidget> widgets = message.renderedWidgets;
    widgets.append(AgentRenderedWidget{generateUniqueWidgetId(QStringLiteral("widget")), widget->widgetJson, widget});
    m_notifier.updateMessage(message.id, message.copyWith({.renderedWidgets = widgets}));
    widgetManagerLog().debug(QStringLiteral("Added widget to message %1, total widgets: %2").arg(message.id).arg(widgets.size()));
}

void MCPWidgetManager::dispose()
{
    // The handle also answers isListening(), which is false from here on.
    disconnect(m_subscription);
    m_subscription = {};
}

}  // namespace zavoriz

#include "moc_mcp_widget_manager.cpp"
