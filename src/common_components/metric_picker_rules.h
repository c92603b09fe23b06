#pragma once

#include "core/zavoriz_querable_metric.h"

#include <QString>

#include <vector>

namespace zavoriz {

// The rules of the metric picker that need no window.

// The metrics whose variable string (and, when `searchDescriptions`, whose description)
// contains `query`, compared in lower case; an empty query keeps all. Sorted by variable
// string in ascending order of character codes (upper case before lower case).
std::vector<ZavorizQuerableMetric> filterQuerableMetrics(const std::vector<ZavorizQuerableMetric> &metrics,
                                                         const QString &query, bool searchDescriptions);

// The highlighted row after Arrow Down (`down`) or Arrow Up over `count` rows; -1 means none.
// Down from none gives the first row and wraps after the last; Up from none or the first gives
// the last. With no rows the index stays as it is.
int movedHighlight(int index, int count, bool down);

// The row of the metric with this variable string, or -1.
int rowOfVariable(const std::vector<ZavorizQuerableMetric> &metrics, const QString &variable);

}  // namespace zavoriz
