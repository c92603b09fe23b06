/*
 * Reads a whole log file into memory, parses it in one go and prints the entries followed by their
 * totals. Both outputs come from the same parsed list, so the totals describe exactly the lines
 * printed before them.
 */
#include "commands/tool_commands.h"

#include "application_logs/application_log.h"
#include "core/value.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

// Parses a log file as the log viewer does: one JSON line per entry, in file order
//   {"timestamp":"...","level":"WARNING","tag":"T","message":"..."}
// then {"total":n,"errors":e,"warnings":w,"info":i}.
int logParse(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: log-parse FILE\n");
        return 2;
    }
    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(arguments.first()), qPrintable(file.errorString()));
        return 1;
    }
    // Bytes that are not valid UTF-8 become replacement characters, so a damaged log is still
    // parsed.
    const QString text = QString::fromUtf8(file.readAll());
    // The clock is read once, so the whole text is parsed against a single moment.
    const QList<ApplicationLog> logs =
        parseLogText(text, ApplicationLog::toWallClockMs(QDateTime::currentDateTime()));
    for (const ApplicationLog &log : logs) {
        // A missing tag is passed as a default Value, not as an empty string, which keeps the two
        // cases apart.
        const Value entry = Value::map({{QStringLiteral("timestamp"), log.timestampText()},
                                        {QStringLiteral("level"), log.levelName()},
                                        {QStringLiteral("tag"), log.tag ? Value(*log.tag) : Value()},
                                        {QStringLiteral("message"), log.message}});
        printJsonLine(entry);
    }
    // Stands outside the loop, so a list without entries still gets its summary line.
    const LogCounts counts = countLogs(logs);
    std::printf("%s\n", Value::map({{QStringLiteral("total"), int64_t(counts.total)},
                                    {QStringLiteral("errors"), int64_t(counts.errors)},
                                    {QStringLiteral("warnings"), int64_t(counts.warnings)},
                                    {QStringLiteral("info"), int64_t(counts.info)}})
                            .toJsonText()
                            .constData());
    return 0;
}

} // namespace zavoriz::tool
