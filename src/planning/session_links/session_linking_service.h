#pragma once

#include "utils/uuid_generator.h"
#include "planning/session_links/abstract_session_link_repository.h"
#include "planning/sessions/planned_training_session.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

class AbstractPlannedTrainingSessionRepository;
class ZavorizDatabase;

// Links planned sessions to the training sessions recorded for them, one link per side, and
// copies the template's tags onto the training session when a link is made. Owned by the
// registry; called from the UI thread (it reads the planned-session store there). Its futures
// never fail: failures are logged and answer false, none or an empty list.
class SessionLinkingService final {
public:
    SessionLinkingService(AbstractSessionLinkRepository &links, AbstractPlannedTrainingSessionRepository &plannedSessions,
                          ZavorizDatabase &database, UuidGenerator uuids = {});

    // The link status of each planned session, by id, in one query per 500 sessions.
    QFuture<QHash<QString, SessionLinkStatus>> getSessionLinkingStatus(const QList<PlannedTrainingSession> &sessions);
    // The training sessions that started on the planned session's local calendar day and are not
    // linked to any planned session, by start time.
    QFuture<std::vector<TrainingSession>> getPossibleMatchesForPlannedSession(const PlannedTrainingSession &session);
    // The planned session's first link with its training session's summary; none without a link
    // or when that training session is gone.
    QFuture<std::optional<ExistingLinkDetails>> getExistingLinkDetails(const QString &plannedSessionId);
    // A manual link, refused (false) when either side is already linked. The checks and the insert
    // are one transaction on the database writer, so overlapping requests leave one link per
    // side. Notes default to "Manually linked by user". Once stored, the template's tags are
    // copied onto the training session before the answer comes; that copy never changes it.
    QFuture<bool> createManualLink(const QString &plannedSessionId, const QString &trainingSessionId,
                                   std::optional<QString> notes = std::nullopt);
    // Deletes the link row only; tags copied when it was made stay.
    QFuture<bool> removeLink(const QString &linkId);

    // The local day a candidate must start in: from the scheduled day's local midnight up to,
    // not including, the next one.
    static std::pair<QDateTime, QDateTime> candidateDay(const QDateTime &scheduledDate);

private:
    // Never fails: a failure is logged and tags written before it stay.
    static QFuture<void> copyTemplateTags(ZavorizDatabase &database, QFuture<QList<PlannedTrainingSession>> planned,
                                          const QString &plannedSessionId, const QString &trainingSessionId);

    AbstractSessionLinkRepository &m_links;
    AbstractPlannedTrainingSessionRepository &m_plannedSessions;
    ZavorizDatabase &m_database;
    UuidGenerator m_uuids;
};

}  // namespace zavoriz
