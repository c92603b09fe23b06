#pragma once

#include "core/value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zavoriz {

// The name of a value's kind as the tools' type errors write it ("String", "List", "Map", ...).
const char *kindName(const Value &value);

// A wrong argument a tool can name. Its text is "Invalid argument(s): <message>".
class ToolArgumentError : public std::runtime_error {
public:
    explicit ToolArgumentError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// An argument of the wrong kind ("sql" is a list, say). Its text names the key and the kind.
class ToolTypeError : public std::runtime_error {
public:
    ToolTypeError(const QString &key, const char *expected, const Value &found);
};

// Typed reads of a tool's arguments map. Absent and null read as none; a value of another kind
// throws ToolTypeError. Nothing read here ever becomes SQL text, a path or a command.
class ToolArguments {
public:
    explicit ToolArguments(const Value &arguments) : m_arguments(arguments) {}

    bool has(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<ValueList> list(const QString &key) const;
    std::optional<Value> map(const QString &key) const;
    // A list whose elements are all texts.
    std::optional<QStringList> texts(const QString &key) const;

private:
    const Value *find(const QString &key) const;
    Value m_arguments;
};

}  // namespace zavoriz
