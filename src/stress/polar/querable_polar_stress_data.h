#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The Polar cardio-load metrics of the catalogue ("polar.stress.<metric>"), 7 entries, in catalogue order. Built once on first use; any thread.
const std::vector<ZavorizQuerableMetric> &polarQuerableStressColumns();

}  // namespace zavoriz
