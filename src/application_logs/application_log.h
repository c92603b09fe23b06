#pragma once

#include "utils/logging/zavoriz_logger.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace zavoriz {

// One parsed line of a daily log file: "<timestamp> <LEVEL> <tag> <message>". The time is kept
// as the local wall-clock time in milliseconds (counted as if the wall clock were UTC), so
// reading a day of lines asks nothing of the time-zone rules; timestamp() makes the local
// date-time where one is shown or compared.
struct ApplicationLog {
    qint64 wallClockMs = 0;
    LogLevel level = LogLevel::Info;
    QString message;
    std::optional<QString> tag;

    QDateTime timestamp() const;
    // The wall-clock time as "yyyy-MM-ddTHH:mm:ss.zzz" and "HH:mm:ss.zzz".
    QString timestampText() const;
    QString timeText() const;
    QString levelName() const { return logLevelName(level); }

    // Never fails: a line that does not follow the format is an INFO entry holding the whole
    // line, stamped `fallbackWallClockMs` (the time of loading).
    static ApplicationLog fromLogLine(QStringView line, qint64 fallbackWallClockMs);
    static qint64 toWallClockMs(const QDateTime &local);

    bool operator==(const ApplicationLog &) const = default;
};

// "DEBUG", "INFO", "WARNING", "ERROR", "FATAL" in any case; any other word is INFO.
LogLevel parseLogLevel(QStringView word);

// The entries of a file's text: split at line feeds, lines blank after trimming dropped, each
// remaining line (untrimmed) parsed.
QList<ApplicationLog> parseLogText(QStringView text, qint64 fallbackWallClockMs);

struct LogCounts {
    int total = 0;
    int errors = 0;     // ERROR and FATAL
    int warnings = 0;
    int info = 0;
    bool operator==(const LogCounts &) const = default;
};
LogCounts countLogs(const QList<ApplicationLog> &logs);

// The days that have a log file in `logsDirectory` ("zavoriz_logs_<yyyy-MM-dd>.txt", files
// only, no sub-folders), newest first; empty when the folder is missing or cannot be listed.
QList<QDate> availableLogDates(const QString &logsDirectory);

} // namespace zavoriz
