/*
 * Holds the page's filter choices and applies them to a request log. Each setter stores a changed
 * value before it signals, so a listener that reads the filter back sees the new one. Filtering is
 * mostly left to the log's getFilteredLogs, and the success test is added here because that call
 * has no option for it.
 */
#include "http_logs/http_logs_controller.h"

#include "http_logs/request_log_provider.h"

#include <optional>

namespace zavoriz {

HttpLogsController::HttpLogsController(QObject *parent) : QObject(parent) {}

QStringList HttpLogsController::statusFilters()
{
    return {QStringLiteral("all"), QStringLiteral("success"), QStringLiteral("errors")};
}

QStringList HttpLogsController::methodFilters()
{
    return {QStringLiteral("all"), QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"),
            QStringLiteral("DELETE")};
}

QList<HttpRequestLog> HttpLogsController::filteredLogs(const RequestLogProvider &log) const
{
    // Both "all" and "success" leave this empty, so the log applies no error test for them.
    const std::optional<bool> errorsOnly =
        m_statusFilter == QLatin1String("errors") ? std::optional<bool>(true) : std::nullopt;
    const std::optional<QString> method =
        m_methodFilter == QLatin1String("all") ? std::nullopt : std::optional<QString>(m_methodFilter);
    const std::optional<QString> address =
        m_addressFilter.isEmpty() ? std::nullopt : std::optional<QString>(m_addressFilter);
    QList<HttpRequestLog> entries = log.getFilteredLogs(errorsOnly, method, address);
    // A running request, or a 304 without an error text, is neither a success nor an error and so
    // shows up under "all" alone.
    if (m_statusFilter == QLatin1String("success"))
        entries.removeIf([](const HttpRequestLog &entry) { return !entry.isSuccess(); });
    return entries;
}

void HttpLogsController::setAddressText(const QString &text)
{
    m_addressText = text;
    if (m_addressFilter == text)
        return;
    m_addressFilter = text;
    emit addressFilterChanged();
}

void HttpLogsController::setStatusFilter(const QString &filter)
{
    // The match is exact: "errors" is accepted, while "Errors" is dropped without a signal.
    if (filter == m_statusFilter || !statusFilters().contains(filter))
        return;
    m_statusFilter = filter;
    emit statusFilterChanged();
}

void HttpLogsController::setMethodFilter(const QString &filter)
{
    if (filter == m_methodFilter || !methodFilters().contains(filter))
        return;
    m_methodFilter = filter;
    emit methodFilterChanged();
}

}  // namespace zavoriz

#include "moc_http_logs_controller.cpp"
