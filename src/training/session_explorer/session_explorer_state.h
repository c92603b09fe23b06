#pragma once

#include "data/search/generic_search.h"
#include "training/session_explorer/training_session_workbench_data.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace zavoriz {

class TableChangeWatch;
class ZavorizDatabase;

// One month of the explorer: its key ("2024-05", the start time's local year and month) and its
// sessions as indexes into SessionExplorerState::sessions(), in display order.
struct SessionMonth {
    QString key;
    std::vector<int> sessions;
    bool operator==(const SessionMonth &) const = default;
};
using SessionMonths = std::vector<SessionMonth>;

// The state of the session explorer page: every stored session with its tags, grouped by month
// and sorted, the expanded months, and the workbench of sessions chosen for comparison with one
// colour each. Views read it and call its commands; every change that alters what they show
// ends with one changed(). It follows the store: committed changes of sessions or tags (an
// import, a sync, a tag added in a details view) load the sessions again, once more after a
// load that was running when they came; a workbench session such a load no longer finds was
// deleted and leaves the workbench. Nothing is read until the first load is asked for (the
// page asks when it is first shown): before that, changes of the store are not followed. Owned
// by the explorer page; UI thread only. Database work continues on this object only while it
// lives.
class SessionExplorerState final : public QObject {
    Q_OBJECT
public:
    // The sample variables fetched for every workbench session, in this order.
    static const QStringList &workbenchVariables();

    explicit SessionExplorerState(ZavorizDatabase &database, QObject *parent = nullptr);
    ~SessionExplorerState() override;

    ZavorizDatabase &database() const { return m_database; }

    // Every session, newest first and those without start time last, each with its tags (the
    // custom name is the kind's code where the kind has none).
    const std::vector<TrainingSessionSearchResult> &sessions() const { return m_sessions; }
    // The sessions with a start time by month, months and sessions in display order.
    const SessionMonths &sessionsByMonth() const { return m_months; }
    QStringList sortedMonthKeys() const;
    const QStringList &expandedMonths() const { return m_expanded; }
    bool isMonthExpanded(const QString &monthKey) const { return m_expandedSet.contains(monthKey); }
    bool sortAscending() const { return m_sortAscending; }
    bool isLoading() const { return m_loading; }
    // The error of the last load when it failed (the previous lists are kept); empty otherwise.
    const QString &loadError() const { return m_loadError; }
    // Sessions without start time (listed in sessions(), in no month).
    int sessionsWithoutStart() const;

    const std::vector<TrainingSessionWorkbenchData> &workbenchSessions() const { return m_workbench; }
    const QHash<QString, QColor> &workbenchColors() const { return m_colors; }
    bool isInWorkbench(const QString &sessionId) const;
    // The colour while the session is in the workbench, else an invalid colour.
    QColor workbenchColor(const QString &sessionId) const;

    // The sessions that carry a tag of the kind, in sessions() order / in the month's order.
    std::vector<TrainingSessionSearchResult> getSessionsWithTag(const QString &tagTypeCode) const;
    std::vector<TrainingSessionSearchResult> getSessionsWithTagForMonth(const QString &tagTypeCode,
                                                                       const QString &monthKey) const;
    // "2024-05-01 - running": the start date and the type.
    static QString getSessionTabTitle(const TrainingSessionWorkbenchData &entry);

    // Reloads every session and its tags. A load asked for while one runs is dropped. The new
    // lists replace the old ones only when the load succeeded.
    QFuture<void> loadTrainingSessions();
    // The first load, once: later calls do nothing.
    void ensureLoaded();
    void toggleMonth(const QString &monthKey);
    // Replaces the expanded months (the "expand or collapse all" button).
    void setExpandedMonths(const QStringList &monthKeys);
    void toggleSortOrder();

    // Adds the session with its samples and colour once they are read; an id already in the
    // workbench or being added is not added again, and a failed read adds nothing.
    QFuture<void> addToWorkbenchById(const QString &sessionId);
    QFuture<void> addMultipleToWorkbench(const QStringList &sessionIds);
    void removeFromWorkbench(const QString &sessionId);
    void clearWorkbench();

    // In memory only (the caller has written the database).
    void addTagToSession(const QString &sessionId, const TrainingSessionSearchTag &tag);
    void removeTagFromSession(const QString &sessionId, const QString &tagId);

signals:
    void changed();
    // The expanded months were replaced with setExpandedMonths.
    void expandedMonthsChanged();

private:
    void sortMonths();
    void notify() { emit changed(); }
    QStringList pendingFree(const QStringList &ids) const;
    // Drops the entries among `candidates` whose session the last load did not find, with their
    // colours; the caller notifies.
    void dropDeletedFromWorkbench(const QSet<QString> &candidates);
    void appendToWorkbench(std::vector<TrainingSessionWorkbenchData> entries,
                           std::vector<std::pair<QString, SessionSamples>> samples);

    ZavorizDatabase &m_database;
    std::vector<TrainingSessionSearchResult> m_sessions;
    std::vector<qint64> m_startMsecs;   // per session; 0 without start time
    SessionMonths m_months;
    QStringList m_expanded;
    QSet<QString> m_expandedSet;
    bool m_sortAscending = false;
    bool m_loading = false;
    QString m_loadError;
    std::vector<TrainingSessionWorkbenchData> m_workbench;
    QHash<QString, QColor> m_colors;
    QSet<QString> m_pending;   // ids whose workbench data is being read
    TableChangeWatch *m_storeWatch = nullptr;
    bool m_reloadAfterLoad = false;   // the store changed while a load ran
    bool m_loadAsked = false;         // a load was asked for: the store is followed from then on
    quint64 m_loadedChanges = 0;      // the store's changes the last load started after
};

// The English title of a month key: "2024-05" gives "2024 May".
QString monthTitle(const QString &monthKey);
// The local month key of a start time: "2024-05".
QString monthKeyOf(const QDateTime &startTime);

// The months with sessions whose type, integration or a tag's name (custom name, else type
// code) contains the text in any letter case, each with only those sessions; every month when
// the text is empty.
SessionMonths filterSessionMonths(const std::vector<TrainingSessionSearchResult> &sessions,
                                  const SessionMonths &months, const QString &text);

// The texts of one session item: "01:02:05", "12:34", "45 s"; "10.5 km", "850 m"; the metrics
// line joins the duration, the distance (when above 0) and the average heart rate (when above
// 0) with " • ", and is empty for a duration of 0.
QString formatExplorerDuration(qint64 seconds);
QString formatExplorerDistance(double metres);
QString sessionMetricsLine(const TrainingSessionSearchResult &session);

} // namespace zavoriz
