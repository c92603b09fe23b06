#pragma once

#include "data/tables/abstract_tag.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Writes and reads of the abstract_tags table (kinds of tag). None of them catches: a database
// error fails the future.

// Inserts the row with all five columns; an existing id has them overwritten.
QFuture<void> insertAbstractTag(ZavorizDatabase &database, const AbstractTag &row);
// Sets type code, custom name, integration and colour of the row with that id from `row`; the id
// column is not written, so row.id is ignored. No such row changes nothing.
QFuture<void> updateAbstractTag(ZavorizDatabase &database, const QString &id, const AbstractTag &row);
// In one transaction: the kind's template tags, then every tag of the kind, then the kind itself.
// The overload without a database uses the one of the service registry.
QFuture<void> deleteAbstractTag(ZavorizDatabase &database, const QString &id);
QFuture<void> deleteAbstractTag(const QString &id);
// Every abstract_tags row, in stored order (the models: getAbstractTags of abstract_tag_model.h).
QFuture<std::vector<AbstractTag>> getAbstractTagRows(ZavorizDatabase &database);

} // namespace zavoriz
