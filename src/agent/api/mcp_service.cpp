/*
 * Carries one user message from the chat to the assistant backend and brings the answer back as
 * signals of an AgentStream. A message first waits for a session and the list of integrations,
 * then opens the streaming chat, and pump reads that stream one event at a time. A tool
 * instruction pauses the reading until its tool has run and the result was posted. The answer
 * object may be deleted at any point, so asynchronous steps hold it through a QPointer and test it
 * before use. The session id is shared by all messages and is replaced only when a new session has
 * started.
 */
#include "agent/api/mcp_service.h"

#include "agent/tools/widget_render_controller.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger agentServiceLog()
{
    return getLogger(QStringLiteral("MCPService"));
}

// Maps an internal error to the text the user sees; the detail goes to the log. The match is on
// the error's wording, so a session start that failed with "Backend error: 404" gives the "not
// available" text, while "Backend error: 503" gives the general one.
QString streamingFailureText(const QString &error)
{
    if (error.contains(QLatin1String("404")) || error.contains(QLatin1String("Not Found")))
        return QStringLiteral("Streaming service is not available. Please try again later.");
    return QStringLiteral("An error occurred during streaming. Please try again.");
}

}  // namespace

AgentStream::AgentStream(QObject *parent) : QObject(parent)
{
    // Counted up before use, so ids start at 1 and the field's initial 0 is not the id of a turn.
    static std::atomic<quint64> turns{0};
    m_turnId = ++turns;
}

void AgentStream::finish()
{
    // Makes finished() a one-time signal, whichever of the failure and end paths gets here first.
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

// The registry and the HTTP client are held by reference and must outlive this service. The config
// is copied into each part that reads it.
MCPService::MCPService(const MCP &registry, HttpClient &client, AssistantBackendConfig config,
                       IntegrationsProvider integrations, QObject *parent)
    : QObject(parent),
      m_registry(registry),
      m_sessions(client, config),
      m_streaming(client, config, this),
      m_integrations(std::move(integrations)),
      m_token(config.token)
{
}

// The failure handler covers the request and the step that stores the id. It throws again because
// returning normally would turn the failure into a success; "Backend error: 503" becomes "Failed
// to start MCP session: Backend error: 503". The old id is overwritten only on success.
QFuture<void> MCPService::startNewSession()
{
    return onFailedIn(thenIn(m_sessions.startSession(), this,
                             [this](const McpSessionStartResponse &response) {
                                 // Stored before the signal, so a slot that reads sessionId() gets
                                 // the new value.
                                 m_sessionId = response.sessionId;
                                 emit sessionIdChanged();
                             }),
                      this, [] {
                          const QString error = describeException(std::current_exception());
                          agentServiceLog().error(QStringLiteral("Starting an assistant session failed"),
                                                  error);
                          throw std::runtime_error(("Failed to start MCP session: " + error).toStdString());
                      });
}

QFuture<void> MCPService::ensureSession()
{
    if (!m_sessionId)
        return startNewSession();
    agentServiceLog().debug(QStringLiteral("Using existing session: ") + *m_sessionId);
    return QtFuture::makeReadyFuture();
}

AgentStream *MCPService::processMessageWithStreaming(const QString &text, const std::optional<Value> &context, QObject *owner)
{
    auto *out = new AgentStream(owner ? owner : this);
    QPointer<AgentStream> guard(out);
    auto fail = [this, guard](const QString &error) {
        agentServiceLog().error(QStringLiteral("Processing a message failed"), error);
        handOn(guard, SSEEvent::error(streamingFailureText(error)));
        // Tested again, since a slot that received the error event may have deleted the answer.
        if (guard)
            guard->finish();
    };
    // Signed out the backend would refuse the session: say what is missing instead.
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    if (!token || token->isEmpty()) {
        agentServiceLog().warning(QStringLiteral("No account token; the message is not sent"));
        // Deferred to the event loop: the caller has not received the stream yet, and a signal
        // emitted now would reach no slot.
        QTimer::singleShot(0, out, [this, guard] {
            handOn(guard, SSEEvent::error(StreamingApiService::noTokenText()));
            if (guard)
                guard->finish();
        });
        return out;
    }
    // The integrations are asked for after the session is there; a failure of either step surfaces
    // in the watcher's handler below. Without a provider the list is empty.
    QFuture<QStringList> prepared = thenIn(ensureSession(), this, [this] {
        return m_integrations ? m_integrations() : readyFuture(QStringList());
    });
    auto *watcher = new QFutureWatcher<QStringList>(out);
    connect(watcher, &QFutureWatcherBase::finished, out, [this, watcher, guard, text, context, fail] {
        watcher->deleteLater();
        QFuture<QStringList> done = watcher->future();
        QStringList integrations;
        try {
            // Rethrows an exception stored in the future, which brings preparation failures into
            // the catch block.
            done.waitForFinished();
            integrations = done.result();
        } catch (...) {
            fail(describeException(std::current_exception()));
            return;
        }
        if (!guard || !m_sessionId)
            return fail(QStringLiteral("no session"));
        const QString sent = integrations.isEmpty()
                                 ? text
                                 : QStringLiteral("<user_query>%1</user_query> integrations: %2")
                                       .arg(text, integrations.join(QStringLiteral(", ")));
        // The answer owns the event stream, so deleting the answer deletes the stream too.
        SSEEventStream *stream = m_streaming.startStreamingChat(*m_sessionId, sent, context, guard);
        pump(guard, stream, *m_sessionId, 0);
    });
    // Set after the connection is made, so a future that is already finished is not missed.
    watcher->setFuture(prepared);
    return out;
}

void MCPService::handOn(QPointer<AgentStream> out, const SSEEvent &event)
{
    if (out)
        emit out->eventReceived(event);
}

// Handles one event and then calls itself for the next, which keeps events in order. The session
// id travels as a copy, so tool results go to the session the message began in even if a new one
// starts meanwhile.
void MCPService::pump(QPointer<AgentStream> out, SSEEventStream *stream, QString sessionId, int toolCalls)
{
    if (!out)
        return;
    whenDone(stream->next(), out, [this, out, stream, sessionId, toolCalls](const std::optional<SSEEvent> &next) {
        if (!out)
            return;
        if (!next) {
            out->finish();
            return;
        }
        const SSEEvent event = *next;
        agentServiceLog().debug(QStringLiteral("Received streaming event: ") + sseEventTypeName(event.type));
        // An instruction without a tool name or a call id cannot be run or answered, so it is
        // handed on like a plain event.
        if (event.type != SSEEventType::ToolInstruction || !event.tool || !event.toolCallId) {
            handOn(out, event);
            pump(out, stream, sessionId, toolCalls);
            return;
        }
        const QString id = *event.toolCallId;
        auto outcome = std::make_shared<std::optional<ToolExecutionResult>>();
        QFuture<bool> posted;
        // The count starts at 0, so calls 1 to 25 run and the 26th is refused. A refusal is still
        // posted as an error result, and the reading goes on.
        if (toolCalls >= maxToolCalls) {
            agentServiceLog().warning(QStringLiteral("Tool call limit of %1 reached; %2 is not run").arg(maxToolCalls).arg(*event.tool));
            const ToolExecutionResult refused(*event.tool, std::nullopt,
                                              QStringLiteral("Tool call limit of %1 per message reached").arg(maxToolCalls),
                                              std::nullopt, event.arguments.value_or(Value(ValueMap{})), id);
            *outcome = refused;
            posted = m_streaming.sendToolResult(refused.toJson(), sessionId, QStringLiteral("error"), id);
        } else {
            agentServiceLog().debug(QStringLiteral("Executing tool: %1 with toolCallId: %2").arg(*event.tool, id));
            const ToolCall call{*event.tool, event.arguments.value_or(Value(ValueMap{})), id};
            // Widgets the tool pushes while it runs belong to this answer.
            WidgetRenderController::instance().beginTool(out->turnId());
            // The turn id is copied because the answer may be gone when the tool ends; this step
            // does not touch it.
            posted =
                thenIn(
                    m_registry.execute(call), this,
                    [this, sessionId, id, outcome, turn = out->turnId()](const ToolExecutionResult &result) {
                        WidgetRenderController::instance().endTool(turn);
                        *outcome = result;
                        agentServiceLog().debug(
                            QStringLiteral("Tool execution completed: ") +
                            (result.isSuccess() ? QStringLiteral("success") : QStringLiteral("failed")));
                        return m_streaming.sendToolResult(
                            result.toJson(), sessionId,
                            result.isSuccess() ? QStringLiteral("success") : QStringLiteral("error"), id);
                    });
        }
        // The next event is read after the post is done. A result that was not accepted is logged
        // and does not end the answer.
        whenDone(posted, out, [this, out, stream, sessionId, toolCalls, event, outcome](bool accepted) {
            if (!accepted)
                agentServiceLog().warning(QStringLiteral("The backend did not accept the tool result of ") + event.toolCallId.value_or(QString()));
            if (out && *outcome)
                emit out->toolExecuted(**outcome);
            handOn(out, event);
            pump(out, stream, sessionId, toolCalls + 1);
        });
    });
}

// Stops the open stream; its reader then gets a "Stream cancelled" error event followed by the
// end. A tool that is already running is not interrupted here.
void MCPService::cancelCurrentRequest()
{
    agentServiceLog().debug(QStringLiteral("Cancelling the current assistant request"));
    agentServiceLog().debug(QStringLiteral("cancelCurrentStreamingRequest"));
    m_streaming.cancelCurrentStream();
}

}  // namespace zavoriz

#include "moc_mcp_service.cpp"
