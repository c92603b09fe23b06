// zavoriz-tool: a developer tool that calls what the app already does, headless.
#include "commands/tool_commands.h"

#include "app/register_feature_queries.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <iterator>

namespace {

using zavoriz::tool::CommandEntry;

// One line per subcommand, in alphabetical order.
constexpr CommandEntry commands[] = {
    {"chat-markers", "FILE", zavoriz::tool::chatMarkers},
    {"daily-query", "records|activity|stress|sensing --from yyyy-MM-dd --to yyyy-MM-dd [--db FILE] "
                    "[--integrations I,...] [--variables V,...] [--samples]", zavoriz::tool::dailyQuery},
    {"dart-run", "FILE --entry NAME [--args JSON]", zavoriz::tool::dartRun},
    {"dashboards", "list | show NAME | import FILE | add-widget NAME FILE | premade T S", zavoriz::tool::dashboards},
    {"data-integrations", "", zavoriz::tool::dataIntegrations},
    {"db-open", "", zavoriz::tool::dbOpen},
    {"explore", "FILE", zavoriz::tool::explore},
    {"explorer-list", "[--ascending] [--filter TEXT]", zavoriz::tool::explorerList},
    {"fit-dump", "[--summary] FILE...", zavoriz::tool::fitDump},
    {"graph-series", "--config FILE --rows FILE [--start ISO --end ISO]", zavoriz::tool::graphSeries},
    {"icloud", "backup|list|restore-if-newer", zavoriz::tool::iCloud},
    {"import", "FILE...", zavoriz::tool::importFiles},
    {"import-archive", "PATH --db FILE [--polar] [--kinds K,...] [--override] [--from yyyy-MM-dd] [--to yyyy-MM-dd]",
     zavoriz::tool::importArchive},
    {"json-check", "FILE...", zavoriz::tool::jsonCheck},
    {"log-parse", "FILE", zavoriz::tool::logParse},
    {"map-groups", "--from DATE --to DATE [--max N] [--options JSON]", zavoriz::tool::mapGroups},
    {"metrics", "[--db FILE]", zavoriz::tool::listMetrics},
    {"oura-tag-sync", "--from yyyy-MM-dd --to yyyy-MM-dd --token-file FILE", zavoriz::tool::ouraTagSync},
    {"query", "[--db FILE] --from DATE --to DATE [--no-combine] [--rollup TYPE TIMEFRAME] [--limit N] [--filter JSON]... [--history] VARIABLE...", zavoriz::tool::queryRows},
    {"script-test", "FILE --name NAME (--session ID | --from DATE --to DATE) [--result VARIABLE]...", zavoriz::tool::scriptTest},
    {"saved-views", "", zavoriz::tool::savedViews},
    {"search", "QUERY", zavoriz::tool::search},
    {"session-stats", "SESSION_ID --from TIME --to TIME [--variables hr,speed,...]", zavoriz::tool::sessionStats},
    {"sync", "NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--token-file FILE]", zavoriz::tool::syncIntegration},
    {"tags", "[--from yyyy-MM-dd --to yyyy-MM-dd | --session ID]", zavoriz::tool::tags},
    {"time-range", "[--now ISO] (--quick NAME | --map JSON)", zavoriz::tool::timeRange},
    {"update-check", "--current VERSION", zavoriz::tool::updateCheck},
    {"wellness-dump", "FILE...", zavoriz::tool::wellnessDump},
    {"sleep-query", "(--date D | --start D --end D | --id ID | --search) [--integration NAME] [--long-sleep-only]",
     zavoriz::tool::sleepQuery},
    {"sleep-rows", "--start D --end D [--long-sleep-only] VARIABLE...", zavoriz::tool::sleepRows},
    {"apple-sleep", "FILE", zavoriz::tool::appleSleep},
    {"widget", "FILE", zavoriz::tool::readWidgets},
    {"widget-data", "WIDGET [--rows ROWS] [--now ISO]", zavoriz::tool::widgetData},
    {"workbench-map", "SESSION_ID...", zavoriz::tool::workbenchMap},
    {"workout-export", "TEMPLATE_JSON OUT.fit [--scheduled ISO8601]", zavoriz::tool::workoutExport},
    {"planning-calendar", "DATE [--week]", zavoriz::tool::planningCalendar},
    {"tool-run", "NAME [ARGS_JSON]", zavoriz::tool::toolRun},
    {"schema-json", "", zavoriz::tool::schemaJson},
    {"http-api", "[--port N] [--user U --password P]", zavoriz::tool::httpApi},
};

// Returns the exit status 2 along with printing the help, so that main can end with "return
// usage()" both for a missing and for an unknown command.
int usage()
{
    std::fprintf(stderr, "usage: zavoriz-tool COMMAND [ARGS...]\n");
    // The help is built from the same table that main dispatches on, so a new row shows up here
    // without further work. Everything goes to stderr, which leaves stdout empty when no command
    // ran.
    for (const CommandEntry &c : commands)
        std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
    return 2;
}

}  // namespace

// Sets up the process, then hands over to exactly one command, whose return value becomes the exit
// status. The setup has to come before the dispatch because it is process-wide: the umask, for
// instance, affects only files created after it, turning a requested mode of 0666 into 0600.
int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    // What the tool writes into the application folder is the user's alone, as the app's files.
    ::umask(S_IRWXG | S_IRWXO);
    // Comes before any command handles local times, such as the current time that workout-export
    // takes as its default schedule.
    zavoriz::pinLocalTimeZone();
    // Lives on main's stack until the command has returned. No event loop is started here, so a
    // command that waits for signals or network replies has to run one itself.
    QCoreApplication app(argc, argv);
    // Qt derives standard locations such as AppDataLocation from this name, so it is set before a
    // command or query can ask for one.
    QCoreApplication::setApplicationName(QStringLiteral("Zavoriz"));
    // Every command may run a query, in-process or through the local HTTP API it serves.
    zavoriz::registerFeatureQueries();
    // Read from Qt rather than argv, which gives decoded strings. Entry 0 is still the program, so
    // a command name needs at least two entries; the check below also keeps at(1) in range.
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return usage();
    const QString name = arguments.at(1);
    // Drops the program and the command name, so a command sees only its own arguments:
    // "zavoriz-tool workout-export a.json b.fit" passes on {a.json, b.fit}. With nothing after the
    // name the list is empty, and the command itself must cope with that.
    arguments = arguments.mid(2);
    for (const CommandEntry &c : commands) {
        // The match is exact and case-sensitive, and the first matching row wins, so names in the
        // table must be unique for each row to be reachable.
        if (name == QLatin1String(c.name))
            return c.run(arguments);
    }
    // Reached only when no row matched, as a match returns from inside the loop.
    std::fprintf(stderr, "unknown command: %s\n", qPrintable(name));
    return usage();
}
