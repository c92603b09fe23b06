#pragma once

// Typed reads of the map forms of records (widgets, graphs, variables, filters). A map reader
// throws RecordReadError when a value has the wrong type or a required key is missing; a
// missing key and a null value read alike. The widget reader catches it and falls back; other
// callers use readRecord() to turn it into an optional and a message.

#include "core/value.h"
#include "utils/util.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace zavoriz {

class RecordReadError : public std::runtime_error {
public:
    explicit RecordReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

namespace record {

// The value under `key`, null when absent.
inline const Value &at(const Value &map, const char *key)
{
    return map[key];
}

[[noreturn]] void wrongType(const char *key, const char *expected, const Value &found);
// Requires a map, for a nested record.
void requireMap(const Value &value, const char *what);

QString text(const Value &map, const char *key, const QString &fallback);
std::optional<QString> optionalText(const Value &map, const char *key);
QString requiredText(const Value &map, const char *key);
bool boolean(const Value &map, const char *key, bool fallback);
// An integer; a real number is a wrong type.
qint64 integer(const Value &map, const char *key, qint64 fallback);
qint64 requiredInteger(const Value &map, const char *key);
// Any number, as a real (a whole number reads as that real).
double real(const Value &map, const char *key, double fallback);
// A 32-bit ARGB colour stored as an integer.
quint32 color(const Value &map, const char *key, quint32 fallback);
quint32 requiredColor(const Value &map, const char *key);
// A list, or nullptr when absent or null.
const ValueList *list(const Value &map, const char *key);
QStringList textList(const Value &map, const char *key);

// An enumeration stored by name: a text or absent, read with attemptToParseEnum.
template <typename E> std::optional<E> enumeration(const Value &map, const char *key, std::optional<E> fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return fallback;
    if (!v.isString())
        wrongType(key, "a text", v);
    return attemptToParseEnum<E>(v.toQString(), fallback);
}

// The same where a value that names nothing is not an error: any value that is not a text naming
// one gives the fallback, so a hand-edited setting costs only itself, not its widget.
template <typename E> E enumerationOr(const Value &map, const char *key, E fallback)
{
    const Value &v = map[key];
    return v.isString() ? attemptToParseEnum<E>(v.toQString(), fallback).value_or(fallback) : fallback;
}

template <typename T, typename Read> std::vector<T> records(const Value &map, const char *key, Read read)
{
    std::vector<T> out;
    if (const ValueList *items = list(map, key)) {
        for (const Value &item : *items) {
            requireMap(item, key);
            out.push_back(read(item));
        }
    }
    return out;
}

} // namespace record

// Runs a throwing reader; nullopt and *error set when it throws.
template <typename Read> auto readRecord(Read read, QString *error = nullptr) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const RecordReadError &e) {
        if (error)
            *error = e.message();
    }
    return std::nullopt;
}

} // namespace zavoriz
