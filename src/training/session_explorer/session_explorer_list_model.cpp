#include "training/session_explorer/session_explorer_list_model.h"

#include <QColor>

namespace zavoriz {

SessionExplorerListModel::SessionExplorerListModel(SessionExplorerState &state, QObject *parent)
    : QAbstractListModel(parent), m_state(state)
{
    connect(&state, &SessionExplorerState::changed, this, &SessionExplorerListModel::refilter);
    connect(&state, &SessionExplorerState::expandedMonthsChanged, this, &SessionExplorerListModel::rebuildRows);
    refilter();
}

QStringList SessionExplorerListModel::shownMonthKeys() const
{
    QStringList keys;
    for (const SessionMonth &month : m_shown)
        keys << month.key;
    return keys;
}

void SessionExplorerListModel::setFilterText(const QString &text)
{
    m_filter = text;
    refilter();
}

void SessionExplorerListModel::toggleExpandAll()
{
    const QStringList shown = shownMonthKeys();
    bool allExpanded = true;
    for (const QString &key : shown)
        allExpanded = allExpanded && m_state.isMonthExpanded(key);
    m_state.setExpandedMonths(allExpanded ? QStringList{} : shown);
}

void SessionExplorerListModel::refilter()
{
    m_shown = filterSessionMonths(m_state.sessions(), m_state.sessionsByMonth(), m_filter);
    rebuildRows();
}

void SessionExplorerListModel::rebuildRows()
{
    beginResetModel();
    m_rows.clear();
    for (int m = 0; m < int(m_shown.size()); ++m) {
        m_rows.push_back(Row{RowKind::Month, m, -1});
        if (!m_state.isMonthExpanded(m_shown[size_t(m)].key))
            continue;
        for (int session : m_shown[size_t(m)].sessions)
            m_rows.push_back(Row{RowKind::Session, m, session});
    }
    endResetModel();
}

int SessionExplorerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const TrainingSessionSearchResult &SessionExplorerListModel::sessionAt(int row) const
{
    return m_state.sessions()[size_t(m_rows[size_t(row)].session)];
}

QString SessionExplorerListModel::monthKeyAt(int row) const
{
    return m_shown[size_t(m_rows[size_t(row)].month)].key;
}

QVariant SessionExplorerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const SessionMonth &month = m_shown[size_t(row.month)];
    switch (role) {
    case KindRole: return int(row.kind);
    case MonthKeyRole: return month.key;
    case SessionIndexRole: return row.session;
    case SessionCountRole: return int(month.sessions.size());
    case ExpandedRole: return m_state.isMonthExpanded(month.key);
    case WorkbenchColorRole:
        return row.kind == RowKind::Session ? QVariant(m_state.workbenchColor(sessionAt(index.row()).id)) : QVariant();
    case Qt::DisplayRole:
        return row.kind == RowKind::Month ? monthTitle(month.key) : sessionAt(index.row()).type;
    default: return {};
    }
}

} // namespace zavoriz

#include "moc_session_explorer_list_model.cpp"
