/*
 * Writes, deletes and lists the kinds of tag. The callbacks hold copies of their arguments because
 * they may run after the call has returned.
 */
#include "tags/abstract_tag.h"

#include "core/service_registry.h"
#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

QFuture<void> insertAbstractTag(ZavorizDatabase &database, const AbstractTag &row)
{
    return database.write<void>(
        [row](Connection &c) { upsert(c, abstractTagsTable(), AbstractTagsCompanion::fromRow(row)); });
}

QFuture<void> updateAbstractTag(ZavorizDatabase &database, const QString &id, const AbstractTag &row)
{
    return database.write<void>([id, row](Connection &c) {
        AbstractTagsCompanion companion = AbstractTagsCompanion::fromRow(row);
        // Takes the id out of the written columns: a row with a different id would otherwise
        // rename the kind, and tags that refer to it by abstract_tag_id would lose it.
        companion.clear(&AbstractTag::id);
        updateWhere(c, abstractTagsTable(), companion, QStringLiteral("id = ?"), {id});
    });
}

QFuture<void> deleteAbstractTag(ZavorizDatabase &database, const QString &id)
{
    return database.transaction<void>([id](Connection &c) {
        // The rows that refer to the kind go before the kind itself, so no step leaves them
        // pointing at a missing row.
        c.execute(QStringLiteral("DELETE FROM template_tags WHERE abstract_tag_id = ?"), {id});
        c.execute(QStringLiteral("DELETE FROM tags WHERE abstract_tag_id = ?"), {id});
        c.execute(QStringLiteral("DELETE FROM abstract_tags WHERE id = ?"), {id});
    });
}

QFuture<void> deleteAbstractTag(const QString &id)
{
    return deleteAbstractTag(ServiceRegistry::instance().get<ZavorizDatabase>(), id);
}

QFuture<std::vector<AbstractTag>> getAbstractTagRows(ZavorizDatabase &database)
{
    // Without an ORDER BY, SQL promises no order at all.
    return selectRows(database, abstractTagsTable(), QStringLiteral("ORDER BY rowid"));
}

} // namespace zavoriz
