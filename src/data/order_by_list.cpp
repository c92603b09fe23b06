#include "data/order_by_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zavoriz {

namespace {

// Negative, zero or positive as a orders before, with or after b in natural order.
int compareValues(const Value &a, const Value &b)
{
    if (a.isNumber() && b.isNumber()) {
        if (a.isInt() && b.isInt())
            return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN is greater than every other number and equal to itself: without that rule the
        // comparison is no ordering at all and the sort may run past the ends of the list.
        const bool xNaN = std::isnan(x);
        const bool yNaN = std::isnan(y);
        if (xNaN || yNaN)
            return xNaN == yNaN ? 0 : (xNaN ? 1 : -1);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString() && b.isString())
        return QString::compare(a.toQString(), b.toQString(), Qt::CaseSensitive);
    if (a.isDateTime() && b.isDateTime()) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isDuration() && b.isDuration())
        return a.toDuration() < b.toDuration() ? -1 : (a.toDuration() > b.toDuration() ? 1 : 0);
    throw std::invalid_argument("Cannot compare " + a.toString().toStdString() + " with " +
                                b.toString().toStdString());
}

// True when row a (value x) goes before row b (value y).
bool before(const Value &x, const Value &y, OrderType direction)
{
    if (x.isNull() || y.isNull())
        return !x.isNull() && y.isNull(); // nulls last, equal among themselves
    const int c = compareValues(x, y);
    return direction == OrderType::Ascending ? c < 0 : c > 0;
}

// Sorts rows by the value valueOf gives for each. Each row's value is looked up once, not at
// every comparison; the rows are then moved into their order.
template <typename Row, typename ValueOf>
void orderRows(std::vector<Row> &rows, OrderType direction, ValueOf valueOf)
{
    std::vector<std::pair<const Value *, size_t>> keyed;
    keyed.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(&valueOf(rows[i]), i);
    std::sort(keyed.begin(), keyed.end(),
              [direction](const auto &a, const auto &b) { return before(*a.first, *b.first, direction); });
    std::vector<Row> ordered;
    ordered.reserve(rows.size());
    for (const auto &[value, index] : keyed)
        ordered.push_back(std::move(rows[index]));
    rows = std::move(ordered);
}

} // namespace

std::vector<ValueMap> &orderMapsBy(const QString &key, OrderType direction, std::vector<ValueMap> &rows)
{
    orderRows(rows, direction, [&key](const ValueMap &row) -> const Value & { return row.value(key); });
    return rows;
}

ValueList &orderMapsBy(const QString &key, OrderType direction, ValueList &rows)
{
    orderRows(rows, direction, [&key](const Value &row) -> const Value & { return row[key]; });
    return rows;
}

} // namespace zavoriz
