#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zavoriz {

// A named list of row filters the user stored once to load again into a filter editor.
// Immutable; any thread.
struct SavedZavorizFilter {
    QString id;            // a time-based UUID made when it was saved
    QString name;          // trimmed
    ZavorizFilters filters;

    // {"id", "name", "filters": [filter maps]}, in this order.
    Value toMap() const;
    QByteArray toJson() const;
    // "id" and "name" texts and "filters" a list of filter maps; throws RecordReadError.
    static SavedZavorizFilter fromMap(const Value &map);
};

// The compact JSON array of saved_filters.json (characters beyond ASCII as they are).
QByteArray savedFiltersToJson(const QList<SavedZavorizFilter> &filters);
// The saved filters of the file's text; throws RecordReadError when it is no array of saved
// filters (an empty text is an empty list).
QList<SavedZavorizFilter> savedFiltersFromJson(const QByteArray &text);

} // namespace zavoriz
