/*
 * Builds the chat's outer widget around one AgentChatPage and decides which chat state it shows.
 * The state sits in a process-wide shared pointer, so a later AgentChatApp goes on with it unless
 * options.forceNewState asks for a new one, which then takes its place.
 */
#include "chat/views/agent_chat_page.h"

#include "chat/agent_chat_state_notifier.h"

#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

std::shared_ptr<AgentChatStateNotifier> &sharedNotifier()
{
    static std::shared_ptr<AgentChatStateNotifier> shared;
    return shared;
}

} // namespace

AgentChatApp::AgentChatApp(Options options, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentChatApp"));
    registerChatViews();
    if (sharedNotifier() && !options.forceNewState) {
        m_notifier = sharedNotifier();
    } else {
        m_notifier = std::make_shared<AgentChatStateNotifier>();
        sharedNotifier() = m_notifier;
        std::weak_ptr<AgentChatStateNotifier> weak = m_notifier;
        std::optional<Value> context = options.conversationContext;
        // Runs from the event loop, once the page below listens to the notifier; the weak pointer
        // does not keep the state alive for it.
        QTimer::singleShot(0, this, [weak, context] {
            if (auto notifier = weak.lock())
                notifier->createConversation(context);
        });
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new AgentChatPage(m_notifier, std::move(options.page));
    layout->addWidget(m_page);
}

std::shared_ptr<AgentChatStateNotifier> AgentChatApp::sharedStateNotifier()
{
    return sharedNotifier();
}

void AgentChatApp::resetSharedState()
{
    // Open widgets keep their own share of the old state.
    sharedNotifier().reset();
}

} // namespace zavoriz
