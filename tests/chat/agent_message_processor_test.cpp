/*
 * Runs whole chat turns: scripted stream events from the fake backend pass through MCPService to
 * AgentMessageProcessor, which writes its progress into AgentChatStateNotifier, where the tests
 * read it. The script has to be set before a message is sent. A turn adds the user's message and
 * an assistant placeholder, and the events then rewrite that placeholder. Tests that act in the
 * middle of a turn tie a stream line to a tool call id, wait for a certain state, act, and then
 * release the line. The last tests work on the notifier through the widget manager and the chat
 * service, without a streamed turn.
 */
#include "chat/agent_message_processor.h"

#include "agent/api/mcp_service.h"
#include "agent/api/wait_for_future.h"
#include "agent/tools/widget_render_controller.h"
#include "platform/http_client.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/mcp_chat_service.h"
#include "chat/mcp_widget_manager.h"
#include "fakes/fake_assistant_backend.h"
#include "utils/future_chain.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace zavoriz {
namespace {

using testing::FakeAssistantBackend;

// A chat over the real agent service and the fake assistant backend on 127.0.0.1.
class ChatTurn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nests the arguments under a key of its own, so a test can tell the tool's result from
        // the arguments recorded beside it.
        registry.registerTool("echo", [](const Value &arguments) { return readyFuture(Value::map({{"echo", arguments}})); });
        // The future itself succeeds; the failure is stated only inside the returned map.
        registry.registerTool("broken", [](const Value &) {
            return readyFuture(Value::map({{"success", false}, {"error", "disk on fire"}}));
        });
        registry.registerTool("push", [](const Value &) {
            // The controller is a single shared instance, so a pushed widget carries no chat of
            // its own; which chat takes it is settled by who owns the turn.
            WidgetRenderController::instance().add(WidgetWithSchema{Value::map({{"type", "graph"}, {"name", "Pushed"}}), {}, {}});
            return readyFuture(Value::map({{"ok", true}}));
        });
    }

    AssistantBackendConfig config()
    {
        AssistantBackendConfig c;
        c.token = [] { return std::optional<QString>(QStringLiteral("token")); };
        // The addresses are given as callables that ask the backend when they are called, so no
        // address is fixed while the fixture is being built.
        c.assistantAddress = [this] { return backend.assistantAddress(); };
        c.backendBaseAddress = [this] { return backend.baseUrl(); };
        return c;
    }

    // Needs a current conversation with at least one message. After a normal turn the last message
    // is the assistant's.
    const AgentMessage &answer() const { return notifier.state().currentConversation->messages.last(); }

    void send(const QString &text, std::optional<QString> original = std::nullopt)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on with its next line.
        ASSERT_TRUE(waitForFuture(processor.sendMessageWithStreaming(text, original), 15000));
    }

    // Fields are built in the order of declaration and destroyed in reverse. The service is handed
    // the registry, the client and a config that captures the fixture, and the processor is handed
    // the notifier and the service, so each field must stay below the ones its initialiser names.
    FakeAssistantBackend backend;
    MCP registry;
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    MCPService service{registry, client, config(), [] { return readyFuture(QStringList()); }};
    AgentChatStateNotifier notifier;
    AgentMessageProcessor processor{notifier, service};
};

struct EventCase {
    const char *name;
    std::vector<std::string> events;
    // UTF-8 bytes, since the expected texts contain emoji; they are converted with fromUtf8 before
    // comparing.
    const char *content;
    AgentMessageStatus status;
    // Outcomes recorded on the answer. It is 0 for a tool event that lacks a name or a call id,
    // although its progress text is still shown.
    int toolResults;
};

// ChatTurn is a plain fixture, so the parameter comes in through WithParamInterface rather than
// TestWithParam.
class EventTexts : public ChatTurn, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTexts, PlaceholderEndsWithTheTextAndStatusOfItsEvents)
{
    const EventCase &c = GetParam();
    std::vector<FakeAssistantBackend::Line> lines;
    for (const std::string &e : c.events)
        lines.push_back(FakeAssistantBackend::event(e));
    backend.scriptStream(lines);
    send("question");
    const AgentMessage &a = answer();
    EXPECT_EQ(a.type, AgentMessageType::Assistant);
    EXPECT_EQ(a.content, QString::fromUtf8(c.content));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.toolResults.size(), c.toolResults);
    // Loading ends with the stream even when no done event came and the message keeps the status
    // of its last event.
    EXPECT_FALSE(notifier.state().isLoading);
    EXPECT_FALSE(processor.currentStreamingMessageId());
}

// A missing message and an empty one differ: thinking without a message gets the default text,
// with an empty one it stays empty, while an empty error message falls back to the default
// wording. In the last case the answer first shows the tool's progress, then the response text
// replaces it, and done turns the status to Completed with one tool result kept.
INSTANTIATE_TEST_SUITE_P(
    Events, EventTexts,
    ::testing::Values(
        EventCase{"thinking_without_message", {R"({"type": "thinking"})"}, "🤔 AI is thinking...", AgentMessageStatus::Streaming, 0},
        EventCase{"thinking_with_empty_message", {R"({"type": "thinking", "message": ""})"}, "", AgentMessageStatus::Streaming, 0},
        EventCase{"tool_without_name", {R"({"type": "tool_instruction"})"}, "🛠️ Executing: tool...", AgentMessageStatus::ToolProgress, 0},
        EventCase{"tool_without_call_id", {R"({"type": "tool_instruction", "tool": "echo"})"}, "🛠️ Executing: echo...",
                  AgentMessageStatus::ToolProgress, 0},
        EventCase{"error_with_empty_message", {R"({"type": "error", "message": ""})"}, "❌ Error: Unknown streaming error",
                  AgentMessageStatus::Failed, 0},
        EventCase{"response_then_done",
                  {R"({"type": "tool_instruction", "tool": "echo", "tool_call_id": "c1", "arguments": {"x": 1}})",
                   R"({"type": "response", "message": "All **done**"})", R"({"type": "done"})"},
                  "All **done**", AgentMessageStatus::Completed, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatTurn, AnErrorEventIsShownAndLogged)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "error", "message": "backend down"})")});
    // Has to exist before the turn starts in order to catch what the turn logs.
    zavoriz::testing::LogCapture log;
    send("question");
    EXPECT_EQ(answer().content, QStringLiteral("❌ Error: backend down"));
    EXPECT_EQ(answer().status, AgentMessageStatus::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("Streaming error: backend down")));
}

TEST_F(ChatTurn, ToolCardsRecordTheToolsRealOutcome)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "broken", "tool_call_id": "b1", "arguments": {"q": 2}})"),
                          FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "echo", "tool_call_id": "e1", "arguments": {"q": 3}})"),
                          FakeAssistantBackend::event(R"({"type": "done"})")});
    send("run tools");
    const AgentMessage &a = answer();
    // Results keep the order of the events, broken first and echo second. The ASSERT protects the
    // indexing below.
    ASSERT_EQ(a.toolResults.size(), 2);
    // Success is read from the returned map and not from the future, which finished normally for
    // this tool as well.
    EXPECT_FALSE(a.toolResults[0].success);
    EXPECT_EQ(a.toolResults[0].error.value_or(""), "disk on fire");
    EXPECT_EQ(a.toolResults[0].arguments.value_or(Value())["q"].toInt(), 2);
    EXPECT_TRUE(a.toolResults[1].success);
    // The echo tool was called with q set to 3 and wraps its arguments, so the number is found one
    // level down, under echo.
    EXPECT_EQ(a.toolResults[1].result["echo"]["q"].toInt(), 3);
    EXPECT_EQ(a.toolResults[1].messageToUser.value_or(""), "Executed echo");
    EXPECT_EQ(a.toolResults[1].toolCallId.value_or(""), "e1");
}

// An error raised while the turn handles its events (here by a view of the chat's state) ends the
// turn with an error message and the chat's error; the events after it are not handled.
TEST_F(ChatTurn, AnErrorInsideTheTurnAddsAnErrorMessageAndSetsTheChatsError)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "thinking", "message": "hmm"})"),
                          FakeAssistantBackend::event(R"({"type": "response", "message": "late"})"),
                          FakeAssistantBackend::event(R"({"type": "done"})")});
    bool thrown = false;
    QObject::connect(&notifier, &AgentChatStateNotifier::stateChanged, &notifier, [this, &thrown] {
        const auto &current = notifier.state().currentConversation;
        // Throws once, at the first change that shows the thinking text. The flag is set before
        // the throw, so the changes made while the turn handles the error get through instead of
        // failing again.
        if (!thrown && current && !current->messages.isEmpty() && current->messages.last().content == "hmm") {
            thrown = true;
            throw std::runtime_error("view broke");
        }
    });
    send("question");
    ASSERT_TRUE(thrown);
    const auto &messages = notifier.state().currentConversation->messages;
    // The question, the placeholder and the added error message. The response event would have
    // replaced the text hmm, so that text also shows that the later events were dropped.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1].content, "hmm");   // the placeholder keeps its last update
    EXPECT_EQ(messages[2].type, AgentMessageType::Error);
    EXPECT_EQ(messages[2].content, "Failed to process streaming message: view broke");
    EXPECT_EQ(messages[2].metadata.value_or(Value())["originalMessage"].toQString(), "question");
    // The chat's error has its own wording, send rather than process, around the same cause.
    EXPECT_EQ(notifier.state().error.value_or(""), "Failed to send streaming message: view broke");
    EXPECT_FALSE(notifier.state().isLoading);
    EXPECT_FALSE(processor.currentStreamingMessageId());
}

TEST_F(ChatTurn, SendingWithoutConversationCreatesOneAndSendsTheDecoratedText)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    send("decorated <json>", QStringLiteral("typed"));
    ASSERT_TRUE(notifier.state().currentConversation);
    const auto &messages = notifier.state().currentConversation->messages;
    ASSERT_EQ(messages.size(), 2);
    // The content is the text that went to the backend, and originalContent keeps what the user
    // typed. The request body below must carry the former.
    EXPECT_EQ(messages[0].content, "decorated <json>");
    EXPECT_EQ(messages[0].originalContent.value_or(""), "typed");
    EXPECT_EQ(messages[0].status, AgentMessageStatus::Sent);
    EXPECT_EQ(nlohmann::json::parse(backend.streamRequests().at(0).body)["user_input"], "decorated <json>");
}

TEST_F(ChatTurn, TheConversationContextGoesWithTheMessage)
{
    // The context is given when the conversation is created; send passes no context of its own.
    notifier.createConversation(Value::map({{"modules", Value::list({"training", "scheduling"})}}));
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    send("plan");
    // Searches the raw body, so the test does not depend on where in the request the context is
    // placed.
    const std::string body = backend.streamRequests().at(0).body;
    EXPECT_NE(body.find("scheduling"), std::string::npos) << body;
}

TEST_F(ChatTurn, CancelledAnswerStaysCancelled)
{
    // The second line is tied to an id that no tool call in the script uses, so it stays back
    // until the test releases it. The response and the error after it therefore arrive once the
    // request has been cancelled.
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "echo", "tool_call_id": "c1"})"),
                          FakeAssistantBackend::event(R"({"type": "response", "message": "late"})", "never"),
                          FakeAssistantBackend::event(R"({"type": "error", "message": "stream cancelled"})")});
    QFuture<void> turn = processor.sendMessageWithStreaming("slow");
    QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
    // The state is looked at before each wait, so changes made before the spy existed are not
    // missed. The size comes first because with a single message answer() would be the user's own.
    while (notifier.state().currentConversation->messages.size() < 2 ||
           answer().status != AgentMessageStatus::ToolProgress)
        ASSERT_TRUE(changed.wait(10000));
    // Must come before the release, or the late response could reach a request that is still
    // active.
    processor.cancelCurrentRequest();
    backend.releaseToolResult("never");
    // The notice is appended after a blank line to the text shown so far, and it is there at once,
    // before the turn has finished.
    EXPECT_EQ(answer().content, "🛠️ Executing: echo...\n\n⚠️ Request cancelled by user");
    EXPECT_EQ(answer().status, AgentMessageStatus::Cancelled);
    EXPECT_FALSE(answer().isStreaming);
    ASSERT_TRUE(waitForFuture(turn, 15000));
    // Checked again after the turn has ended, as the late response and the error event must not
    // overwrite the status.
    EXPECT_EQ(answer().status, AgentMessageStatus::Cancelled);
    EXPECT_FALSE(notifier.state().isLoading);
}

TEST_F(ChatTurn, CancellingWithoutRequestDoesNothing)
{
    notifier.createConversation();
    QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
    processor.cancelCurrentRequest();
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ChatTurn, UpdatesForALeftConversationAreDropped)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "thinking"})"),
                          FakeAssistantBackend::event(R"({"type": "response", "message": "hello"})", "never")});
    QFuture<void> turn = processor.sendMessageWithStreaming("first");
    QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
    // Two messages mean that the placeholder exists, so the turn has something to update when its
    // conversation is left.
    while (notifier.state().currentConversation->messages.size() < 2)
        ASSERT_TRUE(changed.wait(10000));
    // The new conversation becomes current while the turn still runs. The cancellation and the
    // late response belong to the old one, and neither may leave a message here.
    notifier.createConversation();
    processor.cancelCurrentRequest();
    backend.releaseToolResult("never");
    ASSERT_TRUE(waitForFuture(turn, 15000));
    EXPECT_TRUE(notifier.state().currentConversation->messages.isEmpty());
}

TEST_F(ChatTurn, PushedWidgetsAttachOnlyInTheChatWhoseTurnRanTheTool)
{
    AgentChatStateNotifier other;
    other.createConversation();
    // Gives the other chat an assistant message that could take a widget, so its empty list at the
    // end shows a refusal and not a lack of target.
    other.addMessage(AgentMessage::assistant());
    AgentMessageProcessor otherProcessor(other, service);
    // Each manager asks its own processor whether it owns the turn. Two of them watch the same
    // chat, and the widget must still be attached once, not twice.
    MCPWidgetManager mine(notifier, [this](quint64 turn) { return processor.ownsTurn(turn); });
    MCPWidgetManager mineAgain(notifier, [this](quint64 turn) { return processor.ownsTurn(turn); });
    MCPWidgetManager theirs(other, [&otherProcessor](quint64 turn) { return otherProcessor.ownsTurn(turn); });
    // The response is tied to p1, the push call itself, so the widget is pushed before the answer
    // text arrives.
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "push", "tool_call_id": "p1"})"),
                          FakeAssistantBackend::event(R"({"type": "response", "message": "shown"})", "p1"),
                          FakeAssistantBackend::event(R"({"type": "done"})")});
    send("show a graph");
    // Delivers what is still queued in the event loop before the widgets are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(answer().renderedWidgets.size(), 1);
    EXPECT_EQ(answer().renderedWidgets[0].widgetJson["name"].toQString(), "Pushed");
    EXPECT_TRUE(answer().renderedWidgets[0].id.startsWith("widget_"));
    EXPECT_TRUE(other.state().currentConversation->messages[0].renderedWidgets.isEmpty());
}

TEST_F(ChatTurn, WidgetWithoutAssistantMessageCreatesACompletedOne)
{
    notifier.createConversation();
    notifier.addMessage(AgentMessage::user("hi"));
    MCPWidgetManager manager(notifier, {});
    // The last message is the user's, so this call adds an assistant message to hold the widget.
    // The next call finds that message and reuses it, which gives two messages and two widgets.
    manager.addWidgetToCurrentMessage(std::make_shared<const WidgetWithSchema>(WidgetWithSchema{Value::map({{"type", "queryValue"}}), {}, {}}));
    manager.addWidgetToCurrentMessage(std::make_shared<const WidgetWithSchema>(WidgetWithSchema{Value::map({{"type", "graph"}}), {}, {}}));
    const auto &messages = notifier.state().currentConversation->messages;
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].type, AgentMessageType::Assistant);
    EXPECT_EQ(messages[1].status, AgentMessageStatus::Completed);
    EXPECT_TRUE(messages[1].content.isEmpty());
    ASSERT_EQ(messages[1].renderedWidgets.size(), 2);
    EXPECT_EQ(messages[1].renderedWidgets[1].widgetJson["type"].toQString(), "graph");
}

TEST_F(ChatTurn, NewConversationAfterAFailureClearsTheErrorEvenWithoutSession)
{
    MCPChatService chat(notifier, service);
    notifier.createConversation();
    notifier.addMessage(AgentMessage::user("one"));
    notifier.setError(QStringLiteral("Failed to send streaming message: x"));
    const QString oldId = notifier.state().currentConversation->id;
    // Starting a session fails with status 500, yet the new conversation must still be made and
    // the future must still finish.
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(500, "{}"));
    ASSERT_TRUE(waitForFuture(chat.startNewConversation(), 15000));
    EXPECT_FALSE(notifier.state().error);
    ASSERT_EQ(notifier.state().conversations.size(), 2);
    EXPECT_EQ(notifier.state().conversations[0].id, oldId);
    // The old conversation stays in the list under its id, but its messages are emptied.
    EXPECT_TRUE(notifier.state().conversations[0].messages.isEmpty());
    EXPECT_NE(notifier.state().currentConversation->id, oldId);
    EXPECT_TRUE(notifier.state().currentConversation->messages.isEmpty());
}

}  // namespace
}  // namespace zavoriz
