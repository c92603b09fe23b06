#pragma once

#include "core/value.h"
#include "tags/tag_model.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zavoriz {

// A session with its tags, the unit that the session clustering, the similar-session search
// and the multi-session maps pass around. Tags in the order the caller gave. A plain value.
struct TrainingSessionWithTags {
    TrainingSession trainingSession;
    std::vector<TagModel> tags;

    // {"trainingSession": the session's toMap, "tags": each tag's toMap in order}.
    Value toMap() const;
    QByteArray toJson() const;

    // Equal sessions (session equality) with equal tag lists, element by element in order.
    bool operator==(const TrainingSessionWithTags &other) const;
    // The session's hash; the tags take no part.
    size_t hash() const { return trainingSession.hash(); }
    QString toString() const;
};

inline size_t qHash(const TrainingSessionWithTags &pair, size_t seed = 0)
{
    return pair.hash() ^ seed;
}

} // namespace zavoriz
