#pragma once

#include "data/tables/tag.h"
#include "tags/tag_model.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Writes and reads of the tags table. None of them catches: a database error fails the future.

// Inserts the row with all nine columns; an existing id has all nine overwritten.
QFuture<void> insertTag(ZavorizDatabase &database, const Tag &tag);
// The rows of one assignment, each as insertTag does, in one transaction: either all are stored
// or, on an error, none (so a retry never duplicates tags).
QFuture<void> insertTags(ZavorizDatabase &database, std::vector<Tag> tags);
QFuture<void> deleteTag(ZavorizDatabase &database, const QString &tagId);

// The tag join restricted to tags whose start_day lies from start to end, both included,
// compared in whole seconds. The later bound comes first.
QFuture<std::vector<TypedTag>> getTagsForRange(ZavorizDatabase &database, const QDateTime &end,
                                               const QDateTime &start);
// The whole tag join.
QFuture<std::vector<TypedTag>> getAllTypedTags(ZavorizDatabase &database);

} // namespace zavoriz
