#pragma once

#include <QDateTime>
#include <QString>

namespace zavoriz {

// Levels from low to high. The app logs at Debug to Error; Fatal belongs to the file format
// (and is what a Qt fatal message becomes).
enum class LogLevel { Debug, Info, Warning, Error, Fatal };

QString logLevelName(LogLevel level);   // "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"

// A handle for writing log events under one tag (a single word shown in front of the
// message). Cheap to copy; every handle writes through the process-wide LogManager.
// Any thread may log; lines are appended in logging order. Logging never fails for the caller.
//
//   getLogger().info("Database opened");
//   getLogger("Sync").error("Garmin sync failed", error);   // error text is appended to the line
class Logger {
public:
    explicit Logger(QString tag = QStringLiteral("zavoriz"));

    const QString &tag() const { return m_tag; }

    void debug(const QString &message, const QString &error = {}) const;
    void info(const QString &message, const QString &error = {}) const;
    void warning(const QString &message, const QString &error = {}) const;
    void error(const QString &message, const QString &error = {}) const;
    void log(LogLevel level, const QString &message, const QString &error = {}) const;

private:
    QString m_tag;
};

// The process-wide log. Before initialize() every event is printed to the console (stderr)
// only; afterwards every event of level Debug and above is appended to the day's file
//   <appDirectory>/logs/zavoriz_logs_<yyyy-MM-dd>.txt
// one line per event: "<timestamp> <LEVEL> <tag> <message>", the timestamp being local time
// in ISO-8601 with milliseconds (2024-05-01T07:30:15.123). The day is fixed at set-up: a run
// that goes past midnight keeps its first file. Line breaks inside a message or error are
// written as the two characters "\n" so that an event stays one line.
class LogManager {
public:
    // The process-wide logger with the default tag.
    static Logger logger();

    // Opens (creating folder and file when missing, appending otherwise) the day's log file
    // in `appDirectory`. `now` picks the day; tests pass it. Returns false, and keeps logging
    // to the console, when the file cannot be opened. Normally called once, by start-up;
    // a later call switches to the new file.
    static bool initialize(const QString &appDirectory, const QDateTime &now = QDateTime::currentDateTime());
    static bool isInitialized();
    static QString logFilePath();   // empty before initialize()

    // Back to console logging, closing the file. For tests and for the end of the process.
    static void shutdown();

    // The file name of a day's log: "zavoriz_logs_<yyyy-MM-dd>.txt".
    static QString logFileName(const QDate &day);
    // One formatted line, without the line feed.
    static QString formatLine(const QDateTime &time, LogLevel level, const QString &tag,
                              const QString &message, const QString &error = {});

    static void write(LogLevel level, const QString &tag, const QString &message, const QString &error = {});
};

// The process-wide logger, as a plain function; with a tag for a subsystem's events.
Logger getLogger();
Logger getLogger(const QString &tag);

}  // namespace zavoriz
