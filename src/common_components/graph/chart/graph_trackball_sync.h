#pragma once

#include "common_components/graph/chart/chart_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

namespace zavoriz {

// Keeps the trackballs of the graphs of one page together: the graph under the pointer leads,
// and its trackball moves are mirrored, queued on the event loop, to every other registered
// graph at the same chart point; leaving a graph hides them all. Graphs register their
// trackball and series controller under their graph key; a registration drops when the object
// given as its lifetime (normally the ChartView) is destroyed. UI thread; owned by the page's
// controller or the service registry.
class GraphTrackballSync final : public QObject {
    Q_OBJECT
public:
    explicit GraphTrackballSync(QObject *parent = nullptr);

    ChartTrackball *trackball(const QString &graphKey) const;
    ChartSeriesController *chartController(const QString &graphKey) const;
    bool isLeader(const QString &graphKey) const;
    bool hasGraph(const QString &graphKey) const;
    // The graphs whose series controller is registered and alive.
    int chartControllerCount() const;

    // Replace the trackball (or series controller) registered under the key. A new key starts
    // without the leader flag.
    void addTrackball(const QString &graphKey, ChartTrackball *trackball, QObject *lifetime);
    void addChartController(const QString &graphKey, ChartSeriesController *controller, QObject *lifetime);
    void removeGraph(const QString &graphKey);

    // The pointer entered the graph: it alone leads, the others' trackballs hide.
    void handleChartTouchDown(const QString &graphKey);
    // The pointer left: nobody leads, every trackball hides.
    void handleChartTouchUp(const QString &graphKey);
    // A trackball move of a graph: when that graph leads and the move stands on a point, the
    // other graphs show their trackball at the same point, each at its own pixel of it (or at
    // its nearest point when it has no pixel for it). Mirroring runs queued; several moves
    // before it runs mirror only the last.
    void handleTrackballPositionChanging(const QString &graphKey, const ChartTrackballMove &move);

signals:
    // After a queued mirroring ran (tests wait on it).
    void trackballsMirrored(const QString &leaderKey);

private:
    struct Entry {
        ChartTrackball *trackball = nullptr;
        QPointer<QObject> trackballLifetime;
        ChartSeriesController *controller = nullptr;
        QPointer<QObject> controllerLifetime;
        bool leader = false;
    };

    Entry *liveEntry(const QString &graphKey);
    const Entry *liveEntry(const QString &graphKey) const;
    void watchLifetime(QObject *lifetime);
    void dropDeadRegistrations();
    void mirrorPending();

    std::map<QString, Entry> m_entries;
    QString m_pendingLeader;
    ChartTrackballMove m_pendingMove;
    bool m_mirrorQueued = false;
};

}  // namespace zavoriz
