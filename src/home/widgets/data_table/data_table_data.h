#pragma once

#include "core/value.h"
#include "core/shared_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// The column of training-session tags in a table's column list.
inline constexpr const char *tableTagsColumn = "tags";

// The columns a table of `availableWidth` shows: the first metric columns that fit (1, 2, 4, 6
// or all, by the width left after the date, menu and tag columns), then "tags" when present.
struct VisibleTableColumns {
    QStringList columns;
    int hiddenCount = 0;
    bool operator==(const VisibleTableColumns &) const = default;
};
VisibleTableColumns calculateVisibleColumns(const QStringList &columns, double availableWidth);

// The date pattern of the first column: the user's pattern (dd.MM.yyyy when none) without its
// time part.
QString tableDatePattern(const QString &userPattern);

// The rows as a list shows them: ordered by `orderBy` (descending when no direction is given;
// rows without the key last), then cut to `maxItems`. Throws std::invalid_argument when two
// values of the key cannot be compared.
ValueList orderAndCutTableRows(ValueList rows, const std::optional<QString> &orderBy,
                               const std::optional<OrderType> &orderType,
                               const std::optional<qint64> &maxItems);

// The ids of the training rows, for loading their tags.
QStringList trainingSessionIdsOf(const ValueList &rows);

// Sorting by a header: the date (now when a row has none), a metric column as a number (0 when
// missing or not a number) or the number of the row's tags.
enum class TableSortKind { Date, Metric, Tags };
void sortTableRows(ValueList &rows, TableSortKind kind, const QString &variable, bool ascending,
                   const QDateTime &now = QDateTime::currentDateTime());

} // namespace zavoriz
