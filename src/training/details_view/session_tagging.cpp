/*
 * Builds the rows that tag a session from its page and hands them to the database. A typed name
 * needs two inserts, the kind first and then the tag that refers to it by id; an existing kind
 * needs only the tag.
 */
#include "training/details_view/session_tagging.h"

#include "utils/uuid_generator.h"
#include "data/tables/tag.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "utils/then_in.h"

namespace zavoriz {

QString tagTypeCodeOf(const QString &name)
{
    QString code = name.toLower();
    code.replace(QLatin1Char(' '), QLatin1Char('_'));
    return code;
}

QFuture<AbstractTag> addNamedTagToSession(ZavorizDatabase &database, const TrainingSession &session,
                                          const QString &name, qint64 nowMs)
{
    const QString code = tagTypeCodeOf(name);
    // "Long Run" at 1700000000000 gets the id "session_1700000000000_long_run". The typed text is
    // filled in last, so a "%1" inside it is not taken for a placeholder.
    const AbstractTag kind{QStringLiteral("session_%1_%2").arg(nowMs).arg(code), code, name,
                           QStringLiteral("zavoriz"), QStringLiteral("0xFF3B82F6")};
    const Tag tag{UuidGenerator().v4(), kind.id, session.startTime, session.endTime, session.startTime,
                  session.startTime, session.id, std::nullopt, QStringLiteral("zavoriz")};
    // The second insert runs from a continuation, so `database` must outlive the returned future.
    ZavorizDatabase *db = &database;
    return andThen(
        unwrapped(andThen(insertAbstractTag(database, kind), [db, tag] { return insertTag(*db, tag); })),
        [kind] { return kind; });
}

QFuture<void> assignKindToSession(ZavorizDatabase &database, const TrainingSession &session, const AbstractTag &kind)
{
    const Tag tag{UuidGenerator().v4(), kind.id, session.startTime, session.startTime, session.startTime,
                  session.startTime, session.id, std::nullopt, QStringLiteral("zavoriz")};
    return insertTag(database, tag);
}

} // namespace zavoriz
