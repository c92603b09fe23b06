#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// One request of the assistant backend to run a local tool. `toolName` is as the backend sent it
// (possibly with the prefix "mcp."); `arguments` is a map.
struct ToolCall {
    QString toolName;
    Value arguments = Value(ValueMap{});
    std::optional<QString> toolCallId;
};

// The outcome of one tool run, immutable once made. It failed exactly when it has an error.
class ToolExecutionResult {
public:
    ToolExecutionResult(QString toolName, std::optional<Value> result, std::optional<QString> error,
                        std::optional<Value> metadata, Value arguments, std::optional<QString> toolCallId,
                        QDateTime timestamp = QDateTime::currentDateTime());

    const QString &toolName() const { return m_toolName; }
    const std::optional<Value> &result() const { return m_result; }
    const std::optional<QString> &error() const { return m_error; }
    const QDateTime &timestamp() const { return m_timestamp; }
    const std::optional<Value> &metadata() const { return m_metadata; }
    const Value &arguments() const { return m_arguments; }
    const std::optional<QString> &toolCallId() const { return m_toolCallId; }
    bool isSuccess() const { return !m_error.has_value(); }

    // {"tool_name", "result", "error", "timestamp", "success", "metadata", then "arguments" and
    // "tool_call_id" when present}; date-times anywhere in the value become ISO 8601 texts.
    Value toJson() const;
    // A copy with every date-time (also nested in lists and maps) replaced by its ISO 8601 text.
    static Value makeJsonEncodable(const Value &value);

private:
    QString m_toolName;
    std::optional<Value> m_result;
    std::optional<QString> m_error;
    QDateTime m_timestamp;
    std::optional<Value> m_metadata;
    Value m_arguments;
    std::optional<QString> m_toolCallId;
};

// A tool's handler: the call's arguments (a map) in, one answer out. An answer map with
// "success" false and an "error" marks a failure it can name; a handler may also throw or fail
// its future, which the registry turns into a failed result.
using ToolHandler = std::function<QFuture<Value>(const Value &arguments)>;

// The registry of the local tools the assistant may run: a fixed allow-list filled once at
// start-up (names are exact and case-sensitive) and read-only afterwards. Any thread may run
// tools once it is filled; the result future finishes on the thread that finished the handler.
class MCP final {
public:
    // A name registered again replaces the earlier handler and keeps its place.
    void registerTool(const QString &name, ToolHandler handler);
    QStringList registeredTools() const;

    // Never fails: an unknown tool, a failed answer or a thrown error becomes a result with an
    // error. A leading "mcp." is dropped for the lookup only.
    QFuture<ToolExecutionResult> execute(const ToolCall &call) const;

private:
    std::vector<std::pair<QString, ToolHandler>> m_tools;
};

}  // namespace zavoriz
