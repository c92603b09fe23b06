#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The catalogue entries of the queryable Polar daily-activity metrics (15), built once.
const std::vector<ZavorizQuerableMetric> &polarQuerableActivityColumns();

} // namespace zavoriz
