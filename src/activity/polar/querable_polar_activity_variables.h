#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The Polar daily activity metrics of the catalogue ("polar.activity.<metric>"), 15 entries, in catalogue order. Built once on first use; any thread.
const std::vector<ZavorizQuerableMetric> &polarQuerableActivityColumns();

}  // namespace zavoriz
