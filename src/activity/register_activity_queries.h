#pragma once

namespace zavoriz {

// Plugs the daily activity into the query pipelines: the "activity" fetch of the metric query
// (selected columns as rows) and of the scripts' history query (the unified daily records), and
// the Polar activity table of the metric catalogue. Start-up only, before the first query.
void registerActivityQueries();

} // namespace zavoriz
