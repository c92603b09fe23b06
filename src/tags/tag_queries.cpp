/*
 * Runs the tag reads as tasks on the database and hands the results back as futures. Reads that
 * yield models join tags with their kinds through selectTypedTags() and convert each pair with
 * TagModel::fromEntity(); the lookup of session ids reads the tags table alone. Long id lists are
 * cut into slices, one statement per slice, and gathered inside a single read. Overloads without a
 * database fetch it from the service registry and forward, and the stream functions create a
 * SessionTagsWatch instead of a future.
 */
#include "tags/tag_queries.h"

#include "core/domain_fetches.h"

#include "core/service_registry.h"
#include "data/database.h"
#include "tags/tag_rows.h"
#include "tags/tag_watch.h"

namespace zavoriz {
namespace {

// Ids are bound in slices, well below SQLite's limit of parameters per statement.
constexpr qsizetype kIdsPerStatement = 500;

std::vector<TagModel> toTagModels(const std::vector<TypedTag> &typed)
{
    std::vector<TagModel> models;
    models.reserve(typed.size());
    for (const TypedTag &t : typed)
        models.push_back(TagModel::fromEntity(t));
    return models;
}

ZavorizDatabase &registeredDatabase()
{
    return ServiceRegistry::instance().get<ZavorizDatabase>();
}

} // namespace

QFuture<std::vector<TagModel>> getTagsForDateRange(ZavorizDatabase &database, const QDateTime &start,
                                                   const QDateTime &end)
{
    // The bounds are captured by value because the task may run after this call has returned.
    // BETWEEN matches nothing when start lies after end.
    return database.read<std::vector<TagModel>>([start, end](Connection &c) {
        return toTagModels(selectTypedTags(c, QStringLiteral("tags.start_day BETWEEN ? AND ?"), {start, end}));
    });
}

QFuture<std::vector<TagModel>> getTagsForDateRange(const QDateTime &start, const QDateTime &end)
{
    return getTagsForDateRange(registeredDatabase(), start, end);
}

QFuture<ValueList> getTagRowsForDateRange(ZavorizDatabase &database, const QDateTime &start,
                                          const QDateTime &end)
{
    // Goes through the models, so the rows describe the same tags as getTagsForDateRange() gives
    // for these bounds.
    return domainRowsOf(getTagsForDateRange(database, start, end));
}

QFuture<std::vector<TagModel>> getTagsForSessions(ZavorizDatabase &database, const QStringList &sessionIds)
{
    if (sessionIds.isEmpty()) {
        // The promise must be started before it takes a result and finished before it is
        // destroyed: Qt cancels the future of a promise that dies unfinished.
        QPromise<std::vector<TagModel>> none;
        none.start();
        none.addResult(std::vector<TagModel>{});
        none.finish();
        return none.future();
    }
    return database.read<std::vector<TagModel>>([sessionIds](Connection &c) {
        std::vector<TagModel> models;
        // mid() stops at the end of the list, so 1200 ids are read in slices from 0, 500 and 1000,
        // holding 500, 500 and 200 ids.
        for (qsizetype from = 0; from < sessionIds.size(); from += kIdsPerStatement) {
            const QStringList slice = sessionIds.mid(from, kIdsPerStatement);
            ValueList parameters(slice.begin(), slice.end());
            for (const TypedTag &t : selectTypedTags(
                     c, QStringLiteral("tags.session_id IN (%1)").arg(sqlPlaceholders(slice.size())), parameters))
                models.push_back(TagModel::fromEntity(t));
        }
        return models;
    });
}

QFuture<std::vector<TagModel>> getTagsForSessions(const QStringList &sessionIds)
{
    return getTagsForSessions(registeredDatabase(), sessionIds);
}

QFuture<std::map<QString, QStringList>> getTrainingSessionIdsByTags(ZavorizDatabase &database,
                                                                    const QStringList &tagIds)
{
    return database.read<std::map<QString, QStringList>>([tagIds](Connection &c) {
        std::map<QString, QStringList> sessionsByTag;
        // With no ids the loop runs no statement and the map comes back empty, so no early return
        // is needed here.
        for (qsizetype from = 0; from < tagIds.size(); from += kIdsPerStatement) {
            const QStringList slice = tagIds.mid(from, kIdsPerStatement);
            ValueList parameters(slice.begin(), slice.end());
            const SqlRows rows = c.query(
                QStringLiteral("SELECT id, session_id FROM tags WHERE id IN (%1) AND session_id IS NOT NULL")
                    .arg(sqlPlaceholders(slice.size())),
                parameters);
            // operator[] creates the empty list at a tag's first row, and further rows with the
            // same id append to it.
            for (const ValueMap &row : rows)
                sessionsByTag[row.value(QStringLiteral("id")).toQString()].append(
                    row.value(QStringLiteral("session_id")).toQString());
        }
        return sessionsByTag;
    });
}

QFuture<std::map<QString, QStringList>> getTrainingSessionIdsByTags(const QStringList &tagIds)
{
    return getTrainingSessionIdsByTags(registeredDatabase(), tagIds);
}

SessionTagsWatch *getTagsForSessionStream(ZavorizDatabase &database, const QString &sessionId, QObject *parent)
{
    return new SessionTagsWatch(database, sessionId, parent);
}

SessionTagsWatch *getTagsForSessionStream(const QString &sessionId, QObject *parent)
{
    return getTagsForSessionStream(registeredDatabase(), sessionId, parent);
}

} // namespace zavoriz
