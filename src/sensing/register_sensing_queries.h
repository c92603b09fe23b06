#pragma once

namespace zavoriz {

// Plugs the body sensing into the query pipelines: the "sensing" fetch of the metric query and of
// the scripts' history query, and the Polar sensing table of the metric catalogue. Start-up only,
// before the first query.
void registerSensingQueries();

} // namespace zavoriz
