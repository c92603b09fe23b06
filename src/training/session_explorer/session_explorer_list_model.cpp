/*
 * Presents the months that pass the text filter, and the sessions of open ones, as a single flat
 * list of rows, and times the opening and closing of each month's body. Changes in the shared
 * state or the filter text lead to a comparison of open months, which records running changes,
 * starts the timer and rebuilds the rows. Timer steps then drop finished changes and tell
 * listeners to read the shares again. Rows hold only indexes into the shown months and the state's
 * sessions, so they must be rebuilt whenever either changes.
 */
#include "training/session_explorer/session_explorer_list_model.h"

#include <QColor>
#include <QEasingCurve>

#include <algorithm>

namespace zavoriz {

SessionExplorerListModel::SessionExplorerListModel(SessionExplorerState &state, QObject *parent)
    : QAbstractListModel(parent), m_state(state)
{
    // The lambda shares ownership of the timer, which keeps it alive as long as any copy of the
    // clock.
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_clock = [steady] { return steady->elapsed(); };
    // Months already open are noted before the first refilter, so they appear open at once and do
    // not animate.
    m_expandedSeen = QSet<QString>(state.expandedMonths().begin(), state.expandedMonths().end());
    m_animationTimer.setInterval(16);
    connect(&m_animationTimer, &QTimer::timeout, this, &SessionExplorerListModel::stepAnimations);
    connect(&state, &SessionExplorerState::changed, this, &SessionExplorerListModel::refilter);
    connect(&state, &SessionExplorerState::expandedMonthsChanged, this,
            &SessionExplorerListModel::startBodyChanges);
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
    // The counts decide, not which months they are: with two months shown and two others open,
    // the press closes everything.
    const QStringList shown = shownMonthKeys();
    m_state.setExpandedMonths(m_state.expandedMonths().size() == shown.size() ? QStringList{} : shown);
}

double SessionExplorerListModel::bodyShare(const QString &monthKey) const
{
    const auto it = m_bodies.constFind(monthKey);
    if (it == m_bodies.constEnd())
        return m_state.isMonthExpanded(monthKey) ? 1.0 : 0.0;
    // The clamp holds the end value when the time is up but the timer has not yet removed the
    // change. The curve is slow at both ends: a quarter of the way through, a month opening from 0
    // has reached 0.125.
    const double t = std::clamp(double(m_clock() - it->start) / bodyMs, 0.0, 1.0);
    return it->from + (it->to - it->from) * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
}

void SessionExplorerListModel::refilter()
{
    m_shown = filterSessionMonths(m_state.sessions(), m_state.sessionsByMonth(), m_filter);
    startBodyChanges();
}

void SessionExplorerListModel::startBodyChanges()
{
    const qint64 now = m_clock();
    for (const SessionMonth &month : m_shown) {
        const bool expanded = m_state.isMonthExpanded(month.key);
        if (expanded == m_expandedSeen.contains(month.key))
            continue;
        // A month turned back half way continues from where it is.
        const double from = m_bodies.contains(month.key) ? bodyShare(month.key) : (expanded ? 0.0 : 1.0);
        // The starting share was read before this insert overwrites the old change. A month closed
        // when 0.3 open gets from 0.3 and to 0.0, and takes the full duration again.
        m_bodies.insert(month.key, BodyChange{from, expanded ? 1.0 : 0.0, now});
    }
    // All months are noted, including those the filter hides, so one that changed while hidden
    // shows up later without an animation.
    m_expandedSeen = QSet<QString>(m_state.expandedMonths().begin(), m_state.expandedMonths().end());
    if (!m_bodies.isEmpty() && !m_animationTimer.isActive())
        m_animationTimer.start();
    rebuildRows();
}

void SessionExplorerListModel::stepAnimations()
{
    const qint64 now = m_clock();
    bool closed = false;
    for (auto it = m_bodies.begin(); it != m_bodies.end();) {
        if (now - it->start < bodyMs) {
            ++it;
            continue;
        }
        // Only a finished closing alters the rows; those of an opening month were listed from its
        // start.
        closed = closed || it->to == 0.0;
        it = m_bodies.erase(it);
    }
    // A closed month's rows leave the list once it has shrunk away.
    if (closed)
        rebuildRows();
    // Sent after the finished changes are removed, so the last step shows the final shares. The
    // emptiness check comes after it, so a change that a listener starts keeps the timer running.
    emit animationStep();
    if (m_bodies.isEmpty()) {
        m_animationTimer.stop();
        emit animationsFinished();
    }
}

void SessionExplorerListModel::rebuildRows()
{
    beginResetModel();
    m_rows.clear();
    for (int m = 0; m < int(m_shown.size()); ++m) {
        m_rows.push_back(Row{RowKind::Month, m, -1, 0});
        const QString &key = m_shown[size_t(m)].key;
        // A closing month still has an entry in m_bodies, so its sessions stay listed while it
        // shrinks.
        if (!m_state.isMonthExpanded(key) && !m_bodies.contains(key))
            continue;
        int place = 0;
        // An open month with sessions 4 and 2 gives a month row, then rows with session 4 at place
        // 0 and session 2 at place 1.
        for (int session : m_shown[size_t(m)].sessions)
            m_rows.push_back(Row{RowKind::Session, m, session, place++});
    }
    endResetModel();
}

int SessionExplorerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Valid for session rows only: a month row holds -1, which is no index. The row itself is not
// checked either.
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
    // Follows the state and not the animation, so it is already false for rows of a month that is
    // still closing.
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
