#pragma once

namespace zavoriz {

// Plugs the custom metrics into the metric query: the reader of their formulas' variables and
// the fetch of the manually entered values. Start-up only, before the first query.
void registerCustomMetricQueries();

} // namespace zavoriz
