/*
 * Filters and sorts metrics for a typed query, moves a highlight through the rows and finds a row
 * by its variable; row numbers count within the list or row count passed in, so they are stale
 * once the list is filtered anew.
 */
#include "common_components/metric_picker_rules.h"

#include <algorithm>

namespace zavoriz {

std::vector<ZavorizQuerableMetric> filterQuerableMetrics(const std::vector<ZavorizQuerableMetric> &metrics,
                                                         const QString &query, bool searchDescriptions)
{
    const QString needle = query.toLower();
    std::vector<ZavorizQuerableMetric> kept;
    for (const ZavorizQuerableMetric &metric : metrics) {
        if (needle.isEmpty() || metric.variable.toLower().contains(needle)
            || (searchDescriptions && metric.description.toLower().contains(needle)))
            kept.push_back(metric);
    }
    // QString's operator< compares UTF-16 code units, so "Z" sorts before "a".
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ZavorizQuerableMetric &a, const ZavorizQuerableMetric &b) { return a.variable < b.variable; });
    return kept;
}

int movedHighlight(int index, int count, bool down)
{
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0)
        return index;
    // With 5 rows, -1 gives 0 and the last row gives (4 + 1) % 5 = 0.
    if (down)
        return (index + 1) % count;
    return index <= 0 ? count - 1 : index - 1;
}

int rowOfVariable(const std::vector<ZavorizQuerableMetric> &metrics, const QString &variable)
{
    for (size_t i = 0; i < metrics.size(); ++i) {
        // Case matters here, unlike in the filter, and the first of equal variables wins.
        if (metrics[i].variable == variable)
            return int(i);
    }
    return -1;
}

}  // namespace zavoriz
