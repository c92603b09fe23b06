/*
 * Holds the shared output helpers of the subcommands: JSON lines for stdout, failure text for
 * stderr, and the status 1 that goes with them.
 */
#include "commands/tool_commands.h"

#include "core/value.h"
#include "data/database_error.h"

#include <cstdio>

namespace zavoriz::tool {

void printJsonLine(const Value &value)
{
    std::printf("%s\n", value.toJsonText().constData());
}

int printJsonError(const QString &message)
{
    printJsonLine(Value::map({{QStringLiteral("error"), message}}));
    return 1;
}

int printFailure(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to reach the exception's type, which selects the handler below.
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

}  // namespace zavoriz::tool
