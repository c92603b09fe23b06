/*
 * Plays an assistant's HTTP backend whose event stream can pause until the client has posted a
 * given tool result. The constructor registers the routes on the HTTP server, and the setters
 * change what later requests get. Stream and tool-result handlers meet in a set of arrived call
 * ids, guarded by the mutex and announced through the condition variable. The request getters
 * filter what the server recorded.
 */
#include "fakes/fake_assistant_backend.h"

#include <nlohmann/json.hpp>

namespace zavoriz::testing {

FakeAssistantBackend::FakeAssistantBackend()
{
    m_server.on("POST", "/api/v2/chat/session/start", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        return FakeResponse::json(200, nlohmann::json{{"session_id", m_sessionId}, {"message", "started"}}.dump());
    });
    m_server.on("POST", "/api/agentic/tool-result/*", [this](const RecordedRequest &request) {
        std::lock_guard lock(m_mutex);
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        // contains and is_string are checked first because indexing a missing key of a const
        // object is undefined and get throws on other types. A body that fails adds no id but
        // still gets the scripted status.
        if (body.is_object() && body.contains("tool_call_id") && body["tool_call_id"].is_string())
            m_resultIds.insert(body["tool_call_id"].get<std::string>());
        m_arrived.notify_all();
        return FakeResponse::json(m_toolResultStatus, "{\"ok\": true}");
    });
    m_server.on("POST", "/api/chat", FakeResponse::json(200, "{\"response\": \"An answer\"}"));
    m_server.on("POST", "/api/agentic/chat/stream", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        FakeResponse response;
        response.status = m_streamStatus;
        response.contentType = m_streamStatus == 200 ? "text/event-stream" : "application/json";
        if (m_streamStatus != 200) {
            response.body = "{\"error\": \"refused\"}";
            return response;
        }
        // Copied, so a stream already under way keeps its lines when scriptStream sets new ones.
        auto lines = m_lines;
        for (const Line &line : lines)
            response.chunks.push_back(line.text);
        if (response.chunks.empty())
            response.body = "";
        // Chunk n was built from line n, so the index serves both lists. The callback locks the
        // mutex itself and cannot run under the handler's lock.
        response.beforeChunk = [this, lines](size_t index) {
            if (!lines[index].afterToolResult)
                return true;
            std::unique_lock lock(m_mutex);
            // Waiting releases the mutex, so the tool-result handler can add the id. The test on
            // the set also catches a result that came earlier; ids are not removed, so a reused id
            // does not wait again. After ten seconds without it the result is false.
            return m_arrived.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return m_resultIds.count(*lines[index].afterToolResult) > 0; });
        };
        return response;
    });
}

void FakeAssistantBackend::setSessionId(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    m_sessionId = id;
}

void FakeAssistantBackend::scriptStream(std::vector<Line> lines, int status)
{
    std::lock_guard lock(m_mutex);
    m_lines = std::move(lines);
    m_streamStatus = status;
}

void FakeAssistantBackend::setToolResultStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_toolResultStatus = status;
}

void FakeAssistantBackend::releaseToolResult(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    m_resultIds.insert(id);
    m_arrived.notify_all();
}

std::vector<RecordedRequest> FakeAssistantBackend::streamRequests() const
{
    return m_server.requestsTo("POST", "/api/agentic/chat/stream");
}

std::vector<RecordedRequest> FakeAssistantBackend::toolResults() const
{
    std::vector<RecordedRequest> results;
    // The path ends in a session id, so it is matched by its prefix.
    for (const RecordedRequest &r : m_server.requests()) {
        if (r.method == "POST" && r.path.rfind("/api/agentic/tool-result/", 0) == 0)
            results.push_back(r);
    }
    return results;
}

std::vector<RecordedRequest> FakeAssistantBackend::sessionStarts() const
{
    return m_server.requestsTo("POST", "/api/v2/chat/session/start");
}

FakeAssistantBackend::Line FakeAssistantBackend::event(const std::string &json, std::optional<std::string> afterToolResult)
{
    // The blank line ends a server-sent event; without it the client would keep collecting data
    // lines.
    return Line{"data: " + json + "\n\n", std::move(afterToolResult)};
}

}  // namespace zavoriz::testing
