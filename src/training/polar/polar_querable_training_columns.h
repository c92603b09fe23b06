#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The Polar training metrics of the catalogue ("polar.training.<metric>"), in catalogue order;
// 53 entries ("position_samples" twice). Built once on first use; any thread.
const std::vector<ZavorizQuerableMetric> &polarQuerableTrainingColumns();

} // namespace zavoriz
