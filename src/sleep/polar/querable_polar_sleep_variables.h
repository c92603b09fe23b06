#pragma once

#include "core/zavoriz_querable_metric.h"

#include <vector>

namespace zavoriz {

// The catalogue entries of the queryable Polar sleep metrics, built once. Only the weekday
// entries are categories; only the two sample entries have readings through the night.
const std::vector<ZavorizQuerableMetric> &querablePolarSleepColumns();

} // namespace zavoriz
