#pragma once

#include "core/value.h"

#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

// Reads of the JSON files of a Garmin Connect export, shared by its parsers.
namespace garmin_export {

class ExportValueError : public std::runtime_error {
public:
    explicit ExportValueError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Bytes of one JSON file read at most, as for Polar's export: a larger file fails alone (its
// parsed values take several times its size), and the rest of the export imports.
constexpr qint64 kMaxJsonFileBytes = qint64(256) << 20;

// The file's JSON list; throws ExportValueError when it cannot be read, is larger than maxBytes,
// is not JSON or holds no list.
ValueList readJsonList(const QString &path, qint64 maxBytes = kMaxJsonFileBytes);
// The same list's items one at a time, in order, each made only when given to `each` (the list
// is never held whole); `each` gets every item or, when the file fails as readJsonList fails
// (with the same error), none.
void forEachJsonListItem(const QString &path, const std::function<void(Value)> &each,
                         qint64 maxBytes = kMaxJsonFileBytes);

// A number (integer or real) truncated toward zero; the fallback when absent or null; throws
// for another type.
qint64 integerOr(const Value &object, const char *key, qint64 fallback);
std::optional<qint64> optionalInteger(const Value &object, const char *key);
double realOr(const Value &object, const char *key, double fallback);
std::optional<double> optionalReal(const Value &object, const char *key);
// A text; none when absent or null; throws for another type.
std::optional<QString> optionalText(const Value &object, const char *key);

// Seconds since the epoch of an ISO-8601 date-time; a text without zone is read in `localZone`
// when true, else as UTC. None when the text does not parse.
std::optional<qint64> epochSeconds(const QString &text, bool localZone);

// "2024-05-01" of a local time in milliseconds since the epoch.
QString localDateText(qint64 epochMilliseconds);
// The local zone's offset from UTC at a time, in seconds.
qint64 localOffsetSeconds(qint64 epochMilliseconds);
// Whole seconds between two millisecond times, rounded (halves away from zero).
qint64 roundedSeconds(qint64 milliseconds);

} // namespace garmin_export
} // namespace zavoriz
