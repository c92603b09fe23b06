#include "commands/tool_commands.h"

#include "data/database.h"
#include "data/search/generic_search.h"
#include "settings/settings_repository.h"

#include <cstdio>

namespace zavoriz::tool {

// The generic search over the app's database: one compact JSON line per result, newest first.
int search(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fprintf(stderr, "search takes one QUERY\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    try {
        for (const Value &result : performGenericSearch(database, arguments.front()).result())
            printJsonLine(result);
        return 0;
    } catch (...) {
        return printFailure(std::current_exception());
    }
}

} // namespace zavoriz::tool
