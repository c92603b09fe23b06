#pragma once

#include "core/graph_configuration.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// Time buckets (local date-times) with their query rows, buckets in order of their first row.
using TimeBuckets = std::vector<std::pair<QDateTime, ValueList>>;

// Regroups the query rows of a stacked graph into one row per time bucket, aggregated for one
// variable, or per category of the graph's stacked column. Static; any thread.
class StackedDataProcessor final {
public:
    // Day, month and week buckets at local midnight (with period-over-period comparison laid
    // onto the year of `now`); on the other axes each distinct date-time is a bucket. Rows
    // without a date are left out.
    static TimeBuckets groupByTimePeriod(const ValueList &rows, bool periodOverPeriodComparison,
                                         GraphXAxisType xAxisType, const QDateTime &now = QDateTime::currentDateTime());
    // One stacked row per bucket, sorted by bucket: the x key, then "<v>.<calculation>" (or one
    // entry per category, 0 without values), then "tag.color" and "tag.tag" of the bucket's
    // first row when present.
    static ValueList prepareTimeSeriesData(const TimeBuckets &buckets, const ZavorizVariable &variable,
                                           GraphXAxisType xAxisType,
                                           const std::optional<QStringList> &categories = std::nullopt,
                                           const QStringList &stackedColumnKeys = {});
    static ValueMap aggregateGroupByCategories(const QStringList &categories, const ValueList &rows,
                                               const QStringList &stackedColumnKeys, const ZavorizVariable &variable);
    // Average, min, max; sum for sum and cumulative; 0 for no numbers.
    static Value calculateAggregation(const ValueList &numbers, CalculationType type);
};

}  // namespace zavoriz
