#include "training/routes/get_similar_sessions_based_on_route.h"

#include "data/connection.h"
#include "data/database.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/routes/training_session_with_route.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace zavoriz {

QFuture<SimilarSessionsResult> getSimilarSessionsBasedOnRoute(ZavorizDatabase &database,
                                                              const QString &sessionId)
{
    return QtConcurrent::run([&database, sessionId]() -> SimilarSessionsResult {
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
        candidates.push_back(*given);

        QStringList ids;
        for (const auto &c : candidates)
            ids << c.id;
        const auto tags = database
                              .read<std::vector<std::pair<QString, std::vector<ValueMap>>>>(
                                  [ids](Connection &c) { return tagsForSessions(c, ids); })
                              .result();
        std::vector<TrainingSessionWithTags> pairs;
        for (TrainingSession &c : candidates) {
            TrainingSessionWithTags pair{.session = std::move(c)};
            for (const auto &[id, rows] : tags)
                if (id == pair.session.id)
                    pair.tags = rows;
            pairs.push_back(std::move(pair));
        }
        const DBScanResult scan = SessionDBScanner(std::move(pairs), 100, 2).scanUsingRouteSimilarity();
        for (const auto &cluster : scan.clusters) {
            if (std::none_of(cluster.begin(), cluster.end(),
                             [&](const TrainingSessionWithTags &p) { return p.session.id == sessionId; }))
                continue;
            SimilarSessionsResult result;
            for (const auto &p : cluster)
                if (p.session.id != sessionId)
                    result.sessions.push_back(p);
            std::stable_sort(
                result.sessions.begin(), result.sessions.end(),
                [](const auto &a, const auto &b) { return a.session.startTime > b.session.startTime; });
            return result;
        }
        return {};
    });
}

} // namespace zavoriz
