#pragma once

#include "core/value.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace zavoriz {

enum class SSEEventType { Thinking, ToolInstruction, Response, Done, Error };

QString sseEventTypeName(SSEEventType type); // "thinking", "toolInstruction", ...

// One event of the assistant's answer stream.
struct SSEEvent {
    SSEEventType type = SSEEventType::Error;
    std::optional<QString> message;
    std::optional<QString> toolCallId;
    std::optional<QString> tool;
    std::optional<Value> arguments; // a map

    static SSEEvent error(const QString &message);
    // From one decoded event object; nullopt with *error set when "type" is missing or not a
    // text, or a field has the wrong kind (a null field reads as absent). Unknown types (and
    // "error") read as Error.
    static std::optional<SSEEvent> fromJson(const Value &json, QString *error = nullptr);
    // "SSEEvent(type: SSEEventType.<type>, message: ..., tool: ..., toolCallId: ...)"; the
    // arguments are left out.
    QString toString() const;
};

} // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::SSEEvent)
