#pragma once

#include "data/search/generic_search.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QTimer;

namespace zavoriz {

class ZavorizDatabase;
struct TrainingSessionEntity;

// The state behind the session search field: runs the free-text search 300 ms after the last
// change of the text, keeps its training-session hits (newest first), and reads a picked hit's
// stored summary as a session without samples. Answers of searches that a later one replaced
// are dropped. UI thread; owned by its field.
class TrainingSessionSearchController final : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;

    explicit TrainingSessionSearchController(ZavorizDatabase &database, QObject *parent = nullptr);

    const std::vector<TrainingSessionSearchResult> &results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    bool isPanelShown() const { return m_panelShown; }
    const QString &lastQuery() const { return m_lastQuery; }
    bool hasPendingSearch() const;

    // On every change of the text and on Enter. A blank text clears the hits, hides the panel
    // and forgets the last query; the text of the last search starts none.
    void performSearch(const QString &text);
    // The field lost the keyboard focus: the panel goes when nothing is listed.
    void focusLost();
    // After a pick or the clear button: no hits, panel hidden; clear also forgets the last query.
    void closeAfterPick();
    void clear();
    // The stored session of the hit, or none (no row, or the query failed).
    QFuture<std::optional<TrainingSession>> sessionOf(const TrainingSessionSearchResult &hit);

    // "RUNNING - 2024-05-01 07:30 (10.2km)"; a hit without start time reads "Unknown time", one
    // without a distance names none.
    static QString sessionDisplayText(const TrainingSession &session);
    static QString resultDisplayText(const TrainingSessionSearchResult &hit);
    // "Duration: 46min | garmin"; empty for a hit without start time.
    static QString resultSubtitle(const TrainingSessionSearchResult &hit);
    // The session a stored row's summary makes: no sub-sessions, laps or samples.
    static TrainingSession sessionFromRow(const TrainingSessionEntity &row);

signals:
    void changed();
    void searchStarted(const QString &text);
    // "Error searching training sessions: <error>"
    void searchFailed(const QString &message);

private:
    void startSearch();

    ZavorizDatabase &m_database;
    QTimer *m_timer = nullptr;
    QString m_pendingText;
    std::vector<TrainingSessionSearchResult> m_results;
    bool m_searching = false;
    bool m_panelShown = false;
    QString m_lastQuery;
    quint64 m_request = 0;   // answers to older searches are dropped
};

}  // namespace zavoriz
