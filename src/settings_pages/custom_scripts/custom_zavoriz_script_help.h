#pragma once

#include <QString>

namespace zavoriz {

// The help text of the script editor (Markdown): how scripts are written, their two types, the
// data they get, what they return, an example and notes. Any thread.
QString customZavorizScriptHelpMarkdown();

}  // namespace zavoriz
