/*
 * Prints the names of the integrations that have data in the application's database as one JSON
 * list. The query's future is waited for inside the try block, where result() rethrows a stored
 * exception, so a failed query goes to the shared failure printer.
 */
#include "commands/tool_commands.h"

#include "data/data_integrations.h"
#include "data/database.h"
#include "settings/settings_repository.h"

#include <cstdio>

namespace zavoriz::tool {

// The integrations with data in the app's database, as a JSON list: ["oura","polar","garmin"].
int dataIntegrations(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "data-integrations takes no arguments\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    try {
        ValueList names;
        for (const QString &name : getIntegrationsBasedOnDbData(database).result())
            names.push_back(name);
        printJsonLine(Value(std::move(names)));
        return 0;
    } catch (...) {
        return printFailure(std::current_exception());
    }
}

} // namespace zavoriz::tool
