#include "chat/mcp_progress_tracker.h"

#include "chat/agent_chat_state_notifier.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

struct StuckCase {
    const char *name;
    AgentMessageType type;
    AgentMessageStatus status;
    int ageSeconds;
    AgentMessageStatus expected;
};

class StuckProgress : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckProgress, OnlyOldToolProgressAnswersBecomeProcessing)
{
    const StuckCase &c = GetParam();
    AgentChatStateNotifier notifier;
    notifier.createConversation();
    AgentMessage message = AgentMessage::assistant();
    message.type = c.type;
    message.status = c.status;
    message.content = QStringLiteral("🛠️ Executing: sqlite_query...");
    message.currentToolName = QStringLiteral("sqlite_query");
    notifier.addMessage(message);
    const QDateTime now = message.timestamp.addSecs(c.ageSeconds);
    MCPProgressTracker tracker(notifier, [now] { return now; });
    EXPECT_TRUE(tracker.isRunning());
    tracker.cleanupStuckProgressStates();
    const AgentMessage &after = notifier.state().currentConversation->messages[0];
    EXPECT_EQ(after.status, c.expected);
    EXPECT_EQ(after.content, message.content);
    EXPECT_EQ(after.currentToolName, message.currentToolName);
    EXPECT_EQ(after.isStreaming, message.isStreaming);
    tracker.dispose();
    EXPECT_FALSE(tracker.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Ages, StuckProgress,
    ::testing::Values(
        StuckCase{"tool_progress_59s", AgentMessageType::Assistant, AgentMessageStatus::ToolProgress, 59, AgentMessageStatus::ToolProgress},
        StuckCase{"tool_progress_60s", AgentMessageType::Assistant, AgentMessageStatus::ToolProgress, 60, AgentMessageStatus::ToolProgress},
        StuckCase{"tool_progress_61s", AgentMessageType::Assistant, AgentMessageStatus::ToolProgress, 61, AgentMessageStatus::Processing},
        StuckCase{"streaming_old", AgentMessageType::Assistant, AgentMessageStatus::Streaming, 9999, AgentMessageStatus::Streaming},
        StuckCase{"completed_old", AgentMessageType::Assistant, AgentMessageStatus::Completed, 9999, AgentMessageStatus::Completed},
        StuckCase{"user_tool_progress", AgentMessageType::User, AgentMessageStatus::ToolProgress, 9999, AgentMessageStatus::ToolProgress}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StuckProgressWithoutConversation, ChangesNothing)
{
    AgentChatStateNotifier notifier;
    MCPProgressTracker tracker(notifier);
    tracker.cleanupStuckProgressStates();
    EXPECT_FALSE(notifier.state().currentConversation);
}

}  // namespace
}  // namespace zavoriz
