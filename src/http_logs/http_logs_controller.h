#pragma once

#include "http_logs/http_request_log.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zavoriz {

class RequestLogProvider;

// The filter state of the HTTP request log page: the address text, the status filter ("all",
// "success", "errors") and the method filter ("all", "GET", "POST", "PUT", "DELETE"). Registered
// lazily in the service registry, so the filters outlive the page. UI thread.
class HttpLogsController final : public QObject {
    Q_OBJECT
public:
    explicit HttpLogsController(QObject *parent = nullptr);

    static QStringList statusFilters();   // "all", "success", "errors"
    static QStringList methodFilters();   // "all", "GET", "POST", "PUT", "DELETE"

    QString addressText() const { return m_addressText; }
    QString addressFilter() const { return m_addressFilter; }
    QString statusFilter() const { return m_statusFilter; }
    QString methodFilter() const { return m_methodFilter; }

    // The entries of the log that pass the filters, newest first.
    QList<HttpRequestLog> filteredLogs(const RequestLogProvider &log) const;

    // The address filter follows the text at once.
    void setAddressText(const QString &text);
    // Unknown values are ignored.
    void setStatusFilter(const QString &filter);
    void setMethodFilter(const QString &filter);

signals:
    void addressFilterChanged();
    void statusFilterChanged();
    void methodFilterChanged();

private:
    QString m_addressText;
    QString m_addressFilter;
    QString m_statusFilter = QStringLiteral("all");
    QString m_methodFilter = QStringLiteral("all");
};

}  // namespace zavoriz
