#include "commands/tool_commands.h"

#include "chat/chat_markers.h"

#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

// Prints the segments of a message text (markdown pieces and widget markers), one JSON line each.
int chatMarkers(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: zavoriz-tool chat-markers FILE\n");
        return 2;
    }
    QFile file(arguments[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot open\n", qPrintable(arguments[0]));
        return 1;
    }
    for (const ChatSegment &segment : splitChatSegments(QString::fromUtf8(file.readAll())))
        printJsonLine(chatSegmentToJson(segment));
    return 0;
}

}  // namespace zavoriz::tool
