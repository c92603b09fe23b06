#include "core/metric_statistics.h"

#include "utils/data_utils.h"
#include "utils/util.h"

namespace zavoriz {

const MetricStatistics &MetricStatistics::empty()
{
    static const MetricStatistics statistics;
    return statistics;
}

MetricStatistics MetricStatistics::fromData(const ValueList &rows, const QString &variable)
{
    const VariableSummary summary = summarizeVariable(variable, rows);
    // Every counted value lies between the minimum and the maximum: both zero means only zeros.
    if (summary.count == 0 || (summary.min.toDouble() == 0 && summary.max.toDouble() == 0))
        return empty();
    MetricStatistics s;
    s.average = summary.average;
    s.max = summary.max;
    s.min = summary.min;
    s.minDate = getSuitableDateTimeFromDataPoint(rows[*summary.firstMinRow].asMap());
    s.maxDate = getSuitableDateTimeFromDataPoint(rows[*summary.firstMaxRow].asMap());
    return s;
}

} // namespace zavoriz
