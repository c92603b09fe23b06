/*
 * Keeps a copy of the provider's filtered entries and serves it as rows. The copy is taken once at
 * construction and again at each changed signal, always as a full reset.
 */
#include "application_logs/application_log_list_model.h"

#include "application_logs/application_log_provider.h"

namespace zavoriz {

ApplicationLogListModel::ApplicationLogListModel(ApplicationLogProvider &provider, QObject *parent)
    : QAbstractListModel(parent), m_provider(&provider)
{
    connect(&provider, &ApplicationLogProvider::changed, this, &ApplicationLogListModel::reload);
    reload();
}

int ApplicationLogListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ApplicationLogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ApplicationLog &log = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return log.message;
    case LevelRole:
        return int(log.level);
    case TagRole:
        return log.tag.value_or(QString());
    case TimeRole:
        return log.timeText();
    default:
        return {};
    }
}

void ApplicationLogListModel::reload()
{
    // The copy may change only between the begin and end calls, or views would hold stale rows.
    // Once the provider is gone the list becomes empty.
    beginResetModel();
    m_entries = m_provider ? m_provider->filteredLogs() : QList<ApplicationLog>{};
    endResetModel();
}

} // namespace zavoriz

#include "moc_application_log_list_model.cpp"
