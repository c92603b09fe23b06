#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One tag placed on the timeline, optionally on a training session.
// Row of the table "tags"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct Tag {
    QString id;
    QString abstractTagId;
    QDateTime startTime;
    QDateTime endTime;
    QDateTime startDay;
    QDateTime endDay;
    std::optional<QString> sessionId;
    std::optional<QString> comment;
    QString integration;

    bool operator==(const Tag &other) const;
};

template <> const Table<Tag> &tableOf<Tag>();

inline const Table<Tag> &tagsTable()
{
    return tableOf<Tag>();
}
using TagsCompanion = Companion<Tag>;

inline size_t qHash(const Tag &row, size_t seed = 0)
{
    return tableOf<Tag>().hash(row, seed);
}

} // namespace zavoriz
