/*
 * Finds, creates and removes links between planned and recorded training sessions. Status and
 * candidate queries go straight to the database, while existing links are looked up and deleted
 * through the link repository. Creating a link takes two steps: a transaction that refuses a
 * session already linked on either side, then a copy of the template's tags to the training
 * session. Work runs in chained futures whose callbacks capture a pointer to the database instead
 * of the service, so the database has to outlive them. Failures are logged and, where a result is
 * expected, replaced with an empty or false one.
 */
#include "planning/session_links/session_linking_service.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/session_link_entity.h"
#include "data/tables/tag.h"
#include "data/tables/training_session_entity.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "tags/template_tag_entity.h"
#include "training/data/entity/training_session_entity.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <memory>

namespace zavoriz {
namespace {

Logger sessionLinkingLogger()
{
    return getLogger(QStringLiteral("SessionLinkingService"));
}

// At most this many ids are bound in one statement: 1200 sessions take three queries, of 500, 500
// and 200.
constexpr qsizetype kStatusChunk = 500;

QString errorText()
{
    // Gives a useful text only while an exception is being handled, so call it from failure
    // handlers alone.
    return describeException(std::current_exception());
}

std::optional<TrainingSessionEntity> trainingRow(Connection &c, const QString &id)
{
    std::vector<TrainingSessionEntity> rows =
        selectRows(c, trainingSessionsTable(), QStringLiteral("WHERE id = ? LIMIT 1"), {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QDateTime localMidnight(const QDateTime &t)
{
    // The time is moved to the local zone before its date is taken. At two hours ahead of UTC,
    // 23:30 UTC on 5 March is 01:30 on 6 March, so the result is the start of 6 March.
    return t.toLocalTime().date().startOfDay();
}

}  // namespace

SessionLinkingService::SessionLinkingService(AbstractSessionLinkRepository &links,
                                             AbstractPlannedTrainingSessionRepository &plannedSessions,
                                             ZavorizDatabase &database, UuidGenerator uuids)
    : m_links(links), m_plannedSessions(plannedSessions), m_database(database), m_uuids(uuids)
{
}

std::pair<QDateTime, QDateTime> SessionLinkingService::candidateDay(const QDateTime &scheduledDate)
{
    const QDate day = scheduledDate.toLocalTime().date();
    // The range is half-open: the first moment of the day belongs to it, that of the next day
    // doesn't. Stepping by a calendar day instead of 24 hours keeps the end right on days when the
    // clocks change, which last 23 or 25 hours.
    return {day.startOfDay(), day.addDays(1).startOfDay()};
}

QFuture<QHash<QString, SessionLinkStatus>>
SessionLinkingService::getSessionLinkingStatus(const QList<PlannedTrainingSession> &sessions)
{
    // Only the ids go into the job, as its own copy, so the caller's list needn't live until the
    // read runs.
    QStringList ids;
    ids.reserve(sessions.size());
    for (const PlannedTrainingSession &s : sessions)
        ids << s.id;
    QFuture<QHash<QString, SessionLinkStatus>> statuses =
        m_database.read<QHash<QString, SessionLinkStatus>>([ids](Connection &c) {
            QHash<QString, SessionLinkStatus> result;
            // Each requested id gets an entry first, so a session without a link is answered as
            // not linked instead of being missing from the result.
            for (const QString &id : ids)
                result.insert(id, SessionLinkStatus{});
            // With no ids the loop doesn't run, so a query with an empty IN list is never built.
            // The last chunk may be shorter, as mid() stops at the end of the list.
            for (qsizetype from = 0; from < ids.size(); from += kStatusChunk) {
                const QStringList chunk = ids.mid(from, kStatusChunk);
                // One placeholder for each id: three ids give "?,?,?". The marks and the
                // parameters must stay equal in number.
                QStringList marks(chunk.size(), QStringLiteral("?"));
                ValueList parameters;
                parameters.reserve(chunk.size());
                for (const QString &id : chunk)
                    parameters.push_back(Value(id));
                // rowid order: the first link stored for a planned session is the one reported.
                const SqlRows rows = c.query(QStringLiteral("SELECT planned_session_id, training_session_id FROM "
                                                            "session_links WHERE planned_session_id IN (%1) ORDER BY rowid")
                                                 .arg(marks.join(QLatin1Char(','))),
                                             parameters);
                for (const ValueMap &row : rows) {
                    SessionLinkStatus &status = result[row.value(QStringLiteral("planned_session_id")).toQString()];
                    // Rows come in the order they were stored, so later links of the same planned
                    // session are passed over. With P1 linked to T1 and then to T2, the status
                    // names T1.
                    if (status.isLinked)
                        continue;
                    status.isLinked = true;
                    status.linkedTrainingSessionId = row.value(QStringLiteral("training_session_id")).toQString();
                }
            }
            return result;
        });
    // A failed read gives a hash with no entries at all, unlike a successful one, where an
    // unlinked session still has its entry.
    return recoverFailure(statuses, [] {
        sessionLinkingLogger().error(QStringLiteral("Failed to get session linking status: ") + errorText());
        return QHash<QString, SessionLinkStatus>{};
    });
}

QFuture<std::vector<TrainingSession>>
SessionLinkingService::getPossibleMatchesForPlannedSession(const PlannedTrainingSession &session)
{
    // Candidates are the recorded sessions that start on the local calendar day of the schedule;
    // the scheduled time of day plays no part.
    const auto [from, to] = candidateDay(session.scheduledDate);
    QFuture<std::vector<TrainingSession>> candidates =
        m_database.read<std::vector<TrainingSession>>([from = from, to = to](Connection &c) {
            std::vector<TrainingSession> found;
            // A training session linked to any planned session is left out, not just one linked to
            // this one. NOT IN depends on the subquery holding no null: a single null
            // training_session_id would make the condition true for no row. Rows without a start
            // time fail the comparisons and drop out too.
            const auto rows = selectRows(c, trainingSessionsTable(),
                                         QStringLiteral("WHERE start_time >= ? AND start_time < ? AND id NOT IN "
                                                        "(SELECT training_session_id FROM session_links) "
                                                        "ORDER BY start_time"),
                                         {from, to});
            for (const TrainingSessionEntity &row : rows) {
                // A row that can't be turned into a session is skipped, so the list can be shorter
                // than the rows read.
                if (std::optional<TrainingSession> s = fromEntitySession(row))
                    found.push_back(std::move(*s));
            }
            return found;
        });
    return recoverFailure(candidates, [id = session.id] {
        sessionLinkingLogger().error(QStringLiteral("Failed to get possible matches for planned session %1: %2")
                                         .arg(id, errorText()));
        return std::vector<TrainingSession>{};
    });
}

QFuture<std::optional<ExistingLinkDetails>>
SessionLinkingService::getExistingLinkDetails(const QString &plannedSessionId)
{
    ZavorizDatabase *database = &m_database;
    // The second read starts inside the first one's callback, which gives a future within a
    // future; unwrapped flattens it. The recovery sits outside both, so a failure in either step
    // ends in the same log line and an empty answer.
    return recoverFailure(
        unwrapped(andThen(
            m_links.getLinksForPlannedSession(plannedSessionId),
            [database](std::vector<SessionLink> links) -> QFuture<std::optional<ExistingLinkDetails>> {
                // No link is an ordinary answer and isn't logged. A repository that turns its own
                // read errors into an empty list ends here as well.
                if (links.empty())
                    return readyFuture(std::optional<ExistingLinkDetails>{});
                // Only the first link in the repository's order is described, even when there are
                // several.
                const SessionLink link = links.front();
                return database->read<std::optional<ExistingLinkDetails>>(
                    [link](Connection &c) -> std::optional<ExistingLinkDetails> {
                        const std::optional<TrainingSessionEntity> row =
                            trainingRow(c, link.trainingSessionId);
                        std::optional<TrainingSession> session = row ? fromEntitySession(*row) : std::nullopt;
                        // A link can name a training session whose row is gone or can't be
                        // converted. Both cases give no details and a warning, and the link itself
                        // is left in place.
                        if (!session) {
                            sessionLinkingLogger().warning(
                                QStringLiteral("Training session %1 not found for link %2")
                                    .arg(link.trainingSessionId, link.id));
                            return std::nullopt;
                        }
                        return ExistingLinkDetails{link, std::move(*session)};
                    });
            })),
        [plannedSessionId] {
            sessionLinkingLogger().error(
                QStringLiteral("Failed to get existing link details for planned session: %1: %2").arg(plannedSessionId, errorText()));
            return std::optional<ExistingLinkDetails>{};
        });
}

QFuture<bool> SessionLinkingService::createManualLink(const QString &plannedSessionId, const QString &trainingSessionId,
                                                      std::optional<QString> notes)
{
    // The default text is used only when no notes are passed; an empty string counts as notes and
    // is stored as it is.
    SessionLink link{m_uuids.v4(), plannedSessionId, trainingSessionId, SessionLinkType::Manual,
                     QDateTime::currentDateTime(), notes.value_or(QStringLiteral("Manually linked by user"))};
    // The checks and the insert share one transaction, so no other link can slip in between them.
    // That is why the row is inserted directly here instead of through the repository, whose
    // create call makes no such check.
    QFuture<bool> stored = m_database.transaction<bool>([link](Connection &c) {
        const bool plannedLinked =
            c.queryValue(QStringLiteral("SELECT count(id) FROM session_links WHERE planned_session_id = ?"),
                         {link.plannedSessionId})
                .toInt() > 0;
        const bool trainingLinked =
            c.queryValue(QStringLiteral("SELECT count(id) FROM session_links WHERE training_session_id = ?"),
                         {link.trainingSessionId})
                .toInt() > 0;
        // The planned side is tested first, so when both sessions are linked only this warning is
        // logged. Either refusal returns false with nothing written.
        if (plannedLinked) {
            sessionLinkingLogger().warning(QStringLiteral("Planned session %1 is already linked").arg(link.plannedSessionId));
            return false;
        }
        if (trainingLinked) {
            sessionLinkingLogger().warning(QStringLiteral("Training session %1 is already linked").arg(link.trainingSessionId));
            return false;
        }
        insertRow(c, sessionLinksTable(), link.toEntity());
        sessionLinkingLogger().debug(QStringLiteral("Created session link: ") + link.id);
        return true;
    });
    // The store is asked here, on the caller's thread; its answer is used only once the link is in.
    const QFuture<QList<PlannedTrainingSession>> planned = m_plannedSessions.getPlannedSessions();
    ZavorizDatabase *database = &m_database;
    return recoverFailure(
        unwrapped(andThen(
            stored,
            [database, planned, plannedSessionId, trainingSessionId](bool created) -> QFuture<bool> {
                // A refused link must not bring tags with it: the training session may belong to
                // another planned session.
                if (!created)
                    return readyFuture(false);
                // The link's transaction is over by now, and the tags are written in one of their
                // own. A failure while copying therefore doesn't take the link back.
                return andThen(
                    copyTemplateTags(*database, planned, plannedSessionId, trainingSessionId),
                    [plannedSessionId, trainingSessionId] {
                        sessionLinkingLogger().debug(
                            QStringLiteral("Manually linked planned session %1 to training session %2")
                                .arg(plannedSessionId, trainingSessionId));
                        return true;
                    });
            })),
        [plannedSessionId, trainingSessionId] {
            sessionLinkingLogger().error(QStringLiteral("Failed to link planned session %1 to training session %2: %3")
                                             .arg(plannedSessionId, trainingSessionId, errorText()));
            return false;
        });
}

QFuture<bool> SessionLinkingService::removeLink(const QString &linkId)
{
    // False from the repository passes through without a log line here, as it may simply mean that
    // no such link was there.
    return recoverFailure(andThen(m_links.deleteSessionLink(linkId),
                                  [linkId](bool removed) {
                                      if (removed)
                                          sessionLinkingLogger().debug(
                                              QStringLiteral("Removed session link: ") + linkId);
                                      return removed;
                                  }),
                          [linkId] {
                              sessionLinkingLogger().error(
                                  QStringLiteral("Failed to remove link: %1: %2").arg(linkId, errorText()));
                              return false;
                          });
}

QFuture<void> SessionLinkingService::copyTemplateTags(ZavorizDatabase &db, QFuture<QList<PlannedTrainingSession>> planned,
                                                      const QString &plannedSessionId, const QString &trainingSessionId)
{
    // The callbacks capture this pointer by value, as the reference parameter ends with the call
    // while the chain goes on.
    ZavorizDatabase *database = &db;
    // The message is put together now, while both ids are at hand; the error itself is added only
    // when the handler runs.
    const QString failure = QStringLiteral("Failed to copy tags from planned session %1 to training session %2: ")
                                .arg(plannedSessionId, trainingSessionId);
    return ifFailed(
        unwrapped(andThen(
            planned,
            [database, plannedSessionId,
             trainingSessionId](QList<PlannedTrainingSession> all) -> QFuture<void> {
                // The planned session is needed only for its template id, which leads to the tags.
                const auto planned =
                    std::find_if(all.cbegin(), all.cend(),
                                 [&](const PlannedTrainingSession &s) { return s.id == plannedSessionId; });
                // A missing planned session ends the copy with a warning but not as a failure, so
                // createManualLink still answers true.
                if (planned == all.cend()) {
                    sessionLinkingLogger().warning(
                        QStringLiteral("Planned session %1 not found").arg(plannedSessionId));
                    return QtFuture::makeReadyFuture();
                }
                return unwrapped(andThen(
                    getTemplateTagsWithAbstractTag(*database, planned->templateId),
                    [database, plannedSessionId,
                     trainingSessionId](std::vector<TemplateTagWithAbstractTag> tags) {
                        // The tags are read before this transaction begins. Inside it the training
                        // session is looked up and the tags written together, so an error part-way
                        // leaves none of them behind.
                        return database->transaction<void>([tags, plannedSessionId,
                                                            trainingSessionId](Connection &c) {
                            const std::optional<TrainingSessionEntity> row =
                                trainingRow(c, trainingSessionId);
                            // Returning here writes no tags and counts as success, so the link is
                            // still reported as made.
                            if (!row) {
                                sessionLinkingLogger().warning(
                                    QStringLiteral("Training session %1 not found").arg(trainingSessionId));
                                return;
                            }
                            // A session without a start time is tagged from the current moment,
                            // and one without an end gets an end equal to its start. Started at
                            // 10:00 with no end, its tags run from 10:00 to 10:00.
                            const QDateTime start = row->startTime.value_or(QDateTime::currentDateTime());
                            const QDateTime end = row->endTime.value_or(start);
                            for (const TemplateTagWithAbstractTag &t : tags) {
                                // The id is built from the two ids it joins: training session T7
                                // and abstract tag A3 give "T7_A3". Copying again yields the same
                                // id, so the upsert meets the existing row instead of adding a
                                // second one. The two midnights are taken separately: a session
                                // from 22:00 on 5 May to 01:00 on 6 May gets 5 May and 6 May.
                                const Tag tag{trainingSessionId + QLatin1Char('_') + t.abstractTag.id,
                                              t.abstractTag.id,
                                              start,
                                              end,
                                              localMidnight(start),
                                              localMidnight(end),
                                              trainingSessionId,
                                              QStringLiteral("Copied from planned session template"),
                                              QStringLiteral("zavoriz")};
                                upsert(c, tagsTable(), TagsCompanion::fromRow(tag));
                            }
                            // The count goes in by its own arg call first and takes %1, which
                            // leaves %2 and %3 for the ids. It counts the template's tags, so a
                            // template without tags logs 0.
                            sessionLinkingLogger().debug(
                                QStringLiteral(
                                    "Copied %1 tags from planned session %2 to training session %3")
                                    .arg(tags.size())
                                    .arg(plannedSessionId, trainingSessionId));
                        });
                    }));
            })),
        [failure] { sessionLinkingLogger().error(failure + errorText()); });
}

}  // namespace zavoriz
