#pragma once

#include "training/session_explorer/session_explorer_state.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace zavoriz {

// The explorer's month list as one flat list model: a header row per shown month, followed by a
// row per session while the month is expanded. The shown months are the state's, filtered by
// the text set with setFilterText. It follows the state (loads, re-sorts, tag and workbench
// changes, expanded months) with one reset each time. UI thread; the state outlives it.
class SessionExplorerListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { Month, Session };
    enum Role {
        KindRole = Qt::UserRole + 1,   // RowKind as int
        MonthKeyRole,                  // the row's month key
        SessionIndexRole,              // session rows: index into state.sessions()
        SessionCountRole,              // month rows: sessions shown in the month
        ExpandedRole,                  // month rows
        WorkbenchColorRole,            // session rows: QColor, invalid when not in the workbench
    };

    explicit SessionExplorerListModel(SessionExplorerState &state, QObject *parent = nullptr);

    SessionExplorerState &state() const { return m_state; }
    const QString &filterText() const { return m_filter; }
    // The months shown now (filtered when a filter is set) and their keys.
    const SessionMonths &shownMonths() const { return m_shown; }
    QStringList shownMonthKeys() const;

    // Filters again (every letter typed ends here after the debounce).
    void setFilterText(const QString &text);
    // All shown months expanded: collapses every month; otherwise expands the shown ones.
    void toggleExpandAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    RowKind kindAt(int row) const { return m_rows[size_t(row)].kind; }
    // The session of a session row.
    const TrainingSessionSearchResult &sessionAt(int row) const;
    QString monthKeyAt(int row) const;

private:
    struct Row {
        RowKind kind;
        int month;     // index into m_shown
        int session;   // index into state.sessions(), -1 for a month row
    };
    void refilter();
    void rebuildRows();

    SessionExplorerState &m_state;
    QString m_filter;
    SessionMonths m_shown;
    std::vector<Row> m_rows;
};

} // namespace zavoriz
