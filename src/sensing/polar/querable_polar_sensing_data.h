#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The catalogue entries of the queryable Polar body-sensing metrics (13), built once. The variables
// name keys of the unified sensing records, not table columns.
const std::vector<ZavorizQuerableMetric> &polarQuerableSensingColumns();

} // namespace zavoriz
