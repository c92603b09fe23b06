/*
 * Mirrors the leading graph's trackball onto the other registered graphs, using one map of entries
 * that hold raw pointers next to guarded lifetime objects. A touch-down sets the leader, whose
 * moves are stored as a single pending move and replayed by one queued call. That call translates
 * the chart point into each target's own pixel. A touch-up clears the leader and the pending move,
 * and the destruction of a lifetime object sweeps out the pointers it vouched for.
 */
#include "common_components/graph/chart/graph_trackball_sync.h"

#include "utils/logging/zavoriz_logger.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace zavoriz {

GraphTrackballSync::GraphTrackballSync(QObject *parent) : QObject(parent) {}

// Looks up the key only; callers still have to check the lifetime pointer before using a trackball
// or controller. Using find keeps a mere query from adding an entry.
const GraphTrackballSync::Entry *GraphTrackballSync::liveEntry(const QString &graphKey) const
{
    const auto it = m_entries.find(graphKey);
    return it == m_entries.end() ? nullptr : &it->second;
}

GraphTrackballSync::Entry *GraphTrackballSync::liveEntry(const QString &graphKey)
{
    const auto it = m_entries.find(graphKey);
    return it == m_entries.end() ? nullptr : &it->second;
}

ChartTrackball *GraphTrackballSync::trackball(const QString &graphKey) const
{
    const Entry *entry = liveEntry(graphKey);
    // The raw pointer is returned only while its lifetime object exists, so a registration made
    // with a null lifetime reads as absent.
    return entry && entry->trackballLifetime ? entry->trackball : nullptr;
}

ChartSeriesController *GraphTrackballSync::chartController(const QString &graphKey) const
{
    const Entry *entry = liveEntry(graphKey);
    return entry && entry->controllerLifetime ? entry->controller : nullptr;
}

bool GraphTrackballSync::isLeader(const QString &graphKey) const
{
    const Entry *entry = liveEntry(graphKey);
    return entry && entry->leader;
}

bool GraphTrackballSync::hasGraph(const QString &graphKey) const
{
    return trackball(graphKey) || chartController(graphKey);
}

int GraphTrackballSync::chartControllerCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &entry) {
        return entry.second.controller && entry.second.controllerLifetime;
    }));
}

void GraphTrackballSync::watchLifetime(QObject *lifetime)
{
    if (!lifetime)
        return;
    // Unique: one connection per object however often it registers.
    connect(lifetime, &QObject::destroyed, this, &GraphTrackballSync::dropDeadRegistrations,
            Qt::UniqueConnection);
}

// Replaces only the trackball half of the entry; a controller and the leader flag already stored
// under the key stay.
void GraphTrackballSync::addTrackball(const QString &graphKey, ChartTrackball *trackball, QObject *lifetime)
{
    Entry &entry = m_entries[graphKey];
    entry.trackball = trackball;
    entry.trackballLifetime = lifetime;
    watchLifetime(lifetime);
}

void GraphTrackballSync::addChartController(const QString &graphKey, ChartSeriesController *controller,
                                            QObject *lifetime)
{
    Entry &entry = m_entries[graphKey];
    entry.controller = controller;
    entry.controllerLifetime = lifetime;
    watchLifetime(lifetime);
}

void GraphTrackballSync::removeGraph(const QString &graphKey)
{
    m_entries.erase(graphKey);
}

void GraphTrackballSync::dropDeadRegistrations()
{
    // QPointer is already null for the destroyed object when this runs.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry &entry = it->second;
        if (!entry.trackballLifetime)
            entry.trackball = nullptr;
        if (!entry.controllerLifetime)
            entry.controller = nullptr;
        // An entry stays while either half is alive; erasing it also discards its leader flag.
        if (!entry.trackball && !entry.controller)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void GraphTrackballSync::handleChartTouchDown(const QString &graphKey)
{
    for (auto &[key, entry] : m_entries) {
        entry.leader = key == graphKey;
        if (key != graphKey && entry.trackball && entry.trackballLifetime)
            entry.trackball->hideTrackball();
    }
    // Creates the entry when the graph has not registered yet, so a later registration under that
    // key finds itself already leading.
    m_entries[graphKey].leader = true;
}

void GraphTrackballSync::handleChartTouchUp(const QString &graphKey)
{
    if (Entry *entry = liveEntry(graphKey))
        entry->leader = false;
    // Without this, leaving and re-entering the graph before the queued call runs would mirror the
    // move from before the exit. Another graph's pending move is left alone.
    if (m_pendingLeader == graphKey)
        m_pendingLeader.clear();
    for (auto &[key, entry] : m_entries)
        if (entry.trackball && entry.trackballLifetime)
            entry.trackball->hideTrackball();
}

void GraphTrackballSync::handleTrackballPositionChanging(const QString &graphKey, const ChartTrackballMove &move)
{
    // Moves from followers stop here, so a move raised by showing a mirrored trackball cannot
    // bounce back to the leader.
    if (!isLeader(graphKey) || !move.hasPoint)
        return;
    m_pendingLeader = graphKey;
    m_pendingMove = move;
    if (m_mirrorQueued)
        return;
    m_mirrorQueued = true;
    QMetaObject::invokeMethod(this, &GraphTrackballSync::mirrorPending, Qt::QueuedConnection);
}

void GraphTrackballSync::mirrorPending()
{
    // Reset before any return or callback: a flag left set would block all later mirroring, and a
    // move arriving during the loop can now queue another run.
    m_mirrorQueued = false;
    const QString leader = m_pendingLeader;
    // Leadership may have changed, or the graph may have been removed, between queueing and this
    // call.
    if (leader.isEmpty() || !isLeader(leader))
        return;
    const ChartTrackballMove move = m_pendingMove;
    // Copy the keys: showing a trackball may run code that registers or drops graphs.
    std::vector<QString> keys;
    for (const auto &[key, entry] : m_entries)
        if (key != leader)
            keys.push_back(key);
    for (const QString &key : keys) {
        // Looked up afresh for each key, so a graph dropped while an earlier one was being shown
        // yields null and is skipped.
        ChartTrackball *target = trackball(key);
        ChartSeriesController *controller = chartController(key);
        if (!target || !controller)
            continue;
        // Caught per graph, so one that throws does not keep the remaining ones from being
        // updated.
        try {
            std::optional<QPointF> pixel = controller->pointToPixel(move.x, move.y);
            if (!pixel)
                pixel = controller->nearestPointPixel(move.x);
            // With neither an exact nor a nearest pixel, the target's trackball is left as it was.
            if (pixel)
                target->showTrackballAt(*pixel);
        } catch (const std::exception &error) {
            LogManager::logger().warning(QStringLiteral("Error synchronizing trackball for graph ") + key,
                                         QString::fromUtf8(error.what()));
        }
    }
    emit trackballsMirrored(leader);
}

}  // namespace zavoriz

#include "moc_graph_trackball_sync.cpp"
