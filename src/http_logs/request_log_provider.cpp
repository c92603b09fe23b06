/*
 * Stores the recorded requests in one list, oldest first, and answers queries from it. Additions
 * go to the end and the overflow is cut from the front; the readers that return lists walk
 * backwards to give the newest first. Entries are looked up by id with a linear scan, which the
 * cap on the list keeps bounded. Each change is made before logsChanged is emitted, so a listener
 * reads the new state.
 */
#include "http_logs/request_log_provider.h"

#include <algorithm>

namespace zavoriz {

RequestLogProvider::RequestLogProvider(QObject *parent) : QObject(parent) {}

QList<HttpRequestLog> RequestLogProvider::logs() const
{
    QList<HttpRequestLog> newestFirst(m_entries.crbegin(), m_entries.crend());
    return newestFirst;
}

std::optional<HttpRequestLog> RequestLogProvider::find(const QString &id) const
{
    for (const HttpRequestLog &entry : m_entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

QList<HttpRequestLog> RequestLogProvider::getFilteredLogs(std::optional<bool> errorsOnly,
                                                          std::optional<QString> method,
                                                          std::optional<QString> address) const
{
    QList<HttpRequestLog> result;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (method && !it->method.contains(*method, Qt::CaseInsensitive))
            continue;
        if (address && !it->url.contains(*address, Qt::CaseInsensitive))
            continue;
        // No value and false mean the same here: errors are not singled out.
        if (errorsOnly.value_or(false) && !it->isError())
            continue;
        result.append(*it);
    }
    return result;
}

int RequestLogProvider::successLogs() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const auto &e) { return e.isSuccess(); }));
}

int RequestLogProvider::errorLogs() const
{
    // Not the complement of successLogs: a running request counts in neither, and a 2xx entry with
    // an error text counts in both.
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const auto &e) { return e.isError(); }));
}

double RequestLogProvider::averageResponseTime() const
{
    qint64 total = 0;
    int count = 0;
    for (const HttpRequestLog &entry : m_entries) {
        // Running requests are left out so they don't pull the mean down: 100 ms, 200 ms and one
        // still running give 150.
        if (entry.isComplete && entry.responseTime) {
            total += *entry.responseTime;
            ++count;
        }
    }
    return count == 0 ? 0.0 : double(total) / count;
}

void RequestLogProvider::addLog(const HttpRequestLog &entry)
{
    m_entries.append(entry);
    // With 1001 entries one is removed from the front, which is the oldest.
    if (m_entries.size() > maxEntries)
        m_entries.remove(0, m_entries.size() - maxEntries);
    emit logsChanged();
}

void RequestLogProvider::updateLog(const QString &id, const HttpRequestLog &entry)
{
    for (HttpRequestLog &stored : m_entries) {
        if (stored.id == id) {
            // Overwriting in place keeps the entry at its recording position, however late its
            // response comes. An id that has been dropped leaves the list alone and emits nothing.
            stored = entry;
            emit logsChanged();
            return;
        }
    }
}

void RequestLogProvider::clearLogs()
{
    m_entries.clear();
    emit logsChanged();
}

}  // namespace zavoriz

#include "moc_request_log_provider.cpp"
