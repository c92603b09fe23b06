/*
 * Sends messages through MCPService to a fake assistant backend and checks the events handed on,
 * the requests recorded and the notices raised. A message first starts a session if there is none,
 * then opens a stream; a tool instruction in that stream runs a tool from the registry, and its
 * result is posted before the event reaches the listener. A session that cannot be started ends
 * the stream with a single event and no stream request. Streams and replaced routes must be
 * scripted before the message is sent.
 */
#include "agent/api/mcp_service.h"

#include "platform/http_client.h"
#include "agent/api/wait_for_future.h"
#include "fakes/fake_assistant_backend.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace zavoriz {
namespace {

using testing::FakeAssistantBackend;

class AgentService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Returns its arguments under the key "echo", so a test can read from the posted result
        // what the tool was given.
        registry.registerTool("echo", [](const Value &arguments) { return readyFuture(Value::map({{"echo", arguments}})); });
    }

    AssistantBackendConfig config()
    {
        AssistantBackendConfig c;
        c.token = [this] { return token; };
        c.assistantAddress = [this] { return backend.assistantAddress(); };
        c.backendBaseAddress = [this] { return backend.baseUrl(); };
        c.notifyError = [this](const QString &title, const QString &message) {
            notices << title + ": " + message;
        };
        return c;
    }

    // The two vectors grow together: resultsWhenHandedOn[i] belongs to events[i].
    struct Run {
        std::vector<SSEEvent> events;
        std::vector<size_t> resultsWhenHandedOn;   // tool results the backend had per event
    };

    // Sends one message and runs the event loop until its stream finishes. The listeners are
    // attached after the call has returned, so the service must not emit anything before that, not
    // even when it fails at once for want of a token.
    Run send(const QString &text)
    {
        Run run;
        AgentStream *stream = service.processMessageWithStreaming(text);
        QObject::connect(stream, &AgentStream::eventReceived, stream, [this, &run](const SSEEvent &e) {
            run.events.push_back(e);
            run.resultsWhenHandedOn.push_back(backend.toolResults().size());
        });
        QSignalSpy finished(stream, &AgentStream::finished);
        // wait() counts only signals emitted while it runs, and returns false after 15 seconds, so
        // a stuck stream fails the test instead of hanging it.
        EXPECT_TRUE(finished.wait(15000));
        return run;
    }

    FakeAssistantBackend backend;
    std::optional<QString> token = QStringLiteral("token");   // none: signed out
    MCP registry;
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    QStringList integrations{"oura", "garmin"};
    QStringList notices;
    // Built last, since it refers to the registry, the client and the members read by config().
    // The integrations are fetched through a callback, so a test can still clear them.
    MCPService service{registry, client, config(), [this] { return readyFuture(integrations); }};
};

TEST_F(AgentService, RunsTheToolAndPostsItsResultBeforeHandingTheEventOn)
{
    // The second argument "c1" makes the fake hold back the response line until the tool result
    // for c1 has arrived. A service that posted no result would never get past this point.
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "mcp.echo", "tool_call_id": "c1", "arguments": {"x": 1}})"),
                          FakeAssistantBackend::event(R"({"type": "response", "message": "Done it"})", "c1"),
                          FakeAssistantBackend::event(R"({"type": "done"})")});
    const Run run = send("How did I sleep?");
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(run.events[0].type, SSEEventType::ToolInstruction);
    // One result already at the backend when the first event arrives shows the order; 0 would mean
    // that the event was handed on first.
    EXPECT_EQ(run.resultsWhenHandedOn[0], 1u);
    const auto results = backend.toolResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].path, "/api/agentic/tool-result/session-1");
    const auto body = nlohmann::json::parse(results[0].body);
    EXPECT_EQ(body["status"], "success");
    // The tool is registered as "echo": the "mcp." prefix is ignored when looking it up but kept
    // in the report.
    EXPECT_EQ(body["result"]["tool_name"], "mcp.echo");
    // The outer "result" is the report, the inner one the tool's return value: {"x": 1} comes back
    // as {"echo": {"x": 1}}.
    EXPECT_EQ(body["result"]["result"]["echo"]["x"], 1);
    const auto streamed = nlohmann::json::parse(backend.streamRequests().at(0).body);
    // With integrations the text is wrapped in user_query tags and followed by their names; with
    // none it goes out unchanged, as the next test checks with "plain".
    EXPECT_EQ(streamed["user_input"], "<user_query>How did I sleep?</user_query> integrations: oura, garmin");
    EXPECT_EQ(streamed["session_id"], "session-1");
}

TEST_F(AgentService, UnknownToolsAreReportedAndInstructionsWithoutIdRunNothing)
{
    integrations.clear();
    // The second instruction names a registered tool, so the missing tool_call_id is the sole
    // reason why no result is posted for it. Both instructions are still handed on as events.
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "rm_rf", "tool_call_id": "c1"})"),
                          FakeAssistantBackend::event(R"({"type": "tool_instruction", "tool": "echo"})"),
                          FakeAssistantBackend::event(R"({"type": "done"})")});
    const Run run = send("plain");
    ASSERT_EQ(run.events.size(), 3u);
    const auto results = backend.toolResults();
    ASSERT_EQ(results.size(), 1u);
    const auto body = nlohmann::json::parse(results[0].body);
    EXPECT_EQ(body["status"], "error");
    EXPECT_EQ(body["error_message"], "Unknown tool: rm_rf");
    EXPECT_EQ(nlohmann::json::parse(backend.streamRequests().at(0).body)["user_input"], "plain");
}

TEST_F(AgentService, TheSessionIsStartedOnceAndReused)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    send("one");
    send("two");
    EXPECT_EQ(backend.sessionStarts().size(), 1u);
    EXPECT_EQ(service.sessionId().value_or(""), "session-1");
}

TEST_F(AgentService, ToolCallsPerMessageAreLimited)
{
    std::vector<FakeAssistantBackend::Line> lines;
    // Runs to maxToolCalls inclusive, one instruction more than allowed. With a limit of 3 the ids
    // would be c0 to c3: four results, the first a success and the last an error. The call over
    // the limit is answered too, so no id is left without a result.
    for (int i = 0; i <= MCPService::maxToolCalls; ++i)
        lines.push_back(FakeAssistantBackend::event(
            R"({"type": "tool_instruction", "tool": "echo", "tool_call_id": "c)" + std::to_string(i) + R"("})"));
    lines.push_back(FakeAssistantBackend::event(R"({"type": "done"})"));
    backend.scriptStream(lines);
    send("loop");
    const auto results = backend.toolResults();
    ASSERT_EQ(results.size(), size_t(MCPService::maxToolCalls + 1));
    EXPECT_EQ(nlohmann::json::parse(results.back().body)["status"], "error");
    EXPECT_EQ(nlohmann::json::parse(results.front().body)["status"], "success");
}

TEST_F(AgentService, RefusedSessionStartEndsTheStreamWithItsText)
{
    // Replaces the fake's own answer for this route. A 404 here has a text of its own, unlike the
    // 403 and 503 tested below.
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(404, "{}"));
    const Run run = send("hello");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].message.value_or(""), "Streaming service is not available. Please try again later.");
    EXPECT_TRUE(backend.streamRequests().empty());
    EXPECT_FALSE(service.sessionId().has_value());
}

// Signed out, the answer says that the assistant needs an account, and nothing is sent.
TEST_F(AgentService, SignedOutTheStreamSaysAuthenticationIsRequiredAndSendsNothing)
{
    token.reset();
    const Run run = send("hello");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].type, SSEEventType::Error);
    EXPECT_EQ(run.events[0].message.value_or(""), "Authentication required - no token available");
    EXPECT_TRUE(backend.sessionStarts().empty());
    EXPECT_TRUE(backend.streamRequests().empty());
    // Signed in again, the next message goes out.
    token = QStringLiteral("token");
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    send("again");
    // The counts cover both messages: the signed-out one added nothing, and its failure did not
    // stop the next from starting a session.
    EXPECT_EQ(backend.sessionStarts().size(), 1u);
    EXPECT_EQ(backend.streamRequests().size(), 1u);
}

TEST_F(AgentService, FailedNewSessionKeepsThePreviousOne)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    send("one");
    // Replaced only after the first message, so that there is a session to keep.
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(401, "{}"));
    QFuture<void> renewed = service.startNewSession();
    ASSERT_TRUE(waitForFuture(renewed));
    // waitForFinished() rethrows the stored exception on each call: the first call checks that it
    // throws, the second reads its text.
    EXPECT_THROW(renewed.waitForFinished(), std::exception);
    try {
        renewed.waitForFinished();
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Failed to start MCP session: ")) << e.what();
    }
    // The stored id may be replaced only once a new start has succeeded; otherwise a failed
    // renewal would lose a usable session.
    EXPECT_EQ(service.sessionId().value_or(""), "session-1");
}

// A refusal below 500 is a notice; a status of 500 and above is an error of the shared client, without one.
TEST_F(AgentService, ARefusedSessionStartEndsTheStreamAndIsANotice)
{
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(403, "{}"));
    const Run run = send("hello");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].type, SSEEventType::Error);
    EXPECT_EQ(run.events[0].message.value_or(""), "An error occurred during streaming. Please try again.");
    EXPECT_EQ(notices, QStringList{"MCP Error: An error occurred while starting the session"});
    EXPECT_TRUE(backend.streamRequests().empty());

    // Cleared so that the check at the end speaks for the 503 alone. The 403 stored no session, so
    // the second message tries to start one again.
    notices.clear();
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(503, "{}"));
    const Run unavailable = send("hello");
    ASSERT_EQ(unavailable.events.size(), 1u);
    EXPECT_EQ(unavailable.events[0].message.value_or(""),
              "An error occurred during streaming. Please try again.");
    EXPECT_TRUE(notices.isEmpty());
}

// The start's answer must carry both texts: a session id without "message" starts nothing.
TEST_F(AgentService, ASessionStartAnswerWithoutItsMessageStartsNoSession)
{
    backend.server().on("POST", "/api/v2/chat/session/start", testing::FakeResponse::json(200, R"({"session_id": "s9"})"));
    const Run run = send("hello");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].type, SSEEventType::Error);
    EXPECT_FALSE(service.sessionId().has_value());
    EXPECT_TRUE(backend.streamRequests().empty());
    // The status was 200, so the unusable answer shows up in the stream alone and not as a notice.
    EXPECT_TRUE(notices.isEmpty());
}

}  // namespace
}  // namespace zavoriz
