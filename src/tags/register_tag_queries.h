#pragma once

namespace zavoriz {

// Plugs the tags into the scripts' history query, which reads the tags of every range it is
// asked for. Start-up only, before the first query.
void registerTagQueries();

} // namespace zavoriz
