#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One abstract tag attached to a workout template.
// Row of the table "template_tags"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct TemplateTag {
    QString id;
    QString templateId;
    QString abstractTagId;
    QDateTime createdDate;

    bool operator==(const TemplateTag &other) const;
};

template <> const Table<TemplateTag> &tableOf<TemplateTag>();

inline const Table<TemplateTag> &templateTagsTable()
{
    return tableOf<TemplateTag>();
}
using TemplateTagsCompanion = Companion<TemplateTag>;

inline size_t qHash(const TemplateTag &row, size_t seed = 0)
{
    return tableOf<TemplateTag>().hash(row, seed);
}

} // namespace zavoriz
