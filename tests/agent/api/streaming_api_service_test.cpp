/*
 * Feeds StreamingApiService with scripted chunks of a server-sent event stream and checks how they
 * become events, how a stream ends and what the requests carry. startStreamingChat() returns a
 * stream that keeps its events until next() takes them, so the tests wait for the end and then
 * read everything. HTTP refusals, a missing token and cancelling all show up as an event in that
 * stream, not as an exception. sendToolResult() is a separate request whose future tells by a bool
 * whether the backend took the result.
 */
#include "agent/api/streaming_api_service.h"

#include "platform/http_client.h"
#include "agent/api/wait_for_future.h"
#include "fakes/fake_assistant_backend.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace zavoriz {
namespace {

using testing::FakeAssistantBackend;

class StreamingApi : public ::testing::Test {
protected:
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

    // Every event of the stream, waiting until it has ended.
    std::vector<SSEEvent> collect(SSEEventStream *stream)
    {
        // A stream that is already over will not emit ended again, and waiting for it would run
        // into the timeout; this is the case after a cancel.
        if (!stream->hasEnded()) {
            QSignalSpy ended(stream, &SSEEventStream::ended);
            EXPECT_TRUE(ended.wait(10000));
        }
        std::vector<SSEEvent> events;
        // hasEnded() is already true here, yet events may still be queued: isEnded() has to stay
        // false until they are taken, or this loop would collect nothing.
        while (!stream->isEnded()) {
            auto next = stream->next();
            // Once the stream is over nothing more can arrive, so next() must answer at once.
            EXPECT_TRUE(next.isFinished());
            // An empty optional carries no event and is skipped.
            if (next.result())
                events.push_back(*next.result());
        }
        return events;
    }

    // Scripts the answer before starting the chat, as the request may be served as soon as the
    // event loop runs.
    std::vector<SSEEvent> streamOf(std::vector<FakeAssistantBackend::Line> lines, int status = 200)
    {
        backend.scriptStream(std::move(lines), status);
        return collect(service.startStreamingChat("session-1", "How did I sleep?", std::nullopt));
    }

    FakeAssistantBackend backend; // destroyed after the client
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    std::optional<QString> token = QStringLiteral("secret-token");
    QStringList notices;
    // Last, because it uses the client and, through config(), the members above.
    StreamingApiService service{client, config()};
};

TEST_F(StreamingApi, SkipsNonDataLinesAndParsesEachEvent)
{
    zavoriz::testing::LogCapture log;
    // Eleven chunks give six events. The comment, the event/id/retry fields, "data:" without a
    // space and the exact marker "[DONE]" yield nothing. The marker with an extra space is no
    // longer the marker and fails as JSON, giving events[1]; the missing type gives events[2].
    // Whatever follows "done" is dropped.
    const auto events =
        streamOf({{": comment\n"},
                  {"event: message\nid: 1\nretry: 10\n"},
                  {"data:{\"type\": \"response\", \"message\": \"no space\"}\n"},
                  {"data: [DONE]\n"},
                  FakeAssistantBackend::event(R"({"type": "thinking", "message": "hmm"})"),
                  {"data:  [DONE]\n"},
                  FakeAssistantBackend::event(R"({"message": "no type"})"),
                  FakeAssistantBackend::event(R"({"type": "surprise", "message": "odd"})"),
                  FakeAssistantBackend::event(R"({"type": "response", "message": "Hi"})"),
                  FakeAssistantBackend::event(R"({"type": "done"})"),
                  FakeAssistantBackend::event(R"({"type": "response", "message": "after done"})")});
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, SSEEventType::Thinking);
    EXPECT_EQ(events[1].type, SSEEventType::Error);
    EXPECT_TRUE(events[1].message->startsWith("Failed to parse event: "));
    EXPECT_TRUE(events[2].message->startsWith("Failed to parse event: "));
    EXPECT_TRUE(log.contains(QStringLiteral("Error parsing SSE data: {\"message\": \"no type\"}")));
    // An unknown type becomes an Error event but keeps its message, unlike a line that cannot be
    // parsed.
    EXPECT_EQ(events[3].type, SSEEventType::Error);
    EXPECT_EQ(events[3].message.value_or(""), "odd");
    EXPECT_EQ(events[4].message.value_or(""), "Hi");
    EXPECT_EQ(events[5].type, SSEEventType::Done);
}

TEST_F(StreamingApi, NullFieldsReadAsAbsent)
{
    // A null counts as a missing field, but the number 5 as message is an error. That error costs
    // just its own line: the stream reads on until "done", which hides the fourth event.
    const auto events = streamOf(
        {FakeAssistantBackend::event(
             R"({"type": "response", "message": "Hi", "tool": null, "tool_call_id": null, "arguments": null})"),
         FakeAssistantBackend::event(R"({"type": "thinking", "message": 5})"),
         FakeAssistantBackend::event(R"({"type": "done", "message": null, "tool": null})"),
         FakeAssistantBackend::event(R"({"type": "response", "message": "after done"})")});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, SSEEventType::Response);
    EXPECT_EQ(events[0].message.value_or(""), "Hi");
    EXPECT_FALSE(events[0].tool);
    EXPECT_FALSE(events[0].toolCallId);
    EXPECT_FALSE(events[0].arguments);
    // A field of another kind still fails its line.
    EXPECT_EQ(events[1].type, SSEEventType::Error);
    EXPECT_TRUE(events[1].message->startsWith("Failed to parse event: "));
    EXPECT_EQ(events[2].type, SSEEventType::Done);
    EXPECT_FALSE(events[2].message);
}

TEST_F(StreamingApi, RefusedToolResultLogsItsStatusLine)
{
    zavoriz::testing::LogCapture log;
    backend.setToolResultStatus(403);
    auto posted = service.sendToolResult(Value::map({}), "s", "success", "c1");
    ASSERT_TRUE(waitForFuture(posted));
    // A refused post is reported as false, so reading the result does not throw.
    EXPECT_FALSE(posted.result());
    EXPECT_TRUE(log.contains(QStringLiteral("statusCode: 403, statusMessage: Forbidden")));
}

TEST_F(StreamingApi, DoneMarkerAloneNeitherEndsNorYieldsAnEvent)
{
    // Only an event of type "done" closes the stream early. The bare marker is skipped, and the
    // response after it must still come through.
    const auto events =
        streamOf({{"data: [DONE]\n\n"},
                  FakeAssistantBackend::event(R"({"type": "response", "message": "still here"})")});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message.value_or(""), "still here");
}

TEST_F(StreamingApi, EventsSplitAcrossChunksAndLineEndingsAreJoined)
{
    // The cuts fall in the worst places: inside the word "data", between \r and \n, and between
    // the two bytes of "é" (C3 A9). Bytes must therefore be collected up to the end of the line
    // before they are decoded; decoding each chunk by itself would break the "é".
    const auto events = streamOf({{"da"},
                                  {"ta: {\"type\": \"tool_instruction\", \"tool\": \"sqlite_query\", "},
                                  {"\"tool_call_id\": \"c1\", \"arguments\": {\"sql\": \"SELECT 1\"}}\r"},
                                  {"\ndata: {\"type\": \"response\", \"message\": \"caf\xc3"},
                                  {"\xa9\"}\r\n"}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, SSEEventType::ToolInstruction);
    EXPECT_EQ(events[0].tool.value_or(""), "sqlite_query");
    EXPECT_EQ(events[0].toolCallId.value_or(""), "c1");
    EXPECT_EQ((*events[0].arguments)["sql"].toQString(), "SELECT 1");
    EXPECT_EQ(events[1].message.value_or(""), QString::fromUtf8("café"));
}

TEST_F(StreamingApi, SendsTheMessageWithItsHeaders)
{
    backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")});
    // The events do not matter here; collect() is called to wait until the request has been made
    // and answered.
    collect(service.startStreamingChat("s-9", "text", Value::map({{"modules", 2}})));
    const auto requests = backend.streamRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
    // Compared as raw text, so the order of the keys and the absence of spaces count as well.
    EXPECT_EQ(requests[0].body, R"({"session_id":"s-9","user_input":"text","context":{"modules":2}})");
}

// notices is the expected number of notices, checked in each case, while the text of the first is
// compared only where notice is given.
struct StatusCase {
    const char *name;
    int status;
    const char *message;
    int notices;
    const char *notice = ""; // the first notice, when checked
};
class StreamingApiStatuses : public StreamingApi, public ::testing::WithParamInterface<StatusCase> {};

// The body is empty, so the one event comes from the status alone.
TEST_P(StreamingApiStatuses, EndInOneErrorEvent)
{
    const auto events = streamOf({}, GetParam().status);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SSEEventType::Error);
    EXPECT_EQ(events[0].message.value_or(""), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(notices.size(), GetParam().notices) << notices.join("; ").toStdString();
    // Tests the first character: an empty string starts with the terminating zero and skips the
    // comparison. The second condition keeps notices[0] from being read on an empty list.
    if (*GetParam().notice && !notices.isEmpty())
        EXPECT_EQ(notices[0], QString::fromUtf8(GetParam().notice));
}

// The statuses below 500 raise one notice each; 502 ends the stream with an error but raises none.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StreamingApiStatuses,
    ::testing::Values(
        StatusCase{"rate_limited", 429, "Rate limited", 1},
        StatusCase{"not_found", 404,
                   "Streaming service is not available. Please try again later or switch to HTTP mode.", 1,
                   "Streaming Error: HTTP 404: Not Found"},
        StatusCase{"forbidden", 403, "Backend error: HTTP 403. Please try again.", 1,
                   "Streaming Error: HTTP 403: Forbidden"},
        StatusCase{"bad_gateway", 502, "Connection failed. Please try again.", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StreamingApi, WithoutATokenNothingIsSent)
{
    token.reset();
    const auto events = streamOf({FakeAssistantBackend::event(R"({"type": "done"})")});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message.value_or(""), "Authentication required - no token available");
    // Read without waiting first: lacking a token, the call has nothing to send and must answer
    // false by itself.
    EXPECT_FALSE(service.sendToolResult(Value::map({}), "s", "success", "c").result());
    // Covers both calls above, the chat and the tool result.
    EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(StreamingApi, CancelEndsTheStreamWithItsEvent)
{
    // The second line waits for a tool result with the id "never", which keeps the stream open, so
    // that the cancel meets a running stream.
    backend.scriptStream(
        {FakeAssistantBackend::event(R"({"type": "thinking"})"),
         FakeAssistantBackend::event(R"({"type": "response", "message": "late"})", "never")});
    SSEEventStream *stream = service.startStreamingChat("s", "q", std::nullopt);
    QSignalSpy available(stream, &SSEEventStream::eventAvailable);
    // The first event has to be in before the cancel, otherwise the count of two below would
    // depend on timing.
    ASSERT_TRUE(available.wait(10000));
    service.cancelCurrentStream();
    service.cancelCurrentStream(); // nothing runs any more: does nothing
    const auto events = collect(stream);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].message.value_or(""), "Stream cancelled");
    // Let the fake's waiting line go.
    const auto released = service.sendToolResult(Value::map({}), "s", "success", "never");
    // Waits until the post is through, so that the fake is not torn down while its line is still
    // held.
    EXPECT_TRUE(waitForFuture(released));
}

TEST_F(StreamingApi, ToolResultCarriesTheErrorMessage)
{
    // The "error" entry is null, so there is no text to pass on and the message falls back to
    // "Unknown error".
    auto posted =
        service.sendToolResult(Value::map({{"tool_name", "x"}, {"error", nullptr}}), "s/../1", "error", "c1");
    ASSERT_TRUE(waitForFuture(posted));
    EXPECT_TRUE(posted.result());
    const auto results = backend.toolResults();
    ASSERT_EQ(results.size(), 1u);
    // Sent as one percent-encoded segment; the fake records the decoded path.
    EXPECT_EQ(results[0].path, "/api/agentic/tool-result/s/../1");
    // ordered_json keeps the keys as they were sent. Plain json sorts them, and begin() would then
    // give "error_message" instead of "tool_call_id".
    const auto body = nlohmann::ordered_json::parse(results[0].body);
    EXPECT_EQ(body["error_message"], "Unknown error");
    EXPECT_EQ(body["status"], "error");
    EXPECT_EQ(body.begin().key(), "tool_call_id");
}

} // namespace
} // namespace zavoriz
