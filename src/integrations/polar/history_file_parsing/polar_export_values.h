#pragma once

#include "core/value.h"
#include "utils/time_utils.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zavoriz::polar_export {

// A value of a Polar export file that is missing, of the wrong type or out of range: fails the
// file it came from.
class PolarExportError : public std::runtime_error {
public:
    explicit PolarExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Strict reads of one key of an object. `required…` throws when the key is absent or null;
// `optional…` gives none for an absent or null key. Both throw for another type. An integer is
// a JSON integer (12, not 12.0); a number is an integer or a real.
const Value &requiredKey(const Value &object, const char *key);
QString requiredText(const Value &object, const char *key);
std::optional<QString> optionalText(const Value &object, const char *key);
qint64 requiredInteger(const Value &object, const char *key);
std::optional<qint64> optionalInteger(const Value &object, const char *key);
const ValueList &requiredList(const Value &object, const char *key);
const Value &requiredObject(const Value &object, const char *key);
const Value &optionalObject(const Value &object, const char *key);   // null when absent
bool has(const Value &object, const char *key);   // present and not null

// A real number as an integer: truncated toward zero, or rounded half away from zero. Throws
// for a value that is not finite or does not fit in 64 bits.
qint64 truncatedInteger(double value, const char *what);
qint64 roundedInteger(double value, const char *what);

// The parsed JSON of a whole file; throws PolarExportError naming the place of a syntax error.
Value parseJsonText(const QByteArray &text);

// Dates and date-times of the export. Times without a zone are local; a time with one is that
// instant. Each parser task keeps one: it caches the local time zone's offsets.
class PolarTimes {
public:
    // Milliseconds since the epoch of "2024-01-31T23:30:00.123" (with an optional "Z" or
    // offset) or "2024-01-31" (local midnight); none when the text is no such time.
    std::optional<qint64> instant(const QString &text);
    // The same as a date-time (local, or UTC for a text with a zone); throws PolarExportError.
    QDateTime dateTime(const QString &text, const char *what);
    // The calendar date of "2024-01-31" or of a date-time text; throws PolarExportError.
    QDate date(const QString &text, const char *what);
    // Local midnight of a date.
    QDateTime midnight(const QDate &date) { return m_cache.localDateTime(date); }
    LocalTimeCache &cache() { return m_cache; }

private:
    LocalTimeCache m_cache;
};

} // namespace zavoriz::polar_export
