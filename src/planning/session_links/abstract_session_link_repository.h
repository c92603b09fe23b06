#pragma once

#include "planning/session_links/session_link.h"

#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// Where the links between planned and training sessions are kept. Every operation catches and
// logs its own failure and answers false, none or an empty list; its futures never fail.
// Callable from any thread.
class AbstractSessionLinkRepository {
public:
    virtual ~AbstractSessionLinkRepository() = default;

    // A link without id is stored under a new UUID with the current time as creation date.
    // An id that is already stored fails the insert (false).
    virtual QFuture<bool> createSessionLink(const SessionLink &link) = 0;
    // True when a row was deleted.
    virtual QFuture<bool> deleteSessionLink(const QString &linkId) = 0;
    virtual QFuture<std::vector<SessionLink>> getLinksForPlannedSession(const QString &plannedSessionId) = 0;
    virtual QFuture<std::vector<SessionLink>> getLinksForTrainingSession(const QString &trainingSessionId) = 0;
    virtual QFuture<std::optional<QString>> getLinkedTrainingSession(const QString &plannedSessionId) = 0;
    virtual QFuture<std::optional<QString>> getLinkedPlannedSession(const QString &trainingSessionId) = 0;
    virtual QFuture<bool> isPlannedSessionLinked(const QString &plannedSessionId) = 0;
    virtual QFuture<bool> isTrainingSessionLinked(const QString &trainingSessionId) = 0;
};

}  // namespace zavoriz
