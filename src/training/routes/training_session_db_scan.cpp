/*
 * Groups training sessions into clusters plus leftover noise in two independent ways. The first
 * takes the start point of each session, grows clusters through dense neighbourhoods and maps the
 * clustered points back to sessions. The second thins each route to a few points and lets an
 * unclaimed session gather those whose routes lie close to its own. Both work on pointers into the
 * scanner's own session list and copy sessions only into the result, so that list must stay
 * unchanged during a run.
 */
#include "training/routes/training_session_db_scan.h"

#include "training/routes/generate_hash_for_training_session_route.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

SessionDBScanner::SessionDBScanner(std::vector<TrainingSessionWithTags> sessions, double epsilonInMeters,
                                   int minPoints)
    : m_sessions(std::move(sessions)), m_epsilonInMeters(epsilonInMeters), m_minPoints(minPoints)
{
}

std::vector<GeoPoint> SessionDBScanner::rangeQuery(const std::vector<GeoPoint> &points,
                                                   const GeoPoint &centre) const
{
    std::vector<GeoPoint> out;
    for (const GeoPoint &p : points)
        if (p == centre || geodesicDistance(centre, p) <= m_epsilonInMeters)
            out.push_back(p);
    return out;
}

DBScanResult SessionDBScanner::scan() const
{
    std::vector<const TrainingSessionWithTags *> candidates;
    for (const auto &s : m_sessions)
        if (s.trainingSession.hasPositionSamples())
            candidates.push_back(&s);
    DBScanResult result;
    std::vector<GeoPoint> points;
    QHash<GeoPoint, const TrainingSessionWithTags *> sessionOf; // a later equal point replaces
    for (const TrainingSessionWithTags *c : candidates)
        if (const auto start = startOfSessionOrDefault(c->trainingSession)) {
            points.push_back(*start);
            sessionOf.insert(*start, c);
        }
    QSet<GeoPoint> visited, clustered;
    std::vector<std::vector<GeoPoint>> clusters;
    for (const GeoPoint &c : points) {
        if (visited.contains(c))
            continue;
        visited.insert(c);
        std::vector<GeoPoint> neighbourhood = rangeQuery(points, c);
        // Too few neighbours only means that c opens no cluster. It is now visited but not
        // clustered, so a dense point handled later can still take it in at its edge.
        if (int(neighbourhood.size()) < m_minPoints)
            continue;
        std::vector<GeoPoint> cluster{c};
        clustered.insert(c);
        QSet<GeoPoint> inNeighbourhood(neighbourhood.begin(), neighbourhood.end());
        // The neighbourhood is a work list that grows while it is walked. That is why the loop
        // goes by index and copies the element: push_back may move the storage and leave iterators
        // and references dangling.
        for (size_t i = 0; i < neighbourhood.size(); ++i) {
            const GeoPoint q = neighbourhood[i];
            if (!visited.contains(q)) {
                visited.insert(q);
                const std::vector<GeoPoint> more = rangeQuery(points, q);
                // Only a dense q passes its own neighbours on. A sparse q still joins the cluster
                // below, but the cluster does not grow through it.
                if (int(more.size()) >= m_minPoints)
                    for (const GeoPoint &m : more)
                        if (!inNeighbourhood.contains(m)) {
                            inNeighbourhood.insert(m);
                            neighbourhood.push_back(m);
                        }
            }
            // A point that an earlier cluster took stays there, so no point lands in two clusters.
            if (!clustered.contains(q)) {
                clustered.insert(q);
                cluster.push_back(q);
            }
        }
        clusters.push_back(std::move(cluster));
    }
    for (const auto &cluster : clusters) {
        std::vector<TrainingSessionWithTags> sessions;
        for (const GeoPoint &p : cluster)
            sessions.push_back(*sessionOf.value(p));
        result.clusters.push_back(std::move(sessions));
    }
    // Noise is settled last, because a point passed over early may have been clustered since.
    for (const TrainingSessionWithTags *c : candidates)
        if (const auto start = startOfSessionOrDefault(c->trainingSession); start && !clustered.contains(*start))
            result.noise.push_back(*c);
    return result;
}

std::vector<GeoPoint> SessionDBScanner::sampleRoutePoints(const std::vector<GeoPoint> &points)
{
    const size_t n = points.size();
    if (n <= 10)
        return points;
    std::vector<GeoPoint> out;
    // With 25 points the step is 2.5 and the indexes are 0, 2, 5, 7, 10, 12, 15, 17, 20 and 22.
    // The highest index stays below n, and the route's last point is not taken.
    for (int i = 0; i < 10; ++i)
        out.push_back(points[size_t(std::floor(double(n) / 10.0 * double(i)))]);
    return out;
}

// The measure has a direction: a short route lying along a long one scores high as a, but lower as
// b. A mean distance of 100 m gives exp(-0.1), about 0.90.
double SessionDBScanner::calculateRouteSimilarity(const std::vector<GeoPoint> &a,
                                                  const std::vector<GeoPoint> &b)
{
    if (a.empty() || b.empty())
        return 0;
    double sum = 0;
    for (const GeoPoint &p : a) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const GeoPoint &q : b)
            nearest = std::min(nearest, geodesicDistance(p, q));
        sum += nearest;
    }
    return std::exp(-(sum / double(a.size())) / 1000.0);
}

DBScanResult SessionDBScanner::scanUsingRouteSimilarity() const
{
    // Insertion-ordered map from session to its sample; an equal session replaces the sample.
    std::vector<std::pair<const TrainingSessionWithTags *, std::vector<GeoPoint>>> samples;
    for (const auto &s : m_sessions) {
        if (!s.trainingSession.hasPositionSamples())
            continue;
        std::vector<GeoPoint> sample = sampleRoutePoints(route::extractAllPositions(s.trainingSession));
        if (sample.empty())
            continue;
        auto same =
            std::find_if(samples.begin(), samples.end(), [&](const auto &e) { return *e.first == s; });
        // The entry keeps the place and the pointer of the first equal session.
        if (same != samples.end())
            same->second = std::move(sample);
        else
            samples.emplace_back(&s, std::move(sample));
    }
    DBScanResult result;
    std::vector<bool> clustered(samples.size(), false), kept(samples.size(), false);
    for (size_t s = 0; s < samples.size(); ++s) {
        if (clustered[s])
            continue;
        clustered[s] = true;
        std::vector<size_t> members{s};
        // Candidates are compared with the opener s alone, not with each other, so the grouping
        // depends on the order of the sessions. Indexes below s are all claimed by now.
        for (size_t o = 0; o < samples.size(); ++o) {
            if (o == s || clustered[o])
                continue;
            if (calculateRouteSimilarity(samples[s].second, samples[o].second) >= 0.7) {
                members.push_back(o);
                clustered[o] = true;
            }
        }
        // Members of a group that is too small stay claimed and are not offered to later openers;
        // as kept remains false for them, they end up in noise.
        if (int(members.size()) >= m_minPoints) {
            std::vector<TrainingSessionWithTags> cluster;
            for (size_t m : members) {
                cluster.push_back(*samples[m].first);
                kept[m] = true;
            }
            result.clusters.push_back(std::move(cluster));
        }
    }
    for (size_t i = 0; i < samples.size(); ++i)
        if (!kept[i])
            result.noise.push_back(*samples[i].first);
    return result;
}

} // namespace zavoriz
