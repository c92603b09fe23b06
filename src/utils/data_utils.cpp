/*
 * Computes week numbers, strips times from display patterns and gathers statistics over query
 * values. The statistics share one path: a RowColumn finds a row's cell, forEachCountedValue picks
 * the finite numbers in it, and an accumulator folds them in. Plain lists skip the first two steps
 * and filter with isFiniteNumber. The public functions then read one figure from the accumulator,
 * while the summarizer also tracks row positions. Accumulators and column finders are made per
 * call, so calls share no running state.
 */
#include "utils/data_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

namespace {

constexpr qint64 kDayMsData = 86'400'000;

bool isFiniteNumber(const Value &v)
{
    const std::optional<double> d = v.number();
    return d && std::isfinite(*d);
}

using Accumulator = ValueAccumulator;

Accumulator overList(const ValueList &numbers, bool skipZero = false)
{
    Accumulator a;
    for (const Value &v : numbers) {
        if (!isFiniteNumber(v))
            continue;
        // Only exact zeros drop out, so negative numbers can still be the minimum; a list of zeros
        // counts nothing and gives 0.
        if (skipZero && *v.number() == 0)
            continue;
        a.add(v);
    }
    return a;
}

Accumulator overRows(const QString &variable, const ValueList &rows)
{
    Accumulator a;
    // One finder serves all rows, because the position it remembers is what saves searching the
    // next row.
    RowColumn column(variable);
    for (const Value &row : rows)
        if (const Value *v = column.find(row))
            forEachCountedValue(*v, [&a](const Value &x) { a.add(x); });
    return a;
}

Value roundedToThousandths(double d)
{
    // Rounds by printing and parsing back: 1.23456 becomes "1.235" and then the real 1.235.
    return QString::number(d, 'f', 3).toDouble();
}

} // namespace

const Value *RowColumn::search(const ValueMap &row)
{
    // Small rows (chart and query rows) are searched in order, which also finds the position;
    // a large map uses its index and is not remembered.
    if (row.size() > 16)
        return row.find(m_key);
    size_t position = 0;
    for (const auto &[key, value] : row) {
        if (key == m_key) {
            // Stored only on a hit, so a row without the key leaves the earlier guess in place for
            // the next row.
            m_position = position;
            return &value;
        }
        ++position;
    }
    return nullptr;
}

// The value must hold a number, since number() is dereferenced unchecked.
void RunningSum::add(const Value &number)
{
    if (number.isInt())
        addInt(number.toInt());
    else
        addReal(*number.number());
}

void RunningSum::addReal(double number)
{
    // The first real moves the integer total over once, and later ints go to the real total: 2, 3,
    // 0.5 gives 5, then 5.5.
    if (m_isInt) {
        m_real = double(m_int);
        m_isInt = false;
    }
    m_real += number;
}

void RunningSum::addRowValue(const Value &rowValue)
{
    forEachCountedValue(rowValue, [this](const Value &v) { add(v); });
}

int weekOfYear(const QDateTime &t)
{
    const QDate day = t.date();
    const QDate first(day.year(), 1, 1);
    const QDateTime firstMidnight(first, QTime(0, 0), Qt::LocalTime);
    const QDateTime dayMidnight(day, QTime(0, 0), Qt::LocalTime);
    const qint64 wholeDays = firstMidnight.msecsTo(dayMidnight) / kDayMsData;
    // Adding the weekday of 1 January makes weeks turn on Mondays. In 2023, which began on a
    // Sunday (7), 1 January gives 7/7 = 1 and 2 January gives 8/7, rounded up to 2.
    return int(std::ceil(double(wholeDays + first.dayOfWeek()) / 7.0));
}

QDateTime normalizeWeekToReferenceYear(const QDateTime &t, int referenceYear)
{
    const QDate first(referenceYear, 1, 1);
    // For 2023 this steps back six days to 26 December 2022, where week 1 lands.
    const QDate monday = first.addDays(-(first.dayOfWeek() - 1));
    return QDateTime(monday.addDays(qint64(weekOfYear(t) - 1) * 7), QTime(0, 0), Qt::LocalTime);
}

QString getDateOnlyFormat(const QString &pattern)
{
    // Matching is case-sensitive, so minutes (m) go while months (M) stay. "dd.MM.yyyy HH:mm"
    // loses " HH:" here and "mm" in the next pattern, leaving "dd.MM.yyyy".
    static const QRegularExpression hours(QStringLiteral("\\s*[Hh]+:?\\s*"));
    static const QRegularExpression minutes(QStringLiteral(":?[m]+\\s*"));
    static const QRegularExpression seconds(QStringLiteral(":?[s]+\\s*"));
    static const QRegularExpression marker(QStringLiteral("\\s*[aA]+\\s*"));
    static const QRegularExpression colons(QStringLiteral(":+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString p = pattern;
    p.replace(hours, QString());
    p.replace(minutes, QString());
    p.replace(seconds, QString());
    p.replace(marker, QString());
    p.replace(colons, QString());
    p.replace(blanks, QStringLiteral(" "));
    p = p.trimmed();
    // A pure time pattern such as "HH:mm" ends up empty and takes the default.
    if (p.isEmpty() ||
        !(p.contains(QLatin1Char('y')) || p.contains(QLatin1Char('M')) || p.contains(QLatin1Char('d'))))
        return QStringLiteral("yyyy-MM-dd");
    return p;
}

Value getAverageForNumberList(const ValueList &numbers)
{
    return numbers.empty() ? Value(0) : overList(numbers).average();
}

Value getMinForNumberList(const ValueList &numbers)
{
    return numbers.empty() ? Value(0) : overList(numbers).minimum();
}

Value getMaxForNumberList(const ValueList &numbers)
{
    return numbers.empty() ? Value(0) : overList(numbers).maximum();
}

Value getMinNonZeroForNumberList(const ValueList &numbers)
{
    return numbers.empty() ? Value(0) : overList(numbers, true).minimum();
}

Value getSumForNumberList(const ValueList &numbers)
{
    return numbers.empty() ? Value(0) : overList(numbers).sum();
}

Value getMinForVariable(const QString &variable, const ValueList &rows)
{
    return rows.empty() ? Value(0) : overRows(variable, rows).minimum();
}

Value getMaxForVariable(const QString &variable, const ValueList &rows)
{
    return rows.empty() ? Value(0) : overRows(variable, rows).maximum();
}

Value getAverageForVariable(const QString &variable, const ValueList &rows)
{
    return rows.empty() ? Value(0) : overRows(variable, rows).average();
}

Value getSumForVariable(const QString &variable, const ValueList &rows)
{
    return rows.empty() ? Value(0) : overRows(variable, rows).sum();
}

Value getCumulativeForVariable(const QString &variable, const ValueList &rows)
{
    if (rows.empty())
        return 0;
    // A single row's cell is tested as it stands, without walking the entries of a map as the sum
    // below does.
    if (rows.size() == 1) {
        const Value &v = rows.front().asMap().value(variable);
        return isFiniteNumber(v) ? v : Value(0);
    }
    return overRows(variable, rows).sum();
}

VariableSummary summarizeVariable(const QString &variable, const ValueList &rows)
{
    VariableSummarizer summarizer;
    RowColumn column(variable);
    for (size_t i = 0; i < rows.size(); ++i)
        if (const Value *v = column.find(rows[i]))
            summarizer.addRowValue(i, *v);
    return summarizer.summary();
}

void VariableSummarizer::addRowValue(size_t row, const Value &rowValue)
{
    forEachCountedValue(rowValue, [&](const Value &x) {
        // The integer travels beside its double so that int sums stay exact, and the lambda copies
        // the value only when it becomes an extreme.
        add(row, *x.number(), x.isInt() ? std::optional<qint64>(x.toInt()) : std::nullopt,
            [&x] { return x; });
    });
}

void VariableSummarizer::addInt(size_t row, qint64 value)
{
    add(row, double(value), value, [value] { return Value(value); });
}

void VariableSummarizer::addReal(size_t row, double value)
{
    // The private add() does not filter, so NaN and infinities must be stopped here.
    if (std::isfinite(value))
        add(row, value, std::nullopt, [value] { return Value(value); });
}

// The extreme and its row can come from different cells: for 2, 5, 2.0 the minimum is the later
// 2.0, but firstMinRow stays 0 because only a strictly smaller value moves it.
VariableSummary VariableSummarizer::summary() const
{
    VariableSummary summary;
    summary.min = m_values.minimum();
    summary.max = m_values.maximum();
    summary.average = m_values.average();
    summary.count = m_values.count;
    summary.firstMinRow = m_firstMinRow;
    summary.firstMaxRow = m_firstMaxRow;
    return summary;
}

Value getMinForVariables(const QStringList &variables, const ValueList &rows)
{
    if (rows.empty() || variables.isEmpty())
        return 0;
    return getMinAndMaxForVariables(variables, {&rows}).first;
}

Value getMaxForVariables(const QStringList &variables, const ValueList &rows)
{
    if (rows.empty())
        return 0;
    return getMinAndMaxForVariables(variables, {&rows}).second;
}

// Every counted value of the rows' variables; a row without one of them adds nothing for it.
std::pair<Value, Value> getMinAndMaxForVariables(const QStringList &variables,
                                                 const std::vector<const ValueList *> &rowLists)
{
    MinAndMax extremes;
    // Each variable gets its own finder, so each remembers its own position across rows and lists.
    std::vector<RowColumn> columns;
    columns.reserve(size_t(variables.size()));
    for (const QString &variable : variables)
        columns.emplace_back(variable);
    for (const ValueList *rows : rowLists)
        for (const Value &row : *rows)
            for (RowColumn &column : columns)
                if (const Value *v = column.find(row))
                    extremes.addRowValue(*v);
    return extremes.rounded();
}

void MinAndMax::addRowValue(const Value &rowValue)
{
    forEachCountedValue(rowValue, [this](const Value &v) {
        const double d = *v.number();
        m_min = std::min(m_min, d);
        m_max = std::max(m_max, d);
        ++m_count;
    });
}

std::pair<Value, Value> MinAndMax::rounded() const
{
    // With nothing counted the bounds are still infinite, so integer zeros are returned instead.
    if (m_count == 0)
        return {Value(0), Value(0)};
    return {roundedToThousandths(m_min), roundedToThousandths(m_max)};
}

} // namespace zavoriz
