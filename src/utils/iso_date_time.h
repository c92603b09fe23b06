#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace zavoriz {

// Date-time texts as the settings file and the backend write them.
//
// formatIsoDateTime: ISO 8601 extended form with milliseconds, no zone designator for a local
// time, "Z" for a UTC one (2024-03-21T14:30:05.123, 2024-03-21T14:30:05.123Z).
// formatPlainDateTime: the same with a space in place of the "T" (2024-03-21 14:30:05.123),
// the form log lines and text forms use.
// parseIsoDateTime: lenient: a date alone, a date with a time ("T" or a space between them), a
// fraction of up to six digits, and a "Z" or a +hh:mm / +hhmm / +hh offset. A value with a zone
// comes back as UTC, one without as local time (one that a clock change skips as the first
// instant after the gap). Nullopt when the text is no such date.
QString formatIsoDateTime(const QDateTime &time);
// formatIsoDateTime's text in UTF-8, appended.
void appendIsoDateTime(QByteArray &out, const QDateTime &time);
QString formatPlainDateTime(const QDateTime &time);
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// Same instant and same UTC flag: how records here compare their times.
bool sameDateTime(const QDateTime &a, const QDateTime &b);

// The decimal digits text[from, from + count) as a number, or -1 when the text is shorter or one
// of them is not an ASCII digit: the fields of a fixed-width date or time text.
int decimalDigits(QStringView text, qsizetype from, qsizetype count);

} // namespace zavoriz
