/*
 * Builds the chat's messages and conversations as values and writes them, with their tool results,
 * as JSON. The message factories draw an id and set the starting status; later changes go through
 * AgentMessage::copyWith. The conversation's editing methods copy the message list, change the
 * copy and pass it to AgentConversation::copyWith with a new updatedAt, so the object they are
 * called on never changes and the caller must keep the returned one.
 */
#include "chat/agent_chat_models.h"

#include <QRandomGenerator>

#include <atomic>

namespace zavoriz {

namespace {

// Qt writes a local time without a zone offset, and the factories below stamp local time. An
// invalid time gives an empty text.
QString isoText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

template <typename T> Value optionalValue(const std::optional<T> &value)
{
    return value ? Value(*value) : Value();
}

// The counter is what keeps two ids apart when the clock and the random number repeat. fetch_add
// returns the old count, so the first id of a family carries 0; prefixes share the count, so
// "user" followed by "assistant" get 0 and 1.
QString uniqueId(const QString &prefix, std::atomic<qint64> &counter)
{
    const qint64 count = counter.fetch_add(1);
    const int random = int(QRandomGenerator::global()->bounded(9999));
    return QStringLiteral("%1_%2_%3_%4").arg(prefix).arg(QDateTime::currentMSecsSinceEpoch()).arg(count).arg(random);
}

}  // namespace

QString generateUniqueMessageId(const QString &prefix)
{
    static std::atomic<qint64> counter{0};
    return uniqueId(prefix, counter);
}

QString generateUniqueWidgetId(const QString &prefix)
{
    static std::atomic<qint64> counter{0};
    return uniqueId(prefix, counter);
}

// An unset error or metadata still appears, holding an empty Value, while messageToUser, arguments
// and toolCallId are left out entirely when unset.
Value AgentToolResult::toJson() const
{
    Value json = Value::map({{"toolName", toolName},
                             {"success", success},
                             {"result", result},
                             {"error", optionalValue(error)},
                             {"timestamp", isoText(timestamp)},
                             {"metadata", metadata ? *metadata : Value()}});
    if (messageToUser)
        json["messageToUser"] = *messageToUser;
    if (arguments)
        json["arguments"] = *arguments;
    if (toolCallId)
        json["toolCallId"] = *toolCallId;
    return json;
}

AgentMessage AgentMessage::user(const QString &content, std::optional<QString> originalContent)
{
    AgentMessage message;
    message.id = generateUniqueMessageId(QStringLiteral("user"));
    message.type = AgentMessageType::User;
    message.content = content;
    message.originalContent = std::move(originalContent);
    message.status = AgentMessageStatus::Sent;
    message.timestamp = QDateTime::currentDateTime();
    return message;
}

// Starts with empty content. Streaming is recorded twice, in status and in isStreaming, and
// copyWith changes them independently, so finishing the answer means passing both.
AgentMessage AgentMessage::assistant()
{
    AgentMessage message;
    message.id = generateUniqueMessageId(QStringLiteral("assistant"));
    message.type = AgentMessageType::Assistant;
    message.status = AgentMessageStatus::Streaming;
    message.timestamp = QDateTime::currentDateTime();
    message.isStreaming = true;
    return message;
}

AgentMessage AgentMessage::error(const QString &content, const Value &metadata)
{
    AgentMessage message;
    message.id = generateUniqueMessageId(QStringLiteral("error"));
    message.type = AgentMessageType::Error;
    message.content = content;
    message.status = AgentMessageStatus::Failed;
    message.timestamp = QDateTime::currentDateTime();
    message.metadata = metadata;
    return message;
}

// An unset entry means "keep", so this cannot return originalContent, currentToolName or
// streamingContent to unset. Passing an empty string stores an empty string, which toJson writes
// as text. The lists are replaced whole: to add one tool result, pass the old results plus the new
// one.
AgentMessage AgentMessage::copyWith(const Changes &changes) const
{
    AgentMessage copy = *this;
    if (changes.content)
        copy.content = *changes.content;
    if (changes.originalContent)
        copy.originalContent = changes.originalContent;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.toolResults)
        copy.toolResults = *changes.toolResults;
    if (changes.renderedWidgets)
        copy.renderedWidgets = *changes.renderedWidgets;
    if (changes.currentToolName)
        copy.currentToolName = changes.currentToolName;
    if (changes.streamingContent)
        copy.streamingContent = changes.streamingContent;
    if (changes.isStreaming)
        copy.isStreaming = *changes.isStreaming;
    return copy;
}

Value AgentMessage::toJson() const
{
    ValueList results;
    for (const AgentToolResult &result : toolResults)
        results.push_back(result.toJson());
    Value json = Value::map({{"id", id}, {"type", enumName(type)}, {"content", content}});
    if (originalContent)
        json["originalContent"] = *originalContent;
    json["status"] = enumName(status);
    json["timestamp"] = isoText(timestamp);
    json["toolResults"] = Value(std::move(results));
    // AgentMessage has no field behind this key, nor behind processingTime, currentToolIndex,
    // totalTools and progressPercentage; they are written with fixed empty values. The rendered
    // widgets are not written at all.
    json["pendingToolCalls"] = Value::list();
    json["processingTime"] = Value();
    json["metadata"] = metadata ? *metadata : Value();
    json["currentToolName"] = optionalValue(currentToolName);
    json["currentToolIndex"] = Value();
    json["totalTools"] = Value();
    json["progressPercentage"] = Value();
    json["streamingContent"] = optionalValue(streamingContent);
    json["isStreaming"] = isStreaming;
    return json;
}

AgentConversation AgentConversation::create(std::optional<Value> context)
{
    // Ids are creation milliseconds; two conversations made within one millisecond would share
    // one, so a repeated (or earlier) millisecond takes the next free number.
    static std::atomic<qint64> lastId{0};
    qint64 id = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = lastId.load();
    // A failed exchange reloads previous, so the test must run again before the next try. With
    // lastId at 1000 and the clock also at 1000, id becomes 1001; if the clock then steps back to
    // 990, the next id is 1002.
    do {
        if (id <= previous)
            id = previous + 1;
    } while (!lastId.compare_exchange_weak(previous, id));
    AgentConversation conversation;
    conversation.id = QString::number(id);
    conversation.createdAt = QDateTime::currentDateTime();
    // Copied rather than read from the clock again, so a new conversation has two equal times.
    conversation.updatedAt = conversation.createdAt;
    conversation.context = std::move(context);
    return conversation;
}

AgentConversation AgentConversation::addMessage(const AgentMessage &message) const
{
    QList<AgentMessage> list = messages;
    list.append(message);
    return copyWith(std::move(list), QDateTime::currentDateTime());
}

// Replaces every message with that id, by a message that may carry a different id itself.
// updatedAt moves on even when nothing matched.
AgentConversation AgentConversation::updateMessage(const QString &id, const AgentMessage &message) const
{
    QList<AgentMessage> list = messages;
    for (AgentMessage &m : list)
        if (m.id == id)
            m = message;
    return copyWith(std::move(list), QDateTime::currentDateTime());
}

AgentConversation AgentConversation::removeMessage(const QString &id) const
{
    QList<AgentMessage> list = messages;
    list.removeIf([&id](const AgentMessage &m) { return m.id == id; });
    return copyWith(std::move(list), QDateTime::currentDateTime());
}

// The matching message goes too: for a, b, c and the id of b, only a is left. Without a match
// updatedAt also stays as it was, unlike in removeMessage.
AgentConversation AgentConversation::removeMessagesFromPoint(const QString &id) const
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages[i].id == id)
            return copyWith(messages.mid(0, i), QDateTime::currentDateTime());
    return *this;
}

AgentConversation AgentConversation::copyWith(QList<AgentMessage> list, std::optional<QDateTime> updated) const
{
    AgentConversation copy = *this;
    copy.messages = std::move(list);
    if (updated)
        copy.updatedAt = *updated;
    return copy;
}

// The pointer leads into this conversation's own list, so it must not be used after that list
// changes or the conversation is gone.
const AgentMessage *AgentConversation::findMessage(const QString &id) const
{
    for (const AgentMessage &m : messages)
        if (m.id == id)
            return &m;
    return nullptr;
}

Value AgentConversation::toJson() const
{
    ValueList list;
    for (const AgentMessage &m : messages)
        list.push_back(m.toJson());
    return Value::map({{"id", id},
                       {"title", title},
                       {"messages", Value(std::move(list))},
                       {"createdAt", isoText(createdAt)},
                       {"updatedAt", isoText(updatedAt)},
                       {"isActive", isActive},
                       {"context", context ? *context : Value()}});
}

// Also ends the loading state, while the conversations stay as they are. An empty text still
// counts as a set error.
AgentChatState AgentChatState::setError(const QString &text) const
{
    AgentChatState copy = *this;
    copy.error = text;
    copy.isLoading = false;
    return copy;
}

}  // namespace zavoriz
