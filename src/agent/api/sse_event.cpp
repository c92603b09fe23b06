/*
 * Converts the backend's decoded event objects into SSEEvent values and gives events a readable
 * form for the log. Parsing is strict about the kind of a field but lenient about unknown types,
 * so a failed parse means a malformed object and not an unfamiliar one.
 */
#include "agent/api/sse_event.h"

namespace zavoriz {

namespace {

// Indexed by the enum's value, so the order must match SSEEventType. These are log names: the
// backend writes "tool_instruction", not "toolInstruction".
const char *const sseTypeNames[] = {"thinking", "toolInstruction", "response", "done", "error"};

QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

QString sseEventTypeName(SSEEventType type)
{
    return QLatin1String(sseTypeNames[int(type)]);
}

SSEEvent SSEEvent::error(const QString &message)
{
    SSEEvent e;
    e.type = SSEEventType::Error;
    e.message = message;
    return e;
}

// For example {"type": "response", "message": "Hi", "tool": null} gives a Response with message
// "Hi" and no tool, while a message of 5 fails with "message" named in the error.
std::optional<SSEEvent> SSEEvent::fromJson(const Value &json, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<SSEEvent> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!json.isMap())
        return fail(QStringLiteral("the event is not an object"));
    const Value &type = json["type"];
    if (!type.isString())
        return fail(QStringLiteral("the event has no text \"type\""));
    SSEEvent event;
    const QString t = type.toQString();
    event.type = t == QLatin1String("thinking")           ? SSEEventType::Thinking
                 : t == QLatin1String("tool_instruction") ? SSEEventType::ToolInstruction
                 : t == QLatin1String("response")         ? SSEEventType::Response
                 : t == QLatin1String("done")             ? SSEEventType::Done
                                                          : SSEEventType::Error;
    // Each pair points into the event, so the loop fills it directly; on a failure the half-filled
    // event is dropped.
    for (const auto &[key, field] :
         {std::pair{"message", &event.message}, std::pair{"tool_call_id", &event.toolCallId},
          std::pair{"tool", &event.tool}}) {
        // A null reads as absent: backends write the fields an event does not use as null.
        const Value &v = json[key];
        if (v.isNull())
            continue;
        if (!v.isString())
            return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
        *field = v.toQString();
    }
    if (const Value &arguments = json["arguments"]; !arguments.isNull()) {
        if (!arguments.isMap())
            return fail(QStringLiteral("\"arguments\" is not an object"));
        event.arguments = arguments;
    }
    return event;
}

QString SSEEvent::toString() const
{
    // One arg() call fills all four places, so a "%3" inside a message is left alone.
    return QStringLiteral("SSEEvent(type: SSEEventType.%1, message: %2, tool: %3, toolCallId: %4)")
        .arg(sseEventTypeName(type), orNull(message), orNull(tool), orNull(toolCallId));
}

} // namespace zavoriz
