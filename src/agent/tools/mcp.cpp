/*
 * Keeps the assistant's tools by name, runs one for a ToolCall and turns whatever happens into a
 * ToolExecutionResult. execute finds the handler, calls it and passes its answer to readAnswer; an
 * exception, thrown at once or delivered by the future, goes to thrownResult instead. An unknown
 * tool also gives a result, so a caller reads failures from the result's error and not from a
 * failed future. toJson then makes the form that can be sent on.
 */
#include "agent/tools/mcp.h"

#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

#include <stdexcept>

namespace zavoriz {

namespace {

Logger mcpRegistryLog()
{
    return getLogger(QStringLiteral("MCP"));
}

QString argumentKeys(const Value &arguments)
{
    QStringList keys;
    for (const QString &key : arguments.asMap().keys())
        keys << key;
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The text form of an answer's "error" entry: a text as is, anything else as JSON.
QString errorText(const Value &error)
{
    if (error.isString())
        return error.toQString();
    return QString::fromUtf8(error.toJsonText());
}

// Steps 5 and 6 of a run: reads the handler's answer. Throws for a "metadata" entry that is
// not a map (the caller turns that into a failed result).
ToolExecutionResult readAnswer(const ToolCall &call, const Value &answer)
{
    // A map is read as an envelope with optional "success", "error", "data" and "metadata"
    // entries; any other value is the result as it stands.
    if (answer.isMap()) {
        const ValueMap &map = answer.asMap();
        std::optional<Value> metadata;
        // Checked before "success", so a malformed entry fails even an answer that reports
        // success. A null entry counts as absent.
        if (const Value *m = map.find(QStringLiteral("metadata"))) {
            if (!m->isMap() && !m->isNull())
                throw std::runtime_error("the answer's metadata is not a map");
            if (m->isMap())
                metadata = *m;
        }
        const Value *success = map.find(QStringLiteral("success"));
        // Only a boolean false means failure; a missing "success" or one of another type counts as
        // success. {"success": false} alone gives the text "Tool execution failed".
        if (success && success->isBool() && !success->toBool()) {
            const Value &error = map.value(QStringLiteral("error"));
            const QString text = error.isNull() ? QStringLiteral("Tool execution failed") : errorText(error);
            mcpRegistryLog().error(QStringLiteral("MCP tool %1 failed: %2").arg(call.toolName, text));
            return ToolExecutionResult(call.toolName, std::nullopt, text, metadata, call.arguments, call.toolCallId);
        }
        mcpRegistryLog().debug(QStringLiteral("MCP tool %1 executed successfully").arg(call.toolName));
        const Value *data = map.find(QStringLiteral("data"));
        // Without a "data" entry the whole map becomes the result, "success" and "metadata"
        // included. A "data" entry that is null still counts and gives a null result.
        Value result = data ? *data : answer;
        mcpRegistryLog().debug(QStringLiteral("MCP tool %1 result created with arguments: %2")
                                   .arg(call.toolName, argumentKeys(call.arguments)));
        return ToolExecutionResult(call.toolName, std::move(result), std::nullopt, metadata, call.arguments,
                                   call.toolCallId);
    }
    mcpRegistryLog().debug(QStringLiteral("MCP tool %1 executed successfully").arg(call.toolName));
    mcpRegistryLog().debug(QStringLiteral("MCP tool %1 result created with arguments: %2")
                               .arg(call.toolName, argumentKeys(call.arguments)));
    return ToolExecutionResult(call.toolName, answer, std::nullopt, std::nullopt, call.arguments, call.toolCallId);
}

// Shared by handlers that throw at once and futures that fail later, so both read the same to the
// caller. It must not throw itself, as nothing in execute would catch that.
ToolExecutionResult thrownResult(const ToolCall &call, const QString &error)
{
    mcpRegistryLog().error(QStringLiteral("Error executing tool %1").arg(call.toolName), error);
    return ToolExecutionResult(call.toolName, std::nullopt,
                               QStringLiteral("Error executing tool %1: %2").arg(call.toolName, error), std::nullopt,
                               call.arguments, call.toolCallId);
}

}  // namespace

// ToolExecutionResult

ToolExecutionResult::ToolExecutionResult(QString toolName, std::optional<Value> result, std::optional<QString> error,
                                         std::optional<Value> metadata, Value arguments,
                                         std::optional<QString> toolCallId, QDateTime timestamp)
    : m_toolName(std::move(toolName)),
      m_result(std::move(result)),
      m_error(std::move(error)),
      m_timestamp(std::move(timestamp)),
      m_metadata(std::move(metadata)),
      m_arguments(std::move(arguments)),
      m_toolCallId(std::move(toolCallId))
{
}

// "result", "error" and "metadata" are written even when unset, as null, while "arguments" and
// "tool_call_id" are left out when there are none.
Value ToolExecutionResult::toJson() const
{
    ValueMap json;
    json.insert(QStringLiteral("tool_name"), m_toolName);
    json.insert(QStringLiteral("result"), m_result ? makeJsonEncodable(*m_result) : Value());
    json.insert(QStringLiteral("error"), m_error ? Value(*m_error) : Value());
    json.insert(QStringLiteral("timestamp"), formatIsoDateTime(m_timestamp.toLocalTime()));
    json.insert(QStringLiteral("success"), isSuccess());
    json.insert(QStringLiteral("metadata"), m_metadata ? makeJsonEncodable(*m_metadata) : Value());
    if (!m_arguments.isNull())
        json.insert(QStringLiteral("arguments"), makeJsonEncodable(m_arguments));
    if (m_toolCallId)
        json.insert(QStringLiteral("tool_call_id"), *m_toolCallId);
    return Value(std::move(json));
}

// JSON has no date type, so date-times at any depth become ISO text; lists and maps are rebuilt
// around them and other values pass through unchanged.
Value ToolExecutionResult::makeJsonEncodable(const Value &value)
{
    // Tool answers are built by our own handlers from bounded data; nesting is shallow.
    switch (value.type()) {
    case Value::Type::DateTime:
        return formatIsoDateTime(value.toDateTime());
    case Value::Type::List: {
        ValueList items;
        items.reserve(value.asList().size());
        for (const Value &item : value.asList())
            items.push_back(makeJsonEncodable(item));
        return Value(std::move(items));
    }
    case Value::Type::Map: {
        ValueMap map;
        map.reserve(value.asMap().size());
        for (const auto &[key, item] : value.asMap())
            map.insert(key, makeJsonEncodable(item));
        return Value(std::move(map));
    }
    default:
        return value;
    }
}

// MCP

void MCP::registerTool(const QString &name, ToolHandler handler)
{
    // Registering a name again replaces the handler in its old place, so names stay unique and
    // registeredTools keeps the order of first registration.
    for (auto &entry : m_tools) {
        if (entry.first == name) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_tools.emplace_back(name, std::move(handler));
}

QStringList MCP::registeredTools() const
{
    QStringList names;
    for (const auto &entry : m_tools)
        names << entry.first;
    return names;
}

QFuture<ToolExecutionResult> MCP::execute(const ToolCall &call) const
{
    mcpRegistryLog().debug(QStringLiteral("Executing MCP tool: %1 with args: %2")
                               .arg(call.toolName, QString::fromUtf8(call.arguments.toJsonText())));
    // The lookup drops the prefix, so "mcp.sqlite_query" finds "sqlite_query"; 4 is the length of
    // "mcp.". Results and most log lines keep the name as the call gave it.
    QString lookup = call.toolName;
    if (lookup.startsWith(QLatin1String("mcp."))) {
        lookup = lookup.mid(4);
        mcpRegistryLog().debug(QStringLiteral("Removed mcp. prefix from tool name: %1 -> %2").arg(call.toolName, lookup));
    }
    // Points into m_tools, so it is good only while the list is unchanged; it isn't used after
    // execute returns.
    const ToolHandler *handler = nullptr;
    for (const auto &entry : m_tools) {
        if (entry.first == lookup) {
            handler = &entry.second;
            break;
        }
    }
    if (!handler) {
        mcpRegistryLog().error(QStringLiteral("Unknown tool: %1").arg(call.toolName));
        return readyFuture(ToolExecutionResult(call.toolName, std::nullopt,
                                               QStringLiteral("Unknown tool: %1").arg(call.toolName), std::nullopt,
                                               call.arguments, call.toolCallId));
    }
    QFuture<Value> answer;
    // Covers a handler that throws before it has returned a future, which the chain below could
    // not see.
    try {
        // Handlers can count on getting a map: null or other arguments are replaced by an empty
        // one. The result still carries the original arguments.
        answer = (*handler)(call.arguments.isMap() ? call.arguments : Value(ValueMap{}));
    } catch (...) {
        return readyFuture(thrownResult(call, describeException(std::current_exception())));
    }
    // Both callbacks hold a copy of the call because they may run after execute has returned. The
    // recovery sits outside andThen so that it catches a failed handler future as well as a throw
    // from readAnswer. It has to run while the exception is being handled, or current_exception
    // would be empty.
    return recoverFailure(andThen(answer, [call](const Value &value) { return readAnswer(call, value); }),
                          [call] { return thrownResult(call, describeException(std::current_exception())); });
}

}  // namespace zavoriz
