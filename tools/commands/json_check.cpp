#include "commands/tool_commands.h"

#include "core/value.h"

#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

// Reads each JSON file through the app's Value type and prints it back compact.
int jsonCheck(const QStringList &arguments)
{
    int status = 0;
    for (const QString &path : arguments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot open\n", qPrintable(path));
            status = 1;
            continue;
        }
        QString error;
        const auto value = Value::parseJson(file.readAll(), &error);
        if (!value) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
            status = 1;
            continue;
        }
        std::printf("%s\n", value->toJsonText().constData());
    }
    return status;
}

}  // namespace zavoriz::tool
