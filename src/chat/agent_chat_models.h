#pragma once

#include "agent/tools/widget_with_schema.h"
#include "core/value.h"
#include "utils/enum_names.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zavoriz {

enum class AgentMessageType { User, Assistant, System, Error };
template <> struct EnumNames<AgentMessageType> {
    static constexpr const char *typeName = "AgentMessageType";
    static constexpr std::array<const char *, 4> names{"user", "assistant", "system", "error"};
};

enum class AgentMessageStatus { Sent, Processing, Streaming, ToolProgress, Completed, Failed, Cancelled };
template <> struct EnumNames<AgentMessageStatus> {
    static constexpr const char *typeName = "AgentMessageStatus";
    static constexpr std::array<const char *, 7> names{"sent",      "processing", "streaming", "toolProgress",
                                                       "completed", "failed",     "cancelled"};
};

// One tool call made while an answer was produced, as the agent service reported its outcome.
struct AgentToolResult {
    QString toolName;
    bool success = true;
    Value result;
    std::optional<QString> error;
    QDateTime timestamp;
    std::optional<Value> metadata;
    std::optional<QString> messageToUser;
    std::optional<Value> arguments;
    std::optional<QString> toolCallId;

    Value toJson() const;
    bool operator==(const AgentToolResult &) const = default;
};

// A widget that a tool pushed into one message. `pushed` is shared by the copies of the
// message, so a message view can keep the view it built for the id across rebuilds.
struct AgentRenderedWidget {
    QString id;
    Value widgetJson;
    std::shared_ptr<const WidgetWithSchema> pushed;

    bool operator==(const AgentRenderedWidget &other) const { return id == other.id && pushed == other.pushed; }
};

// One message of a conversation; an immutable value (copyWith makes changed copies).
struct AgentMessage {
    QString id;
    AgentMessageType type = AgentMessageType::User;
    QString content;
    std::optional<QString> originalContent;
    AgentMessageStatus status = AgentMessageStatus::Sent;
    QDateTime timestamp;
    QList<AgentToolResult> toolResults;
    QList<AgentRenderedWidget> renderedWidgets;
    std::optional<Value> metadata;
    std::optional<QString> currentToolName;
    std::optional<QString> streamingContent;
    bool isStreaming = false;

    static AgentMessage user(const QString &content, std::optional<QString> originalContent = std::nullopt);
    static AgentMessage assistant();
    static AgentMessage error(const QString &content, const Value &metadata);

    // Each given value replaces the old one; id, type, timestamp and metadata are always kept.
    struct Changes {
        std::optional<QString> content;
        std::optional<QString> originalContent;
        std::optional<AgentMessageStatus> status;
        std::optional<QList<AgentToolResult>> toolResults;
        std::optional<QList<AgentRenderedWidget>> renderedWidgets;
        std::optional<QString> currentToolName;
        std::optional<QString> streamingContent;
        std::optional<bool> isStreaming;
    };
    AgentMessage copyWith(const Changes &changes) const;

    // The text the chat shows for it: the typed text of a decorated user message, else content.
    const QString &shownText() const { return originalContent && type == AgentMessageType::User ? *originalContent : content; }
    Value toJson() const;
    bool operator==(const AgentMessage &) const = default;
};

// One conversation; an immutable value. Its id is the creation time in milliseconds, made unique
// within the process (a repeated millisecond takes the next number).
struct AgentConversation {
    QString id;
    QString title = QStringLiteral("New Chat");
    QList<AgentMessage> messages;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isActive = true;
    std::optional<Value> context;

    static AgentConversation create(std::optional<Value> context = std::nullopt);
    AgentConversation addMessage(const AgentMessage &message) const;
    AgentConversation updateMessage(const QString &id, const AgentMessage &message) const;
    AgentConversation removeMessage(const QString &id) const;
    // Keeps only the messages before the first with that id; unchanged when no message has it.
    AgentConversation removeMessagesFromPoint(const QString &id) const;
    AgentConversation copyWith(QList<AgentMessage> messages, std::optional<QDateTime> updatedAt = std::nullopt) const;

    const AgentMessage *findMessage(const QString &id) const;
    Value toJson() const;
    bool operator==(const AgentConversation &) const = default;
};

// Everything one chat holds in memory.
struct AgentChatState {
    QList<AgentConversation> conversations;
    std::optional<AgentConversation> currentConversation;
    bool isLoading = false;
    std::optional<QString> error;

    AgentChatState setError(const QString &text) const;
    bool operator==(const AgentChatState &) const = default;
};

// "<prefix>_<milliseconds>_<counter>_<random 0..9998>"; the counter is process-wide per family.
QString generateUniqueMessageId(const QString &prefix);
QString generateUniqueWidgetId(const QString &prefix);

}  // namespace zavoriz
