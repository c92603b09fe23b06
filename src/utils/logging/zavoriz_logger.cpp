#include "utils/logging/zavoriz_logger.h"

#include "utils/logging/fatal_signal_log.h"
#include "utils/logging/log_file_limit.h"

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
    qint64 sizeLimit = defaultLogFileSizeLimit;
    bool full = false;     // the notice of the limit is written; later events are dropped
    qint64 dropped = 0;
};

LogState &state()
{
    static LogState *instance = new LogState;   // never destroyed: logging works until exit
    return *instance;
}

// Line breaks become "\n"; every other control character (NUL, ESC, DEL, the C1 range, the
// Unicode line and paragraph separators) becomes "\xNN" or "\uNNNN", so that outside text in a
// message can neither split an event nor drive a terminal that shows the file.
QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        } else if (c == 0x2028 || c == 0x2029 || c == 0xfeff) {
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            out += text[i];
        }
    }
    return out;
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
    // What the log holds is the user's own: its folder and file are not readable by others.
    QFile::setPermissions(logsDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "Cannot open the log file %s (%s); logging to the console\n", qPrintable(path),
                     qPrintable(file->errorString()));
        return false;
    }
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A crash is written to the same file, through a descriptor of its own.
    setFatalSignalLogFile(::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0), QDateTime::currentDateTime().offsetFromUtc());
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.full = false;
    s.dropped = 0;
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

void setLogFileSizeLimit(qint64 bytes)
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    s.sizeLimit = bytes;
}

qint64 droppedLogEvents()
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    return s.dropped;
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
    LogState &s = state();
    {
        // Once the day's file is full, an event is only counted: a flood of them is not formatted.
        std::lock_guard lock(s.mutex);
        if (s.file && s.full) {
            ++s.dropped;
            return;
        }
    }
    const QString line = formatLine(QDateTime::currentDateTime(), level, tag, message, error);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard lock(s.mutex);
    if (s.file) {
        if (s.full) {
            ++s.dropped;
            return;
        }
        if (s.file->size() + bytes.size() > s.sizeLimit) {
            // A flood must not fill the disk: one notice, then the day's later events are dropped.
            s.full = true;
            ++s.dropped;
            const QByteArray notice =
                formatLine(QDateTime::currentDateTime(), LogLevel::Warning, QStringLiteral("zavoriz"),
                           QStringLiteral("The day's log reached its limit of %1 bytes; later events of this run are not written")
                               .arg(s.sizeLimit))
                    .toUtf8() +
                '\n';
            s.file->write(notice);
            s.file->flush();
            return;
        }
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
