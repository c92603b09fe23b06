/*
 * Serves a list of log entries to a view, as "METHOD address" text for the display role and as the
 * whole entry for EntryRole, and swaps the list as a whole.
 */
#include "http_logs/views/http_log_list_model.h"

namespace zavoriz {

int HttpLogListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HttpLogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const HttpRequestLog &entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole)
        return entry.method + QLatin1Char(' ') + entry.url;
    if (role == EntryRole)
        return QVariant::fromValue(entry);
    return {};
}

void HttpLogListModel::setEntries(QList<HttpRequestLog> entries)
{
    // The swap must lie between the two reset calls, or attached views would keep indexes into the
    // old list.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

}  // namespace zavoriz

#include "moc_http_log_list_model.cpp"
