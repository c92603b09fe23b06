#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zavoriz {

// A stored planner record (template, step, planned session) that cannot be read: a key holds a
// value of the wrong kind, or a required key is missing. The text names the key.
class MapFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict reads of the planner's map forms. A key that is absent and a key that holds null read
// alike; a value of another kind throws MapFormError. Numbers read as reals whether written as
// integers or not. Dates are integers of milliseconds since the Unix epoch, read as local time.
namespace mapform {

[[noreturn]] void fail(const QString &message);

// The value under `key`, or under `alternative` when the first is absent or null.
const Value &either(const Value &map, const char *key, const char *alternative);

std::optional<QString> optionalText(const Value &value, const char *key);
QString text(const Value &value, const char *key, const QString &fallback);
std::optional<double> optionalNumber(const Value &value, const char *key);
double number(const Value &value, const char *key, double fallback);
std::optional<bool> optionalBool(const Value &value, const char *key);
std::optional<QStringList> optionalTextList(const Value &value, const char *key);
// A value that must be an object when present; nullptr when absent or null.
const Value *optionalObject(const Value &value, const char *key);
// Elements of an array of objects; nullopt when absent or null.
const ValueList *optionalObjectList(const Value &value, const char *key);

std::optional<QDateTime> optionalInstant(const Value &value, const char *key);
QDateTime requiredInstant(const Value &value, const char *key);

// Milliseconds since the epoch, as written; null for none.
Value instantValue(const std::optional<QDateTime> &instant);
Value textList(const QStringList &texts);

// The element or key name of a value that failed, for messages.
QString describeKind(const Value &value);

}  // namespace mapform

}  // namespace zavoriz
