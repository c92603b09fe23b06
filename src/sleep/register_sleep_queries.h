#pragma once

namespace zavoriz {

// Plugs the stored nights into the query pipelines: the "sleep" fetch of the metric query and of
// the scripts' history query, and the Polar sleep table of the metric catalogue. Start-up only,
// before the first query.
void registerSleepQueries();

} // namespace zavoriz
