#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The catalogue entries of the queryable Polar cardio-load metrics (7), built once. The variables
// name keys of the unified stress records, not table columns.
const std::vector<ZavorizQuerableMetric> &polarQuerableStressColumns();

} // namespace zavoriz
