#pragma once

#include "core/chart_rows.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"
#include "utils/shared_vector.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace zavoriz {

// A variable summarised over the rows of a graph series: average, minimum and maximum and the
// dates of the first rows holding the minimum and the maximum. Immutable value; any thread.
struct MetricStatistics {
    Value average = 0;
    Value min = 0;
    Value max = 0;
    std::optional<QDateTime> minDate;
    std::optional<QDateTime> maxDate;

    static const MetricStatistics &empty();
    // The statistics of `variable` over `rows`; the empty statistics when nothing but zeros
    // (or nothing at all) counts.
    static MetricStatistics fromData(const ValueList &rows, const QString &variable);
    static MetricStatistics fromData(const ChartRows &rows, const QString &variable);

    bool operator==(const MetricStatistics &) const = default;
};

// A graph variable with its query rows, its chart rows and their statistics.
struct ZavorizVariableWithData {
    ZavorizVariable variable;
    ValueList rawData;
    ChartRows seriesData;
    MetricStatistics statistics;
    // "<variable>.<calculation>" of each range variable to its statistics; range graphs only.
    std::optional<std::map<QString, MetricStatistics>> rangeStatistics;
};

// The records of a graph's variables as the controller that fetched them and the views that
// draw them hold them: copies share the rows.
using VariablesWithData = SharedVector<ZavorizVariableWithData>;

} // namespace zavoriz
