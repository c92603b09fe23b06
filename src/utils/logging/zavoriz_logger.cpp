#include "utils/logging/zavoriz_logger.h"

#include "utils/logging/fatal_signal_log.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>

#include <fcntl.h>

namespace zavoriz {

namespace {

struct LogState {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
    QString path;
};

LogState &state()
{
    static LogState *instance = new LogState;   // never destroyed: logging works until exit
    return *instance;
}

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return text;
}

QString tagWord(const QString &tag)
{
    QString word = tag.simplified();
    word.replace(QLatin1Char(' '), QLatin1Char('_'));
    return word.isEmpty() ? QStringLiteral("zavoriz") : word;
}

}  // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    case LogLevel::Fatal:
        return QStringLiteral("FATAL");
    }
    return QStringLiteral("INFO");
}

Logger::Logger(QString tag) : m_tag(std::move(tag)) {}

void Logger::debug(const QString &message, const QString &error) const
{
    log(LogLevel::Debug, message, error);
}

void Logger::info(const QString &message, const QString &error) const
{
    log(LogLevel::Info, message, error);
}

void Logger::warning(const QString &message, const QString &error) const
{
    log(LogLevel::Warning, message, error);
}

void Logger::error(const QString &message, const QString &error) const
{
    log(LogLevel::Error, message, error);
}

void Logger::log(LogLevel level, const QString &message, const QString &error) const
{
    LogManager::write(level, m_tag, message, error);
}

Logger LogManager::logger()
{
    return Logger();
}

bool LogManager::initialize(const QString &appDirectory, const QDateTime &now)
{
    const QString logsDirectory = QDir(appDirectory).filePath(QStringLiteral("logs"));
    const QString path = QDir(logsDirectory).filePath(logFileName(now.date()));
    if (!QDir().mkpath(logsDirectory)) {
        std::fprintf(stderr, "Cannot create the log folder %s; logging to the console\n",
                     qPrintable(logsDirectory));
        return false;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "Cannot open the log file %s (%s); logging to the console\n", qPrintable(path),
                     qPrintable(file->errorString()));
        return false;
    }
    // A crash is written to the same file, through a descriptor of its own.
    setFatalSignalLogFile(::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0), QDateTime::currentDateTime().offsetFromUtc());
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.file = std::move(file);
    s.path = path;
    return true;
}

bool LogManager::isInitialized()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

QString LogManager::logFilePath()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    return s.path;
}

void LogManager::shutdown()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        s.file->flush();
    s.file.reset();
    s.path.clear();
    setFatalSignalLogFile(-1, QDateTime::currentDateTime().offsetFromUtc());
}

QString LogManager::logFileName(const QDate &day)
{
    return QStringLiteral("zavoriz_logs_") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

QString LogManager::formatLine(const QDateTime &time, LogLevel level, const QString &tag, const QString &message,
                               const QString &error)
{
    QString line = time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    line += QLatin1Char(' ') + logLevelName(level) + QLatin1Char(' ') + tagWord(tag) + QLatin1Char(' ')
          + oneLine(message);
    if (!error.isEmpty())
        line += QStringLiteral(" | error: ") + oneLine(error);
    return line;
}

void LogManager::write(LogLevel level, const QString &tag, const QString &message, const QString &error)
{
    const QString line = formatLine(QDateTime::currentDateTime(), level, tag, message, error);
    const QByteArray bytes = line.toUtf8() + '\n';
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        if (s.file->write(bytes) == bytes.size() && s.file->flush())
            return;
        // The file went away (disk full, folder removed): keep the event on the console.
        std::fputs("[log file not writable] ", stderr);
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

Logger getLogger()
{
    return LogManager::logger();
}

Logger getLogger(const QString &tag)
{
    return Logger(tag);
}

}  // namespace zavoriz
