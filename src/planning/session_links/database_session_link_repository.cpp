/*
 * Reads and writes rows of session_links through jobs handed to the database, and answers each
 * call with a future. Helpers that take a column name let one query serve both directions, from
 * planned to training session and back. Each public call ends in loggedOr, so a database error is
 * logged and reaches the caller as an ordinary value: false, an empty list or no id. A caller
 * therefore can't tell a failed read from one that found nothing except by the log.
 */
#include "planning/session_links/database_session_link_repository.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/session_link_entity.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"

#include <exception>

namespace zavoriz {
namespace {

Logger sessionLinkRepositoryLogger()
{
    return getLogger(QStringLiteral("SessionLinkRepository"));
}

// The future with its failure turned into `fallback`, logged as `what` with the error.
template <typename T>
QFuture<T> loggedOr(QFuture<T> future, T fallback, QString what)
{
    // The handler asks for std::current_exception(), so it relies on being run while the failure
    // is still being handled. The fallback is copied out rather than moved, as the lambda isn't
    // mutable.
    return recoverFailure(future, [fallback = std::move(fallback), what = std::move(what)]() {
        sessionLinkRepositoryLogger().error(what + QStringLiteral(": ") + describeException(std::current_exception()));
        return fallback;
    });
}

std::vector<SessionLink> linksWhere(Connection &c, const char *column, const QString &id)
{
    std::vector<SessionLink> links;
    // A placeholder can stand for a value but not for a column, so the column name is pasted into
    // the text while the id is bound. Pass only literals as the column, as the callers here do.
    const QString clause = QStringLiteral("WHERE %1 = ?").arg(QLatin1String(column));
    for (const SessionLinkEntity &row : selectRows(c, sessionLinksTable(), clause, {id}))
        links.push_back(SessionLink::fromEntity(row));
    return links;
}

std::optional<QString> firstLinked(Connection &c, const char *byColumn, const char *answerColumn, const QString &id)
{
    // The argument order is the reverse of the function's: the answer column fills %1 and the
    // searched one %2. Going from planned to training session gives "SELECT training_session_id
    // FROM session_links WHERE planned_session_id = ? LIMIT 1". No order is asked for, so with
    // several links don't rely on which one answers.
    const Value v = c.queryValue(QStringLiteral("SELECT %1 FROM session_links WHERE %2 = ? LIMIT 1")
                                     .arg(QLatin1String(answerColumn), QLatin1String(byColumn)),
                                 {id});
    if (v.isNull())
        return std::nullopt;
    return v.toQString();
}

bool anyLinked(Connection &c, const char *column, const QString &id)
{
    // A count yields a row even when nothing matches, so no link reads as 0 and gives false.
    return c.queryValue(QStringLiteral("SELECT count(id) FROM session_links WHERE %1 = ?").arg(QLatin1String(column)),
                        {id})
               .toInt() > 0;
}

}  // namespace

DatabaseSessionLinkRepository::DatabaseSessionLinkRepository(ZavorizDatabase &database, UuidGenerator uuids)
    : m_database(database), m_uuids(uuids)
{
}

SessionLink DatabaseSessionLinkRepository::prepareNew(const SessionLink &link) const
{
    // A link that already has an id is stored exactly as given, its date included; the current
    // time is filled in only together with a new id.
    if (!link.id.isEmpty())
        return link;
    return link.copyWith({.id = m_uuids.v4(), .createdDate = QDateTime::currentDateTime()});
}

QFuture<bool> DatabaseSessionLinkRepository::createSessionLink(const SessionLink &link)
{
    // The id is settled before the job is queued, so the row, the debug line and the failure
    // message all name the same link. The job holds its own copy and doesn't depend on the
    // caller's reference.
    const SessionLink stored = prepareNew(link);
    QFuture<bool> inserted = m_database.write<bool>([stored](Connection &c) {
        insertRow(c, sessionLinksTable(), stored.toEntity());
        sessionLinkRepositoryLogger().debug(QStringLiteral("Created session link: ") + stored.id);
        return true;
    });
    return loggedOr(inserted, false, QStringLiteral("Failed to create session link: ") + stored.id);
}

QFuture<bool> DatabaseSessionLinkRepository::deleteSessionLink(const QString &linkId)
{
    QFuture<bool> deleted = m_database.write<bool>([linkId](Connection &c) {
        // Deleting an unknown id isn't an error: 0 rows are affected and the answer is false, the
        // same as for a failed delete.
        const qint64 count = c.execute(QStringLiteral("DELETE FROM session_links WHERE id = ?"), {linkId});
        sessionLinkRepositoryLogger().debug(QStringLiteral("Deleted session link: ") + linkId);
        return count > 0;
    });
    return loggedOr(deleted, false, QStringLiteral("Failed to delete session link: ") + linkId);
}

QFuture<std::vector<SessionLink>> DatabaseSessionLinkRepository::getLinksForPlannedSession(const QString &plannedSessionId)
{
    return loggedOr(m_database.read<std::vector<SessionLink>>(
                        [plannedSessionId](Connection &c) { return linksWhere(c, "planned_session_id", plannedSessionId); }),
                    std::vector<SessionLink>{},
                    QStringLiteral("Failed to get links for planned session: ") + plannedSessionId);
}

QFuture<std::vector<SessionLink>> DatabaseSessionLinkRepository::getLinksForTrainingSession(const QString &trainingSessionId)
{
    return loggedOr(m_database.read<std::vector<SessionLink>>(
                        [trainingSessionId](Connection &c) { return linksWhere(c, "training_session_id", trainingSessionId); }),
                    std::vector<SessionLink>{},
                    QStringLiteral("Failed to get links for training session: ") + trainingSessionId);
}

QFuture<std::optional<QString>> DatabaseSessionLinkRepository::getLinkedTrainingSession(const QString &plannedSessionId)
{
    // The two columns are swapped in getLinkedPlannedSession; keep the searched one first and the
    // wanted one second.
    return loggedOr(m_database.read<std::optional<QString>>([plannedSessionId](Connection &c) {
                        return firstLinked(c, "planned_session_id", "training_session_id", plannedSessionId);
                    }),
                    std::optional<QString>{},
                    QStringLiteral("Failed to get linked training session for: ") + plannedSessionId);
}

QFuture<std::optional<QString>> DatabaseSessionLinkRepository::getLinkedPlannedSession(const QString &trainingSessionId)
{
    return loggedOr(m_database.read<std::optional<QString>>([trainingSessionId](Connection &c) {
                        return firstLinked(c, "training_session_id", "planned_session_id", trainingSessionId);
                    }),
                    std::optional<QString>{},
                    QStringLiteral("Failed to get linked planned session for: ") + trainingSessionId);
}

QFuture<bool> DatabaseSessionLinkRepository::isPlannedSessionLinked(const QString &plannedSessionId)
{
    // False means either no link or a failed check, so it is no proof that the session is free.
    return loggedOr(m_database.read<bool>(
                        [plannedSessionId](Connection &c) { return anyLinked(c, "planned_session_id", plannedSessionId); }),
                    false, QStringLiteral("Failed to check if planned session is linked: ") + plannedSessionId);
}

QFuture<bool> DatabaseSessionLinkRepository::isTrainingSessionLinked(const QString &trainingSessionId)
{
    return loggedOr(m_database.read<bool>(
                        [trainingSessionId](Connection &c) { return anyLinked(c, "training_session_id", trainingSessionId); }),
                    false, QStringLiteral("Failed to check if training session is linked: ") + trainingSessionId);
}

}  // namespace zavoriz
