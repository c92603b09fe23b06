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
    if (rows.empty())
        return empty();
    MetricStatistics s;
    s.average = getAverageForVariable(variable, rows);
    s.max = getMaxForVariable(variable, rows);
    s.min = getMinForVariable(variable, rows);
    const double minValue = s.min.toDouble(), maxValue = s.max.toDouble();
    if (s.average.toDouble() == 0 && minValue == 0 && maxValue == 0) {
        bool anyNonZero = false;
        for (const Value &row : rows)
            forEachCountedValue(row.asMap().value(variable), [&anyNonZero](const Value &v) {
                if (v.toDouble() != 0)
                    anyNonZero = true;
            });
        if (!anyNonZero)
            return empty();
    }
    bool minFound = false, maxFound = false;
    for (const Value &row : rows) {
        bool rowHasMin = false, rowHasMax = false;
        forEachCountedValue(row.asMap().value(variable), [&](const Value &v) {
            if (!minFound && !rowHasMin && v.toDouble() == minValue)
                rowHasMin = true;
            if (!maxFound && !rowHasMax && v.toDouble() == maxValue)
                rowHasMax = true;
        });
        if (rowHasMin || rowHasMax) {
            const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row.asMap());
            if (rowHasMin) {
                s.minDate = date;
                minFound = true;
            }
            if (rowHasMax) {
                s.maxDate = date;
                maxFound = true;
            }
        }
        if (minFound && maxFound)
            break;
    }
    return s;
}

} // namespace zavoriz
