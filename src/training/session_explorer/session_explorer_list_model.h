#pragma once

#include "training/session_explorer/session_explorer_state.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace zavoriz {

// The explorer's month list as one flat list model: a header row per shown month, followed by a
// row per session while the month is expanded. The shown months are the state's, filtered by
// the text set with setFilterText. It follows the state (loads, re-sorts, tag and workbench
// changes, expanded months) with one reset each time. A month that opens or closes changes over
// 200 ms: its session rows stay in the list while it closes, and bodyShare tells how much of its
// body shows. UI thread; the state outlives it.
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
    // As many months expanded as shown: collapses every month; otherwise expands the shown ones.
    void toggleExpandAll();

    // The milliseconds the animations are timed with (a steady clock; tests pass their own).
    void setAnimationClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    qint64 animationNow() const { return m_clock(); }
    static constexpr int bodyMs = 200;
    // How much of a month's body shows now, eased: 1 while it is open, 0 while it is closed, in
    // between while it opens or closes.
    double bodyShare(const QString &monthKey) const;
    // A month opens or closes now.
    bool isAnimating() const { return !m_bodies.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    RowKind kindAt(int row) const { return m_rows[size_t(row)].kind; }
    // The session of a session row.
    const TrainingSessionSearchResult &sessionAt(int row) const;
    QString monthKeyAt(int row) const;
    // A session row's place among its month's rows (0 for the first), and that month's first
    // session row.
    int placeInMonth(int row) const { return m_rows[size_t(row)].place; }
    int firstSessionRow(int row) const { return row - m_rows[size_t(row)].place; }

signals:
    // A month's body grew or shrank: the rows must be laid out again.
    void animationStep();
    // The last month opening or closing has finished.
    void animationsFinished();

private:
    struct BodyChange {
        double from;
        double to;
        qint64 start;
    };
    struct Row {
        RowKind kind;
        int month;     // index into m_shown
        int session;   // index into state.sessions(), -1 for a month row
        int place;     // session rows: the place among the month's session rows
    };
    void refilter();
    void rebuildRows();
    void stepAnimations();
    // Rows follow the expanded months; months that opened or closed since the last time start
    // their change.
    void startBodyChanges();

    SessionExplorerState &m_state;
    QString m_filter;
    SessionMonths m_shown;
    std::vector<Row> m_rows;
    QSet<QString> m_expandedSeen;        // the expanded months the rows last followed
    QHash<QString, BodyChange> m_bodies; // month key to its opening or closing
    QTimer m_animationTimer;
    std::function<qint64()> m_clock;
};

} // namespace zavoriz
