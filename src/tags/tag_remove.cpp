/*
 * Removes one tag by id with a parameterised DELETE; an id that matches no row deletes nothing and
 * is not an error.
 */
#include "tags/tag_remove.h"

#include "core/service_registry.h"
#include "data/database.h"

namespace zavoriz {

QFuture<void> removeTag(ZavorizDatabase &database, const QString &tagId)
{
    return database.transaction<void>(
        [tagId](Connection &c) { c.execute(QStringLiteral("DELETE FROM tags WHERE id = ?"), {tagId}); });
}

QFuture<void> removeTag(const QString &tagId)
{
    return removeTag(ServiceRegistry::instance().get<ZavorizDatabase>(), tagId);
}

} // namespace zavoriz
