#pragma once

#include "data/search/sleep_session_search_result.h"
#include "sleep/sleep_workbench_data.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The month of a sleep as the explorer files it: "2024-03".
QString sleepMonthKey(const QDateTime &date);

// The sleep explorer's state, owned by its page: the listed sleeps (Oura main sleeps, Polar and
// Garmin nights, newest first), the open months, the month order and the workbench with the
// colour of each of its sleeps. Every change ends in changed(). A load started while another
// runs wins: the older one's answer is dropped. UI thread.
class SleepExplorerState final : public QObject {
    Q_OBJECT
public:
    // Reads nothing until a load is asked for (ensureLoaded, loadSleepSessions).
    explicit SleepExplorerState(ZavorizDatabase &database, QObject *parent = nullptr);

    ZavorizDatabase &database() const { return m_database; }
    const std::vector<SleepSessionSearchResult> &sessions() const { return m_sessions; }
    const std::vector<SleepWorkbenchData> &workbench() const { return m_workbench; }
    bool isLoading() const { return m_loading; }
    bool sortAscending() const { return m_sortAscending; }
    const QSet<QString> &expandedMonths() const { return m_expandedMonths; }
    const QHash<QString, QColor> &sleepColors() const { return m_sleepColors; }

    // Loads, admits and orders the sleeps; the future finishes when this load has settled.
    QFuture<void> loadSleepSessions();
    // The first load, once: later calls do nothing.
    void ensureLoaded();
    // Month key -> the month's sleeps (newest first), months in the order of first occurrence.
    std::vector<std::pair<QString, std::vector<SleepSessionSearchResult>>> sessionsByMonth() const;
    // The month keys sorted by text: ascending when sortAscending, else descending.
    QStringList sortedMonthKeys() const;

    void toggleMonth(const QString &monthKey);
    void expandAllMonths();
    void collapseAllMonths();
    void toggleSortOrder();

    std::optional<QColor> getColorForSleep(const QString &sleepId) const;
    bool isInWorkbench(const QString &sleepId) const;
    // Adds the stored sleep with that id once; the future finishes when it was added (or not).
    QFuture<void> addToWorkbench(const QString &sleepId);
    // Adds the sleeps in the order given (those already there, or being added, are skipped),
    // read together and announced by one change; the future finishes when they were added.
    QFuture<void> addAllToWorkbench(const QStringList &sleepIds);
    void removeFromWorkbench(const QString &sleepId);
    void clearWorkbench();

    // Whether a search result is listed: Oura only "long_sleep", others by integration.
    static bool isAdmitted(const SleepSessionSearchResult &result);

signals:
    void changed();

private:
    void assignColor(const QString &sleepId);

    ZavorizDatabase &m_database;
    std::vector<SleepSessionSearchResult> m_sessions;
    std::vector<SleepWorkbenchData> m_workbench;
    bool m_loading = false;
    bool m_sortAscending = false;
    QSet<QString> m_expandedMonths;
    QHash<QString, QColor> m_sleepColors;
    quint64 m_loadGeneration = 0;
    QSet<QString> m_adding;
};

}  // namespace zavoriz
