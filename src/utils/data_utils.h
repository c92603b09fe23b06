#pragma once

// Week numbers, the date-only display pattern and the statistics over query values. Pure
// functions; any thread. Only finite numbers count in the statistics: missing values, texts,
// booleans, NaN and infinities are skipped, and where nothing counts the result is the integer 0.

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// The week number: whole days from local midnight of 1 January to local midnight of the day,
// plus the weekday of 1 January, divided by 7 and rounded up.
int weekOfYear(const QDateTime &t);
// The Monday on or before 1 January of `referenceYear`, plus (week number - 1) weeks, at local
// midnight: puts weeks of different years on one timeline.
QDateTime normalizeWeekToReferenceYear(const QDateTime &t, int referenceYear);
// The date part of a date-time display pattern ("dd.MM.yyyy HH:mm" gives "dd.MM.yyyy"); a
// pattern without a date part gives "yyyy-MM-dd".
QString getDateOnlyFormat(const QString &dateTimePattern);

// Number lists (their callers pass numbers only).
Value getAverageForNumberList(const ValueList &numbers);
Value getMinForNumberList(const ValueList &numbers);
Value getMaxForNumberList(const ValueList &numbers);
Value getMinNonZeroForNumberList(const ValueList &numbers);
Value getSumForNumberList(const ValueList &numbers);

// One variable over query rows; a row's value may be a map of numbers (an intra-day series),
// whose values then all count.
Value getMinForVariable(const QString &variable, const ValueList &rows);
Value getMaxForVariable(const QString &variable, const ValueList &rows);
Value getAverageForVariable(const QString &variable, const ValueList &rows);
Value getSumForVariable(const QString &variable, const ValueList &rows);
// As the sum, except that a single row gives its own value (0 when it is not a finite number).
Value getCumulativeForVariable(const QString &variable, const ValueList &rows);
// The minimum, maximum and average of one variable as the three functions above give them, in
// one walk over the rows, with the positions of the first rows holding a value equal to the
// minimum and to the maximum (none when nothing counts).
struct VariableSummary {
    Value min = 0;
    Value max = 0;
    Value average = 0;
    qint64 count = 0; // the values counted
    std::optional<size_t> firstMinRow;
    std::optional<size_t> firstMaxRow;
};
VariableSummary summarizeVariable(const QString &variable, const ValueList &rows);
// The extreme over several variables, rounded to three decimals (a real); 0 when none counts.
Value getMinForVariables(const QStringList &variables, const ValueList &rows);
Value getMaxForVariables(const QStringList &variables, const ValueList &rows);
// Both in one pass over several lists of rows, as if they were one list (none is copied).
std::pair<Value, Value> getMinAndMaxForVariables(const QStringList &variables,
                                                 const std::vector<const ValueList *> &rowLists);

// One column of many map rows read in turn: rows made alike keep their keys in one order, so the
// key is looked for first where it was in the row before (one text compared, not a search of
// the map). Any row reads correctly; a row that lacks the key, or is no map, gives nullptr.
class RowColumn {
public:
    explicit RowColumn(QString key) : m_key(std::move(key)) {}

    const QString &key() const { return m_key; }
    const Value *find(const Value &row) { return find(row.asMap()); }
    const Value *find(const ValueMap &row)
    {
        if (m_position < row.size()) {
            const auto &entry = *(row.begin() + ptrdiff_t(m_position));
            if (entry.first.size() == m_key.size() &&
                (entry.first.constData() == m_key.constData() || entry.first == m_key))
                return &entry.second;
        }
        return search(row);
    }
    // The row's value, null when missing.
    const Value &operator()(const Value &row)
    {
        static const Value null;
        const Value *v = find(row);
        return v ? *v : null;
    }

private:
    const Value *search(const ValueMap &row);

    QString m_key;
    size_t m_position = 0;
};

// getMinAndMaxForVariables taken one row value at a time, for callers that read the rows
// anyway.
class MinAndMax {
public:
    void addRowValue(const Value &rowValue); // a row's value of one of the variables
    std::pair<Value, Value> rounded() const; // as getMinAndMaxForVariables

private:
    double m_min = std::numeric_limits<double>::infinity();
    double m_max = -std::numeric_limits<double>::infinity();
    qint64 m_count = 0;
};

// The sum of getSumForVariable taken one row value at a time, for callers that sum many groups
// of rows without gathering each group: ints stay ints until a real is counted.
class RunningSum {
public:
    void addRowValue(const Value &rowValue); // a row's value of the variable
    void add(const Value &number);           // one counted value (a finite number)
    void addInt(qint64 number)
    {
        if (m_isInt)
            m_int += number;
        else
            m_real += double(number);
    }
    void addReal(double number);
    Value sum() const { return m_isInt ? Value(m_int) : Value(m_real); }

private:
    bool m_isInt = true;
    qint64 m_int = 0;
    double m_real = 0;
};

// Running minimum, maximum, sum and count over counted values (finite numbers), keeping ints as
// ints. Among equal values the last one counted wins (a later 2.0 replaces an earlier 2).
struct ValueAccumulator {
    Value min, max;
    double minValue = std::numeric_limits<double>::infinity();
    double maxValue = -std::numeric_limits<double>::infinity();
    RunningSum runningSum;
    qint64 count = 0;

    void add(const Value &v)
    {
        add(*v.number(), v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt, [&v] { return v; });
    }
    // `d` counted (`integer` where it is an int), made into its Value by `value()` only where it
    // becomes the minimum or maximum.
    template <typename MakeValue> void add(double d, std::optional<qint64> integer, MakeValue value)
    {
        const bool newMin = !(minValue < d);
        const bool newMax = !(maxValue > d);
        if (newMin || newMax) {
            const Value v = value();
            if (newMin) {
                minValue = d;
                min = v;
            }
            if (newMax) {
                maxValue = d;
                max = v;
            }
        }
        if (integer)
            runningSum.addInt(*integer);
        else
            runningSum.addReal(d);
        ++count;
    }
    Value sum() const { return runningSum.sum(); }
    Value average() const
    {
        return count == 0 ? Value(0) : Value(runningSum.sum().toDouble() / double(count));
    }
    Value minimum() const { return count == 0 ? Value(0) : min; }
    Value maximum() const { return count == 0 ? Value(0) : max; }
};

// summarizeVariable taken one row value at a time, rows in order; an int or real cell counts
// without a Value made for it.
class VariableSummarizer {
public:
    void addRowValue(size_t row, const Value &rowValue); // a map's finite numbers, or the value
    void addInt(size_t row, qint64 value);
    void addReal(size_t row, double value); // counted where finite
    VariableSummary summary() const;

private:
    template <typename MakeValue>
    void add(size_t row, double d, std::optional<qint64> integer, MakeValue value)
    {
        // A value below (above) every earlier one: this row is the first to hold it.
        if (d < m_values.minValue)
            m_firstMinRow = row;
        if (d > m_values.maxValue)
            m_firstMaxRow = row;
        m_values.add(d, integer, value);
    }

    ValueAccumulator m_values;
    std::optional<size_t> m_firstMinRow;
    std::optional<size_t> m_firstMaxRow;
};

// Internal to the statistics: the counted values of a row value (a map's finite numbers, or the
// value itself when it is a finite number).
template <typename F> void forEachCountedValue(const Value &value, F visit)
{
    auto counts = [](const Value &v) {
        const std::optional<double> d = v.number();
        return d && std::isfinite(*d);
    };
    if (value.isMap()) {
        for (const auto &entry : value.asMap())
            if (counts(entry.second))
                visit(entry.second);
    } else if (counts(value)) {
        visit(value);
    }
}

} // namespace zavoriz
