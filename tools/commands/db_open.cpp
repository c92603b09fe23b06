#include "commands/tool_commands.h"

#include "data/database.h"
#include "settings/settings_repository.h"

#include <cstdio>

namespace zavoriz::tool {

// Opens (creating or upgrading) the database of the application directory exactly as the app
// does at its first statement, then prints the schema version it ended at
// (the file's path goes to stderr).
int dbOpen(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "db-open takes no arguments\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    try {
        const SqlRows rows = database.select(QStringLiteral("PRAGMA user_version")).result();
        std::fprintf(stderr, "%s\n", qPrintable(database.filePath()));
        std::printf("%lld\n",
                    static_cast<long long>(rows.at(0).value(QStringLiteral("user_version")).toInt()));
        return 0;
    } catch (...) {
        return printFailure(std::current_exception());
    }
}

} // namespace zavoriz::tool
