#pragma once

namespace zavoriz {

// Plugs the daily stress and cardio load into the query pipelines: the "stress" fetch of the
// metric query and of the scripts' history query, and the Polar stress table of the metric
// catalogue. Start-up only, before the first query.
void registerStressQueries();

} // namespace zavoriz
