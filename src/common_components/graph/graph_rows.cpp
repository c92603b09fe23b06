#include "common_components/graph/graph_rows.h"

#include "utils/data_utils.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <numeric>

namespace zavoriz {

QString calculationName(CalculationType type)
{
    return QString::fromLatin1(EnumNames<CalculationType>::names[size_t(type)]);
}

QString valueKey(const ZavorizVariable &variable)
{
    return variable.variable + QLatin1Char('.') + calculationName(variable.calculationType);
}

QString variableDisplayName(const ZavorizVariable &variable)
{
    return variable.name.isEmpty() ? variable.variable : variable.name;
}

std::optional<QDate> rowDay(const Value &row)
{
    if (!row.isMap())
        return std::nullopt;
    const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row.asMap());
    if (!instant)
        return std::nullopt;
    thread_local LocalTimeCache cache;
    return cache.fields(instant->ms, instant->fixedOffsetSeconds).date();
}

std::optional<qint64> rowMs(const Value &row)
{
    if (!row.isMap())
        return std::nullopt;
    const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row.asMap());
    if (!instant)
        return std::nullopt;
    return instant->ms;
}

QDateTime localMidnight(const QDate &day)
{
    QDateTime midnight(day, QTime(0, 0));
    if (!midnight.isValid())
        midnight = QDateTime(day, QTime(1, 0));
    return midnight;
}

QDate mondayOf(const QDate &day) { return day.addDays(1 - day.dayOfWeek()); }

QDate firstOfMonth(const QDate &day) { return QDate(day.year(), day.month(), 1); }

QDate inYear(const QDate &day, int year)
{
    if (day.month() == 2 && day.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, day.month(), day.day());
}

Value aggregateRows(const QString &variable, CalculationType type, const ValueList &rows)
{
    switch (type) {
    case CalculationType::Average: return getAverageForVariable(variable, rows);
    case CalculationType::Min: return getMinForVariable(variable, rows);
    case CalculationType::Max: return getMaxForVariable(variable, rows);
    case CalculationType::Sum: return getSumForVariable(variable, rows);
    case CalculationType::Cumulative: {
        const QString key = variable + QStringLiteral(".cumulative");
        std::optional<Value> largest;
        for (const Value &row : rows) {
            const Value &sum = row[key];
            const std::optional<double> d = sum.number();
            if (!d)
                continue;
            if (!largest || *d > *largest->number())
                largest = sum;
        }
        return largest ? *largest : Value(0);
    }
    }
    return Value(0);
}

Value aggregateNumbers(CalculationType type, const ValueList &numbers)
{
    switch (type) {
    case CalculationType::Average: return getAverageForNumberList(numbers);
    case CalculationType::Min: return getMinForNumberList(numbers);
    case CalculationType::Max: return getMaxForNumberList(numbers);
    case CalculationType::Sum:
    case CalculationType::Cumulative: return getSumForNumberList(numbers);
    }
    return Value(0);
}

ValueList sortedByDate(const ValueList &rows)
{
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(rowMs(rows[i]).value_or(std::numeric_limits<qint64>::min()), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    ValueList out;
    out.reserve(rows.size());
    for (const auto &[ms, i] : keys)
        out.push_back(rows[i]);
    return out;
}

}  // namespace zavoriz
