/*
 * Turns the text of a daily log file into entries, counts them by level and finds the days that
 * have a file. parseLogText() cuts the text into lines and fromLogLine() cuts each line into its
 * fields, with parseWallClock() reading the time. Times are held as if the local clock showed UTC,
 * and the conversions here must keep to that in both directions. A line that does not parse
 * becomes an entry of its own instead of an error.
 */
#include "application_logs/application_log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zavoriz {

namespace {

// `ok` is only ever cleared here, so several calls can share one flag that is tested once at the
// end. The caller makes sure that from + count lies within the text.
int digits(QStringView text, qsizetype from, qsizetype count, bool &ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// "yyyy-MM-ddTHH:mm:ss[.f...]" without a zone, fast; with a zone (Z, +hh:mm) through
// QDateTime, converted to local wall-clock time.
std::optional<qint64> parseWallClock(QStringView text)
{
    // The length is tested first because at() needs a valid index. In "2024-03-05T14:07:09" the
    // separators are at 4, 7, 10, 13 and 16, and the 19 characters end with the seconds.
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-') ||
        (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' ')) || text.at(13) != QLatin1Char(':') ||
        text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    bool ok = true;
    const int year = digits(text, 0, 4, ok);
    const int month = digits(text, 5, 2, ok);
    const int day = digits(text, 8, 2, ok);
    const int hour = digits(text, 11, 2, ok);
    const int minute = digits(text, 14, 2, ok);
    const int second = digits(text, 17, 2, ok);
    if (!ok)
        return std::nullopt;
    qsizetype i = 19;
    int ms = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(','))) {
        ++i;
        int scale = 100;
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isDigit()) {
            // Fractions are cut to milliseconds, not rounded: ".5" gives 500, and ".1239" gives
            // 100 + 20 + 3 = 123, after which the scale is 0 and further digits are only skipped.
            if (scale > 0) {
                ms += (text.at(i).unicode() - '0') * scale;
                scale /= 10;
            }
            ++i;
        }
        if (i == start)
            return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // The digits may still name no real time, such as 30 February or hour 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (i == text.size())
        return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // A zone designator: the rare slow path.
    const QDateTime zoned = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!zoned.isValid())
        return std::nullopt;
    // The instant is moved to local time before its zone is dropped: 12:00Z on a machine two hours
    // ahead is kept as 14:00, comparable with the lines that carry no zone.
    return ApplicationLog::toWallClockMs(zoned.toLocalTime());
}

} // namespace

QDateTime ApplicationLog::timestamp() const
{
    // The date and time are read back in UTC, as they were stored, and then relabelled as local.
    // Converting to local time instead would shift the hours by the zone's offset.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallClockMs, Qt::UTC);
    return QDateTime(wall.date(), wall.time());
}

QString ApplicationLog::timestampText() const
{
    return QDateTime::fromMSecsSinceEpoch(wallClockMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString ApplicationLog::timeText() const
{
    return QDateTime::fromMSecsSinceEpoch(wallClockMs, Qt::UTC).toString(QStringLiteral("HH:mm:ss.zzz"));
}

qint64 ApplicationLog::toWallClockMs(const QDateTime &local)
{
    // Only the date and clock digits are used and the zone of the argument is ignored, so the
    // caller must pass a time already converted to local.
    return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
}

ApplicationLog ApplicationLog::fromLogLine(QStringView line, qint64 fallbackWallClockMs)
{
    auto fallback = [&] {
        ApplicationLog log;
        log.wallClockMs = fallbackWallClockMs;
        log.level = LogLevel::Info;
        log.message = line.toString();
        return log;
    };
    // A timestamp with milliseconds is 23 characters long, so the search starts behind it; a space
    // between date and time at position 10 is thus not taken for the end. In
    // "2024-03-05T14:07:09.250 INFO update Checking now" the three cuts fall at 23, 28 and 35.
    const qsizetype a = line.indexOf(QLatin1Char(' '), 23);
    if (a < 0)
        return fallback();
    const std::optional<qint64> time = parseWallClock(line.first(a));
    if (!time)
        return fallback();
    const qsizetype b = line.indexOf(QLatin1Char(' '), a + 1);
    if (b < 0)
        return fallback();
    const qsizetype c = line.indexOf(QLatin1Char(' '), b + 1);
    if (c < 0)
        return fallback();
    ApplicationLog log;
    log.wallClockMs = *time;
    log.level = parseLogLevel(line.sliced(a + 1, b - a - 1));
    log.tag = line.sliced(b + 1, c - b - 1).toString();
    // The rest of the line is the message, with whatever spaces it holds.
    log.message = line.sliced(c + 1).toString();
    return log;
}

LogLevel parseLogLevel(QStringView word)
{
    if (word.compare(u"DEBUG", Qt::CaseInsensitive) == 0)
        return LogLevel::Debug;
    if (word.compare(u"INFO", Qt::CaseInsensitive) == 0)
        return LogLevel::Info;
    if (word.compare(u"WARNING", Qt::CaseInsensitive) == 0)
        return LogLevel::Warning;
    if (word.compare(u"ERROR", Qt::CaseInsensitive) == 0)
        return LogLevel::Error;
    if (word.compare(u"FATAL", Qt::CaseInsensitive) == 0)
        return LogLevel::Fatal;
    return LogLevel::Info;
}

QList<ApplicationLog> parseLogText(QStringView text, qint64 fallbackWallClockMs)
{
    QList<ApplicationLog> logs;
    logs.reserve(text.count(QLatin1Char('\n')) + 1);
    qsizetype start = 0;
    // The bound includes text.size(), so a last line without a line feed is read too. After a
    // closing line feed this gives one empty line, which is dropped as blank.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        if (!line.trimmed().isEmpty())
            logs.append(ApplicationLog::fromLogLine(line, fallbackWallClockMs));
        start = end + 1;
    }
    return logs;
}

LogCounts countLogs(const QList<ApplicationLog> &logs)
{
    LogCounts counts;
    counts.total = int(logs.size());
    for (const ApplicationLog &log : logs) {
        switch (log.level) {
        case LogLevel::Error:
        case LogLevel::Fatal:
            ++counts.errors;
            break;
        case LogLevel::Warning:
            ++counts.warnings;
            break;
        case LogLevel::Info:
            ++counts.info;
            break;
        // Debug entries appear only in the total, so the total can exceed the sum of the other
        // three counts.
        case LogLevel::Debug:
            break;
        }
    }
    return counts;
}

QList<QDate> availableLogDates(const QString &logsDirectory)
{
    QList<QDate> dates;
    const QDir dir(logsDirectory);
    // The empty name is refused separately because QDir takes it for the current directory, which
    // exists.
    if (logsDirectory.isEmpty() || !dir.exists())
        return dates;
    static const QRegularExpression pattern(QStringLiteral("zavoriz_logs_(\\d{4}-\\d{2}-\\d{2})\\.txt"));
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.filePath().contains(QStringLiteral("zavoriz_logs_")))
            continue;
        const QRegularExpressionMatch match = pattern.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
        // The pattern checks only the shape: 2024-02-31 matches it but is no date.
        if (date.isValid())
            dates.append(date);
    }
    std::sort(dates.begin(), dates.end(), std::greater<>());
    return dates;
}

} // namespace zavoriz
