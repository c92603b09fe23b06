/*
 * Hands the statements on the tags table to the database as jobs and returns a future for each.
 * Single writes use write, a batch uses transaction, and reads go through selectTypedTags.
 */
#include "tags/tag_entity.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "tags/tag_rows.h"

namespace zavoriz {

QFuture<void> insertTag(ZavorizDatabase &database, const Tag &tag)
{
    // The lambda holds its own copy of the tag, as it may run after the caller's reference has
    // gone.
    return database.write<void>([tag](Connection &c) { upsert(c, tagsTable(), TagsCompanion::fromRow(tag)); });
}

QFuture<void> insertTags(ZavorizDatabase &database, std::vector<Tag> tags)
{
    return database.transaction<void>([tags = std::move(tags)](Connection &c) {
        for (const Tag &tag : tags)
            upsert(c, tagsTable(), TagsCompanion::fromRow(tag));
    });
}

QFuture<void> deleteTag(ZavorizDatabase &database, const QString &tagId)
{
    return database.write<void>(
        [tagId](Connection &c) { c.execute(QStringLiteral("DELETE FROM tags WHERE id = ?"), {tagId}); });
}

QFuture<std::vector<TypedTag>> getTagsForRange(ZavorizDatabase &database, const QDateTime &end,
                                               const QDateTime &start)
{
    return database.read<std::vector<TypedTag>>([start, end](Connection &c) {
        // Bound in ascending order although the parameters come the other way round; swapped
        // arguments would match no row, unless equal.
        return selectTypedTags(c, QStringLiteral("tags.start_day BETWEEN ? AND ?"), {start, end});
    });
}

QFuture<std::vector<TypedTag>> getAllTypedTags(ZavorizDatabase &database)
{
    return database.read<std::vector<TypedTag>>([](Connection &c) { return selectTypedTags(c); });
}

} // namespace zavoriz
