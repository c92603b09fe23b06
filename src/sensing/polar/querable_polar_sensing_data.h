#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The Polar body-sensing metrics of the catalogue ("polar.sensing.<metric>"), 13 entries, in catalogue order. Built once on first use; any thread.
const std::vector<ZavorizQuerableMetric> &polarQuerableSensingColumns();

}  // namespace zavoriz
