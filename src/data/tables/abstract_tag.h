#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One kind of tag: type code, optional custom name, integration and colour.
// Row of the table "abstract_tags"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct AbstractTag {
    QString id;
    QString tagTypeCode;
    std::optional<QString> customName;
    QString integration;
    QString color;

    bool operator==(const AbstractTag &other) const;
};

template <> const Table<AbstractTag> &tableOf<AbstractTag>();

inline const Table<AbstractTag> &abstractTagsTable()
{
    return tableOf<AbstractTag>();
}
using AbstractTagsCompanion = Companion<AbstractTag>;

inline size_t qHash(const AbstractTag &row, size_t seed = 0)
{
    return tableOf<AbstractTag>().hash(row, seed);
}

} // namespace zavoriz
