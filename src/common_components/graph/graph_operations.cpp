/*
 * Does the calculations that graphs share: the low end of the y axis, point colours from limits,
 * averages, running totals and trend lines. For the axis, variables become row keys, the extremes
 * are searched under those keys over the row lists, and a margin is taken off the lowest. For
 * colours, the limits must be sorted by value before they are walked. Inputs are left as they are;
 * running totals go into a copy of the rows.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "utils/data_utils.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace graph_builders {

// A range variable adds the keys of its range variables and not its own, so one without range
// variables adds nothing.
QStringList yAxisKeys(const std::vector<ZavorizVariable> &variables)
{
    QStringList keys;
    for (const ZavorizVariable &v : variables) {
        if (v.type == GraphType::Range) {
            for (const ZavorizVariable &r : v.rangeVariables)
                keys << valueKey(r);
        } else {
            keys << valueKey(v);
        }
    }
    return keys;
}

// Leaves a tenth of the spread free below the lowest value: extremes 10 and 30 give 8. The result
// may drop below zero even when the values don't, as 0 and 100 give -10.
std::optional<double> yAxisMinimumOf(const std::pair<Value, Value> &extremes)
{
    const double low = extremes.first.toDouble();
    const double high = extremes.second.toDouble();
    if (!std::isfinite(low) || !std::isfinite(high))
        return std::nullopt;
    // With a single distinct value there is no spread to take a margin from, so the axis starts at
    // that value.
    if (!(high > low))
        return low;
    return low - 0.1 * (high - low);
}

std::vector<GraphLimit> limitsByValue(const ZavorizVariable &variable)
{
    std::vector<GraphLimit> limits = variable.limits;
    // The stable sort keeps limits of equal value in list order, so among those that match, the
    // later one in the list decides the colour.
    std::stable_sort(limits.begin(), limits.end(),
                     [](const GraphLimit &a, const GraphLimit &b) { return a.value < b.value; });
    return limits;
}

// The colour of a point of `value` under limits sorted by limitsByValue.
QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const Value &value, const QColor &base)
{
    return limitColor(sortedLimits, value.number(), base);
}

QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const std::optional<double> &value,
                  const QColor &base)
{
    if (sortedLimits.empty() || !value)
        return base;
    const double v = *value;
    QColor color = base;
    // The walk doesn't stop at a match, so the matching limit with the highest value wins. With
    // "greater" limits at 10 and 20, 25 takes the colour of 20; with "less than" limits at 10 and
    // 20, 5 also takes the colour of 20. A value equal to a limit doesn't match it.
    for (const GraphLimit &limit : sortedLimits) {
        const bool matches = limit.type == LimitType::LessThan ? v < limit.value : v > limit.value;
        if (matches)
            color = argbColor(limit.color);
    }
    return color;
}

} // namespace graph_builders

double getAverage(const QString &key, const ValueList &rows)
{
    double sum = 0;
    int count = 0;
    for (const Value &row : rows) {
        const Value &v = row[key];
        // One NaN would turn the whole sum into NaN, so such rows count neither in the sum nor in
        // the divisor.
        if (!v.isNumber() || std::isnan(v.toDouble()))
            continue;
        sum += v.toDouble();
        ++count;
    }
    if (count == 0)
        return 0;
    // Rounds by way of text: 2 over 3 rows gives 0.667.
    return QString::number(sum / count, 'f', 3).toDouble();
}

std::vector<ChartTrendLine> getTrendLines(const ZavorizVariable &variable)
{
    std::vector<ChartTrendLine> lines;
    const QColor color = graph_builders::faded(graph_builders::argbColor(variable.color), 0.8);
    if (variable.showLinearTrend)
        lines.push_back({ChartTrendLine::Kind::Linear, 2, color, 2, {8, 8}, 1500});
    if (variable.showMovingAverage)
        lines.push_back({ChartTrendLine::Kind::MovingAverage, 2, color, 2, {2, 3}, 1500});
    return lines;
}

ValueList createAdditionalCumulativeDataPoints(const ValueList &rows,
                                               const std::vector<ZavorizVariable> &variables)
{
    const bool any = std::any_of(variables.begin(), variables.end(), [](const ZavorizVariable &v) {
        return v.calculationType == CalculationType::Cumulative;
    });
    if (!any)
        return rows;
    // Each total builds on the rows before it, so the rows must be in date order first.
    ValueList sorted = sortedByDate(rows);
    for (const ZavorizVariable &variable : variables) {
        const QString key = variable.variable + QStringLiteral(".cumulative");
        double total = 0;
        bool integral = true;
        for (Value &row : sorted) {
            const Value &v = row[variable.variable];
            // A row without a number gets no total here; the running total carries on at the next
            // row that has one.
            if (v.isNull() || v.isString() || !v.isNumber())
                continue;
            total += v.toDouble();
            // Totals stay integers until the first real value and are real from then on, even when
            // whole: 1, 2.5, 0.5 gives 1, 3.5, 4.0.
            integral = integral && v.isInt();
            row.asMap().insert(key, integral ? Value(qint64(total)) : Value(total));
        }
    }
    return sorted;
}

Value calculateIntermediateGroupedByValue(const ValueList &values, CalculationType type)
{
    ValueList numbers;
    for (const Value &v : values)
        if (v.isNumber())
            numbers.push_back(v);
    // Nothing numeric to aggregate counts as 0, whatever the calculation type.
    if (numbers.empty())
        return Value(0);
    return aggregateNumbers(type, numbers);
}

double calculateMarkerSize(double screenWidth)
{
    // 0.8% of the width within 12 to 24: 1600 gives 12.8, and the bounds take over below 1500 and
    // above 3000.
    return std::clamp(screenWidth * 0.008, 12.0, 24.0);
}

std::optional<double> calculateYAxisMinimum(const ValueList &rows,
                                            const std::vector<ZavorizVariable> &variables)
{
    return calculateYAxisMinimumOverLists({&rows}, variables);
}

std::optional<double> calculateYAxisMinimumOverLists(const std::vector<const ValueList *> &rowLists,
                                                     const std::vector<ZavorizVariable> &variables)
{
    // This is also true for an empty list of lists. The pointers are dereferenced, so none may be
    // null.
    const bool noRows =
        std::all_of(rowLists.begin(), rowLists.end(), [](const ValueList *rows) { return rows->empty(); });
    if (noRows || variables.empty())
        return std::nullopt;
    return graph_builders::yAxisMinimumOf(
        getMinAndMaxForVariables(graph_builders::yAxisKeys(variables), rowLists));
}

QColor getPointColor(const ZavorizVariable &variable, const Value &row, const QColor &base)
{
    if (variable.limits.empty())
        return base;
    // Sorts the limits anew for each call; a loop over many points can call limitsByValue once and
    // pass the result to limitColor.
    return graph_builders::limitColor(graph_builders::limitsByValue(variable), row[valueKey(variable)], base);
}

QString seriesName(const ZavorizVariable &variable)
{
    return variable.name.isEmpty() ? valueKey(variable) : variable.name;
}

} // namespace zavoriz
