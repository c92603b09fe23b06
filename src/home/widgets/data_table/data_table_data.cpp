/*
 * Prepares query rows and columns for a table without touching any widget. The list's configured
 * ordering and cut happen in one function, which falls back on the header sort when its key is
 * absent from the rows. That sort works on precomputed numeric keys, so dates, metrics and tag
 * counts share one path.
 */
#include "home/widgets/data_table/data_table_data.h"

#include "data/order_by_list.h"
#include "utils/util.h"

#include <QRegularExpression>

#include <algorithm>

namespace zavoriz {

// Metric columns keep their given order and "tags" moves to the end, outside hiddenCount. Example:
// width 900 with tags leaves 900 - 200 - 150 = 550, so 4 metrics fit; of 5 metrics one is hidden.
// From 700 left, all are shown.
VisibleTableColumns calculateVisibleColumns(const QStringList &columns, double availableWidth)
{
    const QString tags = QLatin1String(tableTagsColumn);
    QStringList metrics;
    for (const QString &column : columns) {
        if (column != tags)
            metrics << column;
    }
    const bool hasTags = columns.contains(tags);
    const double remaining = availableWidth - 200 - (hasTags ? 150 : 0);
    qsizetype shown = metrics.size();
    if (remaining < 200)
        shown = 1;
    else if (remaining < 400)
        shown = 2;
    else if (remaining < 600)
        shown = 4;
    else if (remaining < 700)
        shown = 6;
    // The steps above may ask for more metrics than there are; without this limit hiddenCount
    // would go negative.
    shown = std::min(shown, metrics.size());
    VisibleTableColumns visible;
    visible.columns = metrics.mid(0, shown);
    if (hasTags)
        visible.columns << tags;
    visible.hiddenCount = int(metrics.size() - shown);
    return visible;
}

QString tableDatePattern(const QString &userPattern)
{
    // Cuts from the hours to the end, with the spaces before them: "dd.MM.yyyy HH:mm" becomes
    // "dd.MM.yyyy".
    static const QRegularExpression timePart(QStringLiteral("\\s*HH:mm.*$"));
    QString pattern = userPattern.isEmpty() ? QStringLiteral("dd.MM.yyyy") : userPattern;
    return pattern.remove(timePart);
}

ValueList orderAndCutTableRows(ValueList rows, const std::optional<QString> &orderBy,
                               const std::optional<OrderType> &orderType,
                               const std::optional<qint64> &maxItems)
{
    if (orderBy) {
        const OrderType direction = orderType.value_or(OrderType::Descending);
        const bool anyHolds =
            std::any_of(rows.begin(), rows.end(), [&](const Value &row) { return !row[*orderBy].isNull(); });
        if (anyHolds) {
            orderMapsBy(*orderBy, direction, rows);
        } else {
            // A key no row holds (the ready-made session lists order by "startTime", which the
            // query's rows name by their variable strings) would leave the rows in no order at
            // all, and the cut would then keep any of them. They go in their own time order
            // instead, as the table's date column sorts them, so "newest first" keeps the newest.
            sortTableRows(rows, TableSortKind::Date, QString(), direction == OrderType::Ascending,
                          QDateTime::currentDateTime());
        }
    }
    // No limit or a negative one keeps all rows, and 0 keeps none. The cut comes after the
    // ordering, so it drops the rows at the end of that order.
    if (maxItems && *maxItems >= 0 && qint64(rows.size()) > *maxItems)
        rows.resize(size_t(*maxItems));
    return rows;
}

QStringList trainingSessionIdsOf(const ValueList &rows)
{
    QStringList ids;
    const QString domainKey = QStringLiteral("domainType");
    for (const Value &row : rows) {
        if (row[domainKey].toQString() != QLatin1String("training"))
            continue;
        // The id's key varies between queries, so it is looked up for each row. Rows without an id
        // are skipped, and the result can be shorter than the input.
        const Value &id = row[getIdKey(row.asMap())];
        if (!id.isNull())
            ids << (id.isString() ? id.toQString() : id.toString());
    }
    return ids;
}

void sortTableRows(ValueList &rows, TableSortKind kind, const QString &variable, bool ascending,
                   const QDateTime &now)
{
    auto key = [&](const Value &row) -> double {
        switch (kind) {
        case TableSortKind::Date:
            return double(getSuitableDateTimeFromDataPoint(row).value_or(now).toMSecsSinceEpoch());
        case TableSortKind::Metric:
            return row[variable].number().value_or(0);
        case TableSortKind::Tags:
            return double(row["tags"].size());
        }
        return 0;
    };
    // Each key is computed once, before any row is moved, and paired with its row's index.
    std::vector<std::pair<double, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(key(rows[i]), i);
    // Descending swaps the comparison instead of reversing the result, so equal keys keep their
    // earlier order both ways: keys 3, 1, 3 descending give rows 0, 2, 1.
    std::stable_sort(keys.begin(), keys.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    ValueList sorted;
    sorted.reserve(rows.size());
    for (const auto &[k, index] : keys)
        sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

} // namespace zavoriz
