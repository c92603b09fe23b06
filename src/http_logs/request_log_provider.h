#pragma once

#include "http_logs/http_request_log.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

// The in-memory log of the shared HTTP client's requests: the newest 1000 entries, oldest
// first inside, nothing on disk. Emits logsChanged once per addition, update and clearing.
// UI thread only (the client runs its interceptors there). Registered in the service registry
// at start-up; the HTTP-logs page shows it.
class RequestLogProvider final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxEntries = 1000;

    explicit RequestLogProvider(QObject *parent = nullptr);

    // Newest first.
    QList<HttpRequestLog> logs() const;
    qsizetype size() const { return m_entries.size(); }
    std::optional<HttpRequestLog> find(const QString &id) const;
    // Entries passing every given filter, newest first: method and address match as
    // case-insensitive substrings; errorsOnly keeps statuses >= 400 and entries with an error.
    QList<HttpRequestLog> getFilteredLogs(std::optional<bool> errorsOnly, std::optional<QString> method,
                                          std::optional<QString> address) const;
    int successLogs() const;
    int errorLogs() const;
    // Mean responseTime of the complete entries that have one; 0 when there are none.
    double averageResponseTime() const;

    void addLog(const HttpRequestLog &entry);
    // Replaces the entry with that id in place; does nothing when there is none.
    void updateLog(const QString &id, const HttpRequestLog &entry);
    void clearLogs();

signals:
    void logsChanged();

private:
    QList<HttpRequestLog> m_entries;   // oldest first
};

}  // namespace zavoriz
