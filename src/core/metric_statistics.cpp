#include "core/metric_statistics.h"

#include "utils/data_utils.h"
#include "utils/util.h"

namespace zavoriz {

const MetricStatistics &MetricStatistics::empty()
{
    static const MetricStatistics statistics;
    return statistics;
}

namespace {

// `dateOf(i)` is the date of row i, read only for the rows holding the minimum and the maximum.
template <typename DateOf> MetricStatistics fromSummary(const VariableSummary &summary, DateOf dateOf)
{
    // Every counted value lies between the minimum and the maximum: both zero means only zeros.
    if (summary.count == 0 || (summary.min.toDouble() == 0 && summary.max.toDouble() == 0))
        return MetricStatistics::empty();
    MetricStatistics s;
    s.average = summary.average;
    s.max = summary.max;
    s.min = summary.min;
    s.minDate = dateOf(*summary.firstMinRow);
    s.maxDate = dateOf(*summary.firstMaxRow);
    return s;
}

} // namespace

MetricStatistics MetricStatistics::fromData(const ValueList &rows, const QString &variable)
{
    return fromSummary(summarizeVariable(variable, rows),
                       [&](size_t i) { return getSuitableDateTimeFromDataPoint(rows[i].asMap()); });
}

MetricStatistics MetricStatistics::fromData(const ChartRows &rows, const QString &variable)
{
    const ChartRows::Cells cells = rows.cells(variable);
    VariableSummarizer summarizer;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (const std::optional<qint64> n = cells.integer(i))
            summarizer.addInt(i, *n);
        else if (const std::optional<double> d = cells.real(i))
            summarizer.addReal(i, *d);
        else if (cells.has(i))
            summarizer.addRowValue(i, cells.at(i));
    }
    return fromSummary(summarizer.summary(),
                       [&](size_t i) { return getSuitableDateTimeFromDataPoint(rows.row(i).asMap()); });
}

} // namespace zavoriz
