#pragma once

namespace zavoriz {

// Plugs the training sessions into the query pipelines: the "training" fetch of the metric query
// and of the scripts' history query, and the Polar training table of the metric catalogue.
// Start-up only, before the first query.
void registerTrainingQueries();

} // namespace zavoriz
