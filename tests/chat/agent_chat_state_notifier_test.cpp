/*
 * Exercises the notifier that holds the chat's conversations, and the messages stored in them. The
 * tests create a conversation, change it through the message calls and read the result back from
 * state(), with a QSignalSpy on stateChanged where silence matters. The current conversation also
 * appears in the conversations list, so a change has to show in both places. Message calls need a
 * current conversation and do nothing without one.
 */
#include "chat/agent_chat_state_notifier.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <set>

namespace zavoriz {
namespace {

TEST(AgentChatState, MessageOperationsWithoutConversationChangeNothing)
{
    AgentChatStateNotifier notifier;
    QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
    const AgentMessage message = AgentMessage::user("hi");
    notifier.addMessage(message);
    notifier.updateMessage(message.id, message);
    notifier.removeMessage(message.id);
    notifier.removeMessagesFromPoint(message.id);
    // Loading is already off here, so setting it to the same value must not signal either.
    notifier.setLoading(false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(notifier.state().currentConversation);
}

TEST(AgentChatState, RemovingFromAPointDropsThatMessageAndLaterOnes)
{
    AgentChatStateNotifier notifier;
    notifier.createConversation();
    const AgentMessage a = AgentMessage::user("a"), b = AgentMessage::user("b"), c = AgentMessage::user("c");
    for (const AgentMessage &m : {a, b, c})
        notifier.addMessage(m);
    // Created after the setup, so the count covers the removals alone.
    QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
    notifier.removeMessagesFromPoint(QStringLiteral("nobody"));
    EXPECT_EQ(changed.count(), 0);
    // Of a, b and c this drops b and c, leaving one message.
    notifier.removeMessagesFromPoint(b.id);
    ASSERT_EQ(notifier.state().currentConversation->messages.size(), 1);
    EXPECT_EQ(notifier.state().currentConversation->messages[0].id, a.id);
    // The entry in the list has to shrink together with the current conversation.
    EXPECT_EQ(notifier.state().conversations[0].messages.size(), 1);
    notifier.removeMessagesFromPoint(a.id);
    EXPECT_TRUE(notifier.state().currentConversation->messages.isEmpty());
}

TEST(AgentChatState, ConversationsAccumulateUntilCleared)
{
    AgentChatStateNotifier notifier;
    notifier.createConversation();
    notifier.createConversation(Value::map({{"modules", Value::list({"training"})}}));
    ASSERT_EQ(notifier.state().conversations.size(), 2);
    // A new conversation goes to the end of the list and becomes the current one, so with two of
    // them it sits at index 1.
    EXPECT_EQ(notifier.state().currentConversation->id, notifier.state().conversations[1].id);
    EXPECT_NE(notifier.state().conversations[0].id, notifier.state().conversations[1].id);
    EXPECT_EQ(notifier.state().currentConversation->title, "New Chat");
    notifier.clearAllConversations();
    EXPECT_TRUE(notifier.state().conversations.isEmpty());
    EXPECT_FALSE(notifier.state().currentConversation);
    // Adding a message after clearing must not bring a conversation into being.
    notifier.addMessage(AgentMessage::user("lost"));
    EXPECT_FALSE(notifier.state().currentConversation);
}

TEST(AgentChatState, IdsStayUniqueWithinOneMillisecond)
{
    // A tight loop can make many ids within one tick of the clock. The sets swallow duplicates, so
    // a size of 500 after 500 inserts means that no id came twice.
    std::set<QString> conversations, messages;
    for (int i = 0; i < 500; ++i) {
        conversations.insert(AgentConversation::create().id);
        messages.insert(AgentMessage::assistant().id);
    }
    EXPECT_EQ(conversations.size(), 500u);
    EXPECT_EQ(messages.size(), 500u);
    EXPECT_TRUE(AgentMessage::assistant().id.startsWith("assistant_"));
}

TEST(AgentChatState, DecoratedUserMessageKeepsTypedTextApart)
{
    const AgentMessage message = AgentMessage::user("sent text", QStringLiteral("typed"));
    EXPECT_EQ(message.shownText(), "typed");
    // Only the named field is replaced; id, timestamp and both texts carry over.
    const AgentMessage copy = message.copyWith({.status = AgentMessageStatus::Failed});
    EXPECT_EQ(copy.content, "sent text");
    EXPECT_EQ(copy.originalContent.value_or(""), "typed");
    EXPECT_EQ(copy.id, message.id);
    EXPECT_EQ(copy.timestamp, message.timestamp);
    const Value json = copy.toJson();
    EXPECT_EQ(json["status"].toQString(), "failed");
    EXPECT_EQ(json["originalContent"].toQString(), "typed");
    // An empty list is still written as a list, whereas a missing originalContent leaves its key
    // out altogether.
    EXPECT_TRUE(json["pendingToolCalls"].isList());
    EXPECT_FALSE(AgentMessage::user("x").toJson().contains("originalContent"));
}

TEST(AgentChatState, UpdatingAnUnknownMessageOnlyMovesUpdatedAt)
{
    AgentChatStateNotifier notifier;
    notifier.createConversation();
    const AgentMessage a = AgentMessage::user("a");
    notifier.addMessage(a);
    // A copy, not a reference, so the comparison below sees the messages as they were before the
    // update.
    const auto before = notifier.state().currentConversation->messages;
    notifier.updateMessage(QStringLiteral("nobody"), AgentMessage::user("b"));
    EXPECT_EQ(notifier.state().currentConversation->messages, before);
}

}  // namespace
}  // namespace zavoriz
