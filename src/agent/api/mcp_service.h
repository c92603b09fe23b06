#pragma once

#include "agent/api/mcp_api_service.h"
#include "agent/api/sse_event.h"
#include "agent/api/streaming_api_service.h"
#include "agent/tools/mcp.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavoriz {

class HttpClient;

// One answer as the chat sees it: every event of the stream in order, a tool instruction only
// after its tool has run and its result was posted; then finished() once. Belongs to the chat
// that asked (deleting it stops reading the stream). UI thread only.
class AgentStream final : public QObject {
    Q_OBJECT
public:
    explicit AgentStream(QObject *parent);
    bool isFinished() const { return m_finished; }
    // Unique within the process: tags the widgets its tools push (WidgetRenderController).
    quint64 turnId() const { return m_turnId; }

signals:
    // Right before a tool instruction's event: the outcome of the tool it named.
    void toolExecuted(const zavoriz::ToolExecutionResult &result);
    void eventReceived(const zavoriz::SSEEvent &event);
    void finished();

private:
    void finish();
    bool m_finished = false;
    quint64 m_turnId = 0;
    friend class MCPService;
};

// The agent service: keeps the backend session, sends the user's message to the streaming
// chat, runs each tool the stream asks for through the registry (at most maxToolCalls per
// message) and posts its result back before the chat sees the event. One instance serves every
// chat; it lives on the UI thread for the life of the process.
class MCPService final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxToolCalls = 25;

    // The names of the integrations with stored data ("oura", "polar", "garmin").
    using IntegrationsProvider = std::function<QFuture<QStringList>()>;

    MCPService(const MCP &registry, HttpClient &client, AssistantBackendConfig config,
               IntegrationsProvider integrations, QObject *parent = nullptr);

    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const MCP &registry() const { return m_registry; }

    // Never fails: every failure reaches the stream as an error event. Signed out, nothing is
    // sent and the one event says so. The stream belongs to `owner` (this service when none).
    AgentStream *processMessageWithStreaming(const QString &text, const std::optional<Value> &context = std::nullopt,
                                             QObject *owner = nullptr);
    // Replaces the session; fails with "Failed to start MCP session: <error>" and keeps the old one.
    QFuture<void> startNewSession();
    void cancelCurrentRequest();

signals:
    void sessionIdChanged();

private:
    QFuture<void> ensureSession();
    void pump(QPointer<AgentStream> out, SSEEventStream *stream, QString sessionId, int toolCalls);
    void handOn(QPointer<AgentStream> out, const SSEEvent &event);

    const MCP &m_registry;
    McpApiService m_sessions;
    StreamingApiService m_streaming;
    IntegrationsProvider m_integrations;
    std::function<std::optional<QString>()> m_token;
    std::optional<QString> m_sessionId;
};

}  // namespace zavoriz
