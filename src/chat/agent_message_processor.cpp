/*
 * Runs a chat turn as a chain of callbacks around a shared Turn. Sending adds the user's message
 * and schedules startTurn, which adds the placeholder, opens the agent stream and connects to its
 * signals. Events then rewrite the placeholder, while tool outcomes wait in the Turn for the event
 * that names them. The stream's end and the turn's own errors both lead to finishTurn, which
 * completes the caller's future.
 */
#include "chat/agent_message_processor.h"

#include "agent/api/mcp_service.h"
#include "chat/agent_chat_state_notifier.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <map>

namespace zavoriz {

namespace {

Logger processorLog()
{
    return getLogger(QStringLiteral("AgentMessageProcessor"));
}

}  // namespace

// Kept alive by the shared pointers captured in the timer and stream callbacks; m_turns only
// observes it. If the last of them goes before finish() was called, the QPromise cancels the
// future.
struct AgentMessageProcessor::Turn {
    QString content;
    std::optional<QString> originalContent;
    std::optional<Value> context;
    QString placeholderId;
    quint64 agentTurn = 0;
    QList<AgentToolResult> results;
    std::map<QString, ToolExecutionResult> outcomes;   // by tool-call id, until their event
    bool cancelled = false;
    bool failed = false;   // an error of the turn's own steps stopped it
    bool ended = false;
    QPromise<void> done;
};

AgentMessageProcessor::AgentMessageProcessor(AgentChatStateNotifier &notifier, MCPService &service, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_service(service)
{
}

bool AgentMessageProcessor::ownsTurn(quint64 turnId) const
{
    // An ended turn still matches while something holds it, such as the connections of a stream
    // not yet deleted.
    for (const std::weak_ptr<Turn> &weak : m_turns)
        if (auto turn = weak.lock(); turn && turn->agentTurn == turnId)
            return true;
    return false;
}

QFuture<void> AgentMessageProcessor::sendMessageWithStreaming(const QString &content, const std::optional<QString> &originalContent)
{
    auto turn = std::make_shared<Turn>();
    turn->content = content;
    turn->originalContent = originalContent;
    turn->done.start();
    QFuture<void> future = turn->done.future();
    // The dereference below relies on this: createConversation makes its new conversation current.
    // The context is read now, so switching conversations during the pause doesn't change what is
    // sent.
    if (!m_notifier.state().currentConversation)
        m_notifier.createConversation();
    turn->context = m_notifier.state().currentConversation->context;
    m_notifier.addMessage(AgentMessage::user(content, originalContent));
    // Drops the entries of turns that are gone, so the list doesn't grow with each message.
    m_turns.erase(std::remove_if(m_turns.begin(), m_turns.end(), [](const auto &weak) { return weak.expired(); }),
                  m_turns.end());
    m_turns.push_back(turn);
    // A short pause lets the user's message show before the answer starts.
    QTimer::singleShot(1, this, [this, turn] { startTurn(turn); });
    return future;
}

void AgentMessageProcessor::startTurn(std::shared_ptr<Turn> turn)
{
    AgentStream *stream = nullptr;
    // The placeholder comes before the request so that the first event has a message to update. If
    // a step throws, no stream was obtained, and the error path must end the turn itself or the
    // future would stay open.
    try {
        const AgentMessage placeholderMessage = AgentMessage::assistant();
        turn->placeholderId = placeholderMessage.id;
        m_notifier.addMessage(placeholderMessage);
        m_currentStreamingMessageId = placeholderMessage.id;
        m_notifier.setLoading(true);
        stream = m_service.processMessageWithStreaming(turn->content, turn->context, this);
    } catch (const std::exception &e) {
        handleStreamingError(turn, QString::fromUtf8(e.what()));
        return;
    }
    turn->agentTurn = stream->turnId();
    m_runningTurn = turn->agentTurn;
    // Outcomes are kept by tool-call id until the ToolInstruction event with the same id collects
    // them. One without an id can't be matched and is dropped; a repeated id keeps the latest.
    connect(stream, &AgentStream::toolExecuted, this, [turn](const ToolExecutionResult &result) {
        if (result.toolCallId())
            turn->outcomes.insert_or_assign(*result.toolCallId(), result);
    });
    connect(stream, &AgentStream::eventReceived, this, [this, turn](const SSEEvent &event) {
        if (turn->cancelled || turn->failed)
            return;   // a cancelled answer stays cancelled; a failed turn takes no more events
        // Qt doesn't support exceptions leaving a slot, so they are turned into a failed turn
        // here.
        try {
            handleStreamingEvent(*turn, event);
        } catch (const std::exception &e) {
            handleStreamingError(turn, QString::fromUtf8(e.what()));
        }
    });
    // This runs inside the stream's own signal, hence deleteLater and not delete. It is also where
    // a cancelled turn completes its future.
    connect(stream, &AgentStream::finished, this, [this, turn, stream] {
        stream->deleteLater();
        finishTurn(turn);
    });
}

// Use the pointer at once: the next state change may replace the message it points to.
const AgentMessage *AgentMessageProcessor::placeholder(const QString &id) const
{
    const auto &current = m_notifier.state().currentConversation;
    return current ? current->findMessage(id) : nullptr;
}

void AgentMessageProcessor::updatePlaceholder(const QString &id, const AgentMessage::Changes &changes)
{
    const AgentMessage *message = placeholder(id);
    if (!message)
        return;   // the user left the conversation meanwhile
    m_notifier.updateMessage(id, message->copyWith(changes));
}

void AgentMessageProcessor::handleStreamingEvent(Turn &turn, const SSEEvent &event)
{
    const QString &id = turn.placeholderId;
    switch (event.type) {
    // Each event's text replaces the previous one; nothing is accumulated.
    case SSEEventType::Thinking: {
        const QString text = event.message.value_or(QStringLiteral("🤔 AI is thinking..."));
        updatePlaceholder(id, {.content = text, .status = AgentMessageStatus::Streaming, .streamingContent = text});
        break;
    }
    case SSEEventType::ToolInstruction: {
        const QString text = QStringLiteral("🛠️ Executing: %1...").arg(event.tool.value_or(QStringLiteral("tool")));
        AgentMessage::Changes progress{.content = text, .status = AgentMessageStatus::ToolProgress, .streamingContent = text};
        if (event.tool)
            progress.currentToolName = *event.tool;
        updatePlaceholder(id, progress);
        // The progress text was written above; recording a result also needs both a tool name and
        // a call id. An outcome found is copied and erased, so it serves one event. Without one,
        // the entry counts as a success, with the call's arguments as its result and the current
        // time.
        if (event.tool && event.toolCallId) {
            AgentToolResult result;
            result.toolName = *event.tool;
            result.messageToUser = QStringLiteral("Executed ") + *event.tool;
            result.arguments = event.arguments;
            result.toolCallId = event.toolCallId;
            const auto outcome = turn.outcomes.find(*event.toolCallId);
            if (outcome != turn.outcomes.end()) {
                const ToolExecutionResult &executed = outcome->second;
                result.success = executed.isSuccess();
                result.result = executed.result().value_or(Value());
                result.error = executed.error();
                result.metadata = executed.metadata();
                result.timestamp = executed.timestamp();
                turn.outcomes.erase(outcome);
            } else {
                result.success = true;
                result.result = event.arguments.value_or(Value(ValueMap{}));
                result.timestamp = QDateTime::currentDateTime();
            }
            turn.results.append(result);
            updatePlaceholder(id, {.toolResults = turn.results});
        }
        break;
    }
    // Completes the message but not the turn: the streaming id stays set until Done, so a cancel
    // in between still takes effect.
    case SSEEventType::Response: {
        const QString text = event.message.value_or(QString());
        updatePlaceholder(id, {.content = text, .status = AgentMessageStatus::Completed, .streamingContent = text, .isStreaming = false});
        break;
    }
    // Keeps the text and writes the collected tool results once more. With the streaming id
    // cleared, a later cancelCurrentRequest finds nothing to do.
    case SSEEventType::Done: {
        updatePlaceholder(id, {.status = AgentMessageStatus::Completed, .toolResults = turn.results, .isStreaming = false});
        if (m_currentStreamingMessageId == id)
            m_currentStreamingMessageId.reset();
        processorLog().info(QStringLiteral("Streaming completed"));
        break;
    }
    // An error reported by the service marks only the placeholder. It doesn't set turn.failed, so
    // the turn goes on until the stream finishes.
    case SSEEventType::Error: {
        const QString message = event.message && !event.message->isEmpty() ? *event.message : QStringLiteral("Unknown streaming error");
        const QString text = QStringLiteral("❌ Error: ") + message;
        updatePlaceholder(id, {.content = text, .status = AgentMessageStatus::Failed, .streamingContent = text, .isStreaming = false});
        processorLog().error(QStringLiteral("Streaming error: ") + message);
        break;
    }
    }
}

void AgentMessageProcessor::handleStreamingError(const std::shared_ptr<Turn> &turn, const QString &error)
{
    // Set before anything that can throw, so the event slot ignores the turn from here on. The try
    // block makes sure that finishTurn is reached even if reporting the error fails.
    turn->failed = true;
    try {
        processorLog().error(QStringLiteral("Error in streaming message: ") + error);
        m_notifier.addMessage(AgentMessage::error(QStringLiteral("Failed to process streaming message: ") + error,
                                                  Value::map({{QStringLiteral("originalMessage"), turn->content}})));
        m_notifier.setError(QStringLiteral("Failed to send streaming message: ") + error);
        m_currentStreamingMessageId.reset();
    } catch (const std::exception &e) {
        processorLog().error(QStringLiteral("Handling a streaming error failed: ") + QString::fromUtf8(e.what()));
    }
    // The turn ends here; the stream's own end finds it ended.
    finishTurn(turn);
}

void AgentMessageProcessor::finishTurn(std::shared_ptr<Turn> turn)
{
    // After an error the stream's finished signal can arrive for a turn that has already ended;
    // the promise must be finished just once.
    if (turn->ended)
        return;
    turn->ended = true;
    m_notifier.setLoading(false);
    // A newer turn may have taken over these two fields by now, so each is cleared only if it
    // still belongs to this turn.
    if (m_currentStreamingMessageId == turn->placeholderId)
        m_currentStreamingMessageId.reset();
    if (m_runningTurn == turn->agentTurn)
        m_runningTurn = 0;
    turn->done.finish();
}

void AgentMessageProcessor::cancelCurrentRequest()
{
    if (!m_currentStreamingMessageId)
        return;
    // Copied because the member may be reset while the service cancels. The turn is marked first,
    // so that events arriving during or after that call can't overwrite the cancelled text.
    const QString id = *m_currentStreamingMessageId;
    for (const std::weak_ptr<Turn> &weak : m_turns)
        if (auto turn = weak.lock(); turn && turn->placeholderId == id)
            turn->cancelled = true;
    m_service.cancelCurrentRequest();
    // Looked up after the service call, which may have changed the message. Text already shown is
    // kept: "Hello" becomes "Hello", a blank line and the notice.
    if (const AgentMessage *message = placeholder(id)) {
        const QString text = message->content.isEmpty()
                                 ? QStringLiteral("Request cancelled by user")
                                 : message->content + QStringLiteral("\n\n⚠️ Request cancelled by user");
        m_notifier.updateMessage(id, message->copyWith({.content = text, .status = AgentMessageStatus::Cancelled, .isStreaming = false}));
    }
    m_currentStreamingMessageId.reset();
    m_notifier.setLoading(false);
}

}  // namespace zavoriz

#include "moc_agent_message_processor.cpp"
