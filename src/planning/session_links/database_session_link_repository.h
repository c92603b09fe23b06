#pragma once

#include "utils/uuid_generator.h"
#include "planning/session_links/abstract_session_link_repository.h"

namespace zavoriz {

class ZavorizDatabase;

// The session links in the table session_links of the application's database. Stateless apart
// from its two collaborators, which must outlive it; any thread.
class DatabaseSessionLinkRepository final : public AbstractSessionLinkRepository {
public:
    explicit DatabaseSessionLinkRepository(ZavorizDatabase &database, UuidGenerator uuids = {});

    QFuture<bool> createSessionLink(const SessionLink &link) override;
    QFuture<bool> deleteSessionLink(const QString &linkId) override;
    QFuture<std::vector<SessionLink>> getLinksForPlannedSession(const QString &plannedSessionId) override;
    QFuture<std::vector<SessionLink>> getLinksForTrainingSession(const QString &trainingSessionId) override;
    QFuture<std::optional<QString>> getLinkedTrainingSession(const QString &plannedSessionId) override;
    QFuture<std::optional<QString>> getLinkedPlannedSession(const QString &trainingSessionId) override;
    QFuture<bool> isPlannedSessionLinked(const QString &plannedSessionId) override;
    QFuture<bool> isTrainingSessionLinked(const QString &trainingSessionId) override;

    // The link as it is stored: a new UUID and the current time when it has no id yet.
    SessionLink prepareNew(const SessionLink &link) const;

private:
    ZavorizDatabase &m_database;
    UuidGenerator m_uuids;
};

}  // namespace zavoriz
