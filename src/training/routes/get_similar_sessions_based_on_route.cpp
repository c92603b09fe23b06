/*
 * Finds the sessions that share a route with a given one by clustering it together with all
 * comparable sessions and returning the rest of its cluster. The work runs as one sequential task
 * on a pool thread: load the session, collect candidates, attach tags, cluster, pick and sort.
 */
#include "training/routes/get_similar_sessions_based_on_route.h"

#include "data/database.h"
#include "tags/tag_queries.h"
#include "training/data/queries/get_training_sessions.h"
#include "utils/future_chain.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace zavoriz {

QFuture<SimilarSessionsResult> getSimilarSessionsBasedOnRoute(ZavorizDatabase &database,
                                                              const QString &sessionId)
{
    // The task blocks on each result(), which is why it has its own pool. The database is captured
    // by reference and must outlive the task.
    return QtConcurrent::run(&waitingPool(), [&database, sessionId]() -> SimilarSessionsResult {
        const QStringList positions{QStringLiteral("positionSamples")};
        const TrainingZones zones = TrainingZones::defaults();
        const std::optional<TrainingSession> given =
            getTrainingSessionByIdWithSamples(database, sessionId, positions, zones).result();
        if (!given)
            throw SessionNotFoundError(
                QStringLiteral("Session with ID %1 not found").arg(sessionId).toStdString());
        if (!given->hasPositionSamples())
            return {};
        std::vector<TrainingSession> candidates;
        for (TrainingSession &s : readSessionsWithSamples(database, positions, zones).result())
            if (s.id != given->id && s.hasPositionSamples() &&
                (given->type.isEmpty() || s.type == given->type))
                candidates.push_back(std::move(s));
        // Added once, after the loop that left it out by id; without it no cluster could be
        // recognised as its own.
        candidates.push_back(*given);

        // Collected before the loop below moves the candidates away.
        QStringList ids;
        for (const auto &c : candidates)
            ids << c.id;
        const std::vector<TagModel> tags = getTagsForSessions(database, ids).result();
        std::vector<TrainingSessionWithTags> pairs;
        for (TrainingSession &c : candidates) {
            TrainingSessionWithTags pair{.trainingSession = std::move(c)};
            for (const TagModel &tag : tags)
                if (tag.sessionId == pair.trainingSession.id)
                    pair.tags.push_back(tag);
            pairs.push_back(std::move(pair));
        }
        const DBScanResult scan = SessionDBScanner(std::move(pairs), 100, 2).scanUsingRouteSimilarity();
        for (const auto &cluster : scan.clusters) {
            if (std::none_of(cluster.begin(), cluster.end(),
                             [&](const TrainingSessionWithTags &p) { return p.trainingSession.id == sessionId; }))
                continue;
            SimilarSessionsResult result;
            for (const auto &p : cluster)
                if (p.trainingSession.id != sessionId)
                    result.sessions.push_back(p);
            // Stable, so sessions with the same start time keep their order from the cluster.
            std::stable_sort(
                result.sessions.begin(), result.sessions.end(),
                [](const auto &a, const auto &b) { return a.trainingSession.startTime > b.trainingSession.startTime; });
            return result;
        }
        // Reached when no cluster contains the given session, meaning that nothing similar was
        // found.
        return {};
    });
}

} // namespace zavoriz
