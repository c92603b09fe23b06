#pragma once

#include "fakes/fake_http_server.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zavoriz::testing {

// The assistant backend on FakeHttpServer: the session start ("/api/v2/chat/session/start"),
// the event stream ("/api/agentic/chat/stream") answering scripted server-sent-event lines, the
// recorded tool results ("/api/agentic/tool-result/<session>") and the question-and-answer chat
// ("/api/chat"). A scripted line may wait until the tool result of a call id has arrived.
class FakeAssistantBackend {
public:
    struct Line {
        std::string text;                             // written as is (add "\n" yourself)
        std::optional<std::string> afterToolResult;   // wait for this tool_call_id's result first
    };

    FakeAssistantBackend();

    FakeHttpServer &server() { return m_server; }
    QString baseUrl() const { return m_server.baseUrl(); }
    QString assistantAddress() const { return m_server.baseUrl() + QStringLiteral("/api"); }

    void setSessionId(const std::string &id);
    // The answer of every later stream request.
    void scriptStream(std::vector<Line> lines, int status = 200);
    void setToolResultStatus(int status);
    // Lets lines waiting for this call id go on, as if its tool result had arrived.
    void releaseToolResult(const std::string &id);

    std::vector<RecordedRequest> streamRequests() const;
    std::vector<RecordedRequest> toolResults() const;
    std::vector<RecordedRequest> sessionStarts() const;

    // "data: <json>\n\n".
    static Line event(const std::string &json, std::optional<std::string> afterToolResult = std::nullopt);

private:
    FakeHttpServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::set<std::string> m_resultIds;
    std::vector<Line> m_lines;
    int m_streamStatus = 200;
    int m_toolResultStatus = 200;
    std::string m_sessionId = "session-1";
};

}  // namespace zavoriz::testing
