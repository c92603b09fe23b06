#pragma once

#include "application_logs/application_log.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

// The log viewer's state: the selected day, its entries, the filters and the counts. Files are
// read and parsed on a worker thread; the newest load wins. UI thread; provided by the root
// view for the life of the process (it outlives its loads).
class ApplicationLogProvider final : public QObject {
    Q_OBJECT
public:
    // The application directory (getZavorizAppDirectory).
    using DirectoryProvider = std::function<QFuture<QString>()>;

    explicit ApplicationLogProvider(DirectoryProvider directory, QObject *parent = nullptr);

    QDate selectedDate() const { return m_selectedDate; }
    const QList<ApplicationLog> &logs() const { return m_logs; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<LogLevel> levelFilter() const { return m_levelFilter; }
    const QString &messageFilter() const { return m_messageFilter; }

    // Matching entries, newest first.
    QList<ApplicationLog> filteredLogs() const;
    // Over all entries of the day.
    LogCounts counts() const { return countLogs(m_logs); }

    // The folder of the log files, "<app dir>/logs".
    QFuture<QString> logsDirectory() const;
    QFuture<void> refreshLogs();
    void setSelectedDate(const QDate &date);
    void setLevelFilter(std::optional<LogLevel> level);
    void setMessageFilter(const QString &text);
    void clearFilters();
    QFuture<QList<QDate>> getAvailableLogDates() const;

signals:
    void changed();

private:
    DirectoryProvider m_directory;
    QDate m_selectedDate = QDate::currentDate();
    QList<ApplicationLog> m_logs;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<LogLevel> m_levelFilter;
    QString m_messageFilter;
    quint64 m_request = 0;   // answers to older loads are dropped
};

// Reads and parses one file (worker thread). A missing file gives no entries; a file that
// cannot be read fails with its reason.
QList<ApplicationLog> readLogFile(const QString &path, qint64 fallbackWallClockMs);

} // namespace zavoriz
