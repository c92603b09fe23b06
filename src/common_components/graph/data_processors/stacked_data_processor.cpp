/*
 * Regroups query rows in two steps: groupByTimePeriod sorts them into time buckets, then
 * prepareTimeSeriesData turns each bucket into one chart row. The caller passes the buckets from
 * the first step to the second, with the same axis type, because the type sets both the bucket key
 * and the name of the x entry. Values are aggregated either over the whole bucket or once per
 * category. No state is kept between calls.
 */
#include "common_components/graph/data_processors/stacked_data_processor.h"

#include "common_components/graph/graph_rows.h"
#include "utils/data_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <map>

namespace zavoriz {

namespace {

// Intra-day, minute and hour axes share the "time" key through the default branch.
QString stackedXKey(GraphXAxisType type)
{
    switch (type) {
    case GraphXAxisType::Date: return QStringLiteral("date");
    case GraphXAxisType::Month: return QStringLiteral("month");
    case GraphXAxisType::Week: return QStringLiteral("week");
    case GraphXAxisType::Category: return QStringLiteral("category");
    default: return QStringLiteral("time");
    }
}

void copyTagEntries(const Value &first, ValueMap &row)
{
    if (!first["tag.color"].isNull())
        row.insert(QStringLiteral("tag.color"), first["tag.color"]);
    if (!first["tag.abstractTagId"].isNull())
        row.insert(QStringLiteral("tag.tag"), first["tag.abstractTagId"]);
}

}  // namespace

TimeBuckets StackedDataProcessor::groupByTimePeriod(const ValueList &rows, bool periodOverPeriodComparison,
                                                    GraphXAxisType xAxisType, const QDateTime &now)
{
    const int year = now.date().year();
    TimeBuckets buckets;
    // Maps a bucket's epoch milliseconds to its position in `buckets`. A position stays valid when
    // the vector grows, where a pointer or reference would not.
    std::map<qint64, size_t> index;
    for (const Value &row : rows) {
        const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row);
        if (!date)
            continue;
        QDateTime key;
        const QDate day = date->date();
        // With comparison on, rows of different years meet in one bucket: if `now` is in 2024,
        // rows of March 2022 and March 2023 both get the key 1 March 2024.
        switch (xAxisType) {
        case GraphXAxisType::Date: key = localMidnight(periodOverPeriodComparison ? inYear(day, year) : day); break;
        case GraphXAxisType::Month:
            key = localMidnight(QDate(periodOverPeriodComparison ? year : day.year(), day.month(), 1));
            break;
        case GraphXAxisType::Week:
            key = periodOverPeriodComparison ? normalizeWeekToReferenceYear(*date, year) : localMidnight(mondayOf(day));
            break;
        default: key = *date; break;
        }
        const qint64 ms = key.toMSecsSinceEpoch();
        const auto found = index.find(ms);
        if (found == index.end()) {
            index[ms] = buckets.size();
            buckets.push_back({key, {row}});
        } else {
            buckets[found->second].second.push_back(row);
        }
    }
    return buckets;
}

Value StackedDataProcessor::calculateAggregation(const ValueList &numbers, CalculationType type)
{
    if (numbers.empty())
        return Value(0);
    return aggregateNumbers(type, numbers);
}

// Each category scans all the rows. A row counts once for a category even if several stacked
// columns hold its name, but counts for two categories if its columns name both. For a sum, rows
// (A, 5), (A, 7) and (B, 2) give A = 12 and B = 2, and a listed C gives 0.
ValueMap StackedDataProcessor::aggregateGroupByCategories(const QStringList &categories, const ValueList &rows,
                                                          const QStringList &stackedColumnKeys,
                                                          const ZavorizVariable &variable)
{
    ValueMap out;
    for (const QString &category : categories) {
        ValueList numbers;
        for (const Value &row : rows) {
            const bool member = std::any_of(stackedColumnKeys.begin(), stackedColumnKeys.end(), [&](const QString &key) {
                const Value &v = row[key];
                return v.isString() && v.toQString() == category;
            });
            const Value &value = row[variable.variable];
            // Null and text values are skipped, not taken as 0, so they cannot pull down an
            // average or a minimum.
            if (member && value.isNumber())
                numbers.push_back(value);
        }
        out.insert(category, calculateAggregation(numbers, variable.calculationType));
    }
    if (!rows.empty())
        copyTagEntries(rows.front(), out);
    return out;
}

ValueList StackedDataProcessor::prepareTimeSeriesData(const TimeBuckets &buckets, const ZavorizVariable &variable,
                                                      GraphXAxisType xAxisType,
                                                      const std::optional<QStringList> &categories,
                                                      const QStringList &stackedColumnKeys)
{
    const QString xKey = stackedXKey(xAxisType);
    std::vector<std::pair<QDateTime, Value>> rows;
    for (const auto &[bucket, bucketRows] : buckets) {
        ValueMap row;
        row.insert(xKey, bucket);
        // A list that is present but empty still takes this branch and gives rows with only the x
        // key and any tag entries.
        if (categories) {
            for (auto &[key, value] : aggregateGroupByCategories(*categories, bucketRows, stackedColumnKeys, variable))
                row.insert(key, value);
        } else {
            ValueList numbers;
            for (const Value &r : bucketRows)
                if (r[variable.variable].isNumber())
                    numbers.push_back(r[variable.variable]);
            row.insert(valueKey(variable), calculateAggregation(numbers, variable.calculationType));
            if (!bucketRows.empty())
                copyTagEntries(bucketRows.front(), row);
        }
        rows.emplace_back(bucket, Value(std::move(row)));
    }
    // Buckets arrive in order of their first query row, which need not be chronological.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    ValueList out;
    out.reserve(rows.size());
    for (auto &[bucket, row] : rows)
        out.push_back(std::move(row));
    return out;
}

}  // namespace zavoriz
