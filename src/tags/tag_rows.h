#pragma once

#include "core/value.h"
#include "tags/tag_model.h"

#include <QString>

#include <vector>

namespace zavoriz {

class Connection;

// The tag join on a connection (database threads only): tags rows inner-joined with
// abstract_tags on abstract_tags.id = tags.abstract_tag_id, restricted by `where` (SQL with ?
// parameters over the columns "tags.<column>" and "abstract_tags.<column>"; empty: every row).
// A tag whose kind is missing is never returned. Rows in the database's order.
std::vector<TypedTag> selectTypedTags(Connection &connection, const QString &where = {},
                                      const ValueList &parameters = {});

// "?, ?, ?" for n parameters.
QString sqlPlaceholders(qsizetype count);

} // namespace zavoriz
