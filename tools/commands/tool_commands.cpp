#include "commands/tool_commands.h"

#include "core/value.h"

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

}  // namespace zavoriz::tool
