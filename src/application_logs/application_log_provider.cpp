/*
 * Loads one day's log file off the UI thread and holds the result together with the filters.
 * refreshLogs() finds the folder, reads and parses the file on a worker and stores the entries
 * back in this object's thread, numbered so that an overtaken load changes nothing. Changing the
 * day starts a load; changing a filter only emits changed(), upon which listeners ask
 * filteredLogs() again.
 */
#include "application_logs/application_log_provider.h"

#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QtConcurrentRun>

#include <stdexcept>

namespace zavoriz {

QList<ApplicationLog> readLogFile(const QString &path, qint64 fallbackWallClockMs)
{
    // One day's events; a day of debug events of a long sync stays far below this.
    constexpr qint64 kMaxLogFileBytes = qint64(128) << 20;
    const BoundedFileRead read = readFileUpTo(path, kMaxLogFileBytes);
    if (read.status == BoundedFileRead::Status::Missing)
        return {};
    // Unlike a missing file, one that exists but was not read in full must not look like a day
    // without entries, so the reason is thrown and ends up in error().
    if (!read.ok())
        throw std::runtime_error(read.error.toStdString());
    const QString text = QString::fromUtf8(read.bytes);
    return parseLogText(text, fallbackWallClockMs);
}

ApplicationLogProvider::ApplicationLogProvider(DirectoryProvider directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory))
{
}

QList<ApplicationLog> ApplicationLogProvider::filteredLogs() const
{
    QList<ApplicationLog> result;
    // The entries are stored in file order, so walking backwards puts the last written first.
    for (auto it = m_logs.crbegin(); it != m_logs.crend(); ++it) {
        // The level must match exactly: filtering for Error leaves out Fatal, although countLogs()
        // counts both as errors.
        if (m_levelFilter && it->level != *m_levelFilter)
            continue;
        if (!m_messageFilter.isEmpty() && !it->message.contains(m_messageFilter, Qt::CaseInsensitive))
            continue;
        result.append(*it);
    }
    return result;
}

QFuture<QString> ApplicationLogProvider::logsDirectory() const
{
    return andThen(m_directory(), [](const QString &directory) {
        if (directory.isEmpty())
            throw std::runtime_error("the application directory is unknown");
        return QDir(directory).filePath(QStringLiteral("logs"));
    });
}

QFuture<void> ApplicationLogProvider::refreshLogs()
{
    // If load 1 is still running when load 2 starts, m_request is 2, and the answer of load 1 no
    // longer matches and is dropped. The old entries stay in m_logs until the newest load ends.
    const quint64 request = ++m_request;
    m_loading = true;
    m_error.reset();
    emit changed();
    // The day and the time are copied here because the worker must not read members that the UI
    // thread can change. Lines without a usable timestamp thus share one time of loading.
    const QDate day = m_selectedDate;
    const qint64 now = ApplicationLog::toWallClockMs(QDateTime::currentDateTime());
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<QString> directory;
    // The directory provider can throw at once instead of returning a failed future; both ways end
    // in the same error state.
    try {
        directory = logsDirectory();
    } catch (...) {
        m_error = QStringLiteral("Failed to load logs: ") + describeException(std::current_exception());
        m_logs.clear();
        m_loading = false;
        emit changed();
        done->finish();
        return done->future();
    }
    onFailedIn(
        thenIn(andThenAsync(directory,
                            [day, now](const QString &logs) {
                                return readLogFile(QDir(logs).filePath(LogManager::logFileName(day)), now);
                            }),
               this,
               [this, request, done](const QList<ApplicationLog> &logs) {
                   if (request == m_request) {
                       m_logs = logs;
                       m_loading = false;
                       emit changed();
                   }
                   // Finished outside the test, so a caller waiting on an overtaken load is
                   // released too.
                   done->finish();
               }),
        this, [this, request, done] {
            if (request == m_request) {
                m_error = QStringLiteral("Failed to load logs: ") + describeException(std::current_exception());
                m_logs.clear();
                m_loading = false;
                emit changed();
            }
            done->finish();
        });
    return done->future();
}

void ApplicationLogProvider::setSelectedDate(const QDate &date)
{
    if (date == m_selectedDate)
        return;
    // The date is set first, because refreshLogs() reads it from the member.
    m_selectedDate = date;
    logFailures(refreshLogs(), QStringLiteral("Loading the logs"));
}

void ApplicationLogProvider::setLevelFilter(std::optional<LogLevel> level)
{
    if (level == m_levelFilter)
        return;
    m_levelFilter = level;
    emit changed();
}

void ApplicationLogProvider::setMessageFilter(const QString &text)
{
    if (text == m_messageFilter)
        return;
    m_messageFilter = text;
    emit changed();
}

void ApplicationLogProvider::clearFilters()
{
    m_levelFilter.reset();
    m_messageFilter.clear();
    // Both filters are reset before the one signal, so no listener sees a half-cleared state.
    emit changed();
}

QFuture<QList<QDate>> ApplicationLogProvider::getAvailableLogDates() const
{
    // A failure is turned into an empty list, so the date picker opens with no day to choose
    // instead of reporting an error.
    return recoverFailure(
        andThenAsync(logsDirectory(), [](const QString &logs) { return availableLogDates(logs); }),
        [] { return QList<QDate>{}; });
}

} // namespace zavoriz

#include "moc_application_log_provider.cpp"
