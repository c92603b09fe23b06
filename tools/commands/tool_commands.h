#pragma once

#include "utils/await_future.h"

#include <QFuture>
#include <QStringList>

#include <exception>
#include <type_traits>

namespace zavoriz {
class Value;
}

namespace zavoriz::tool {

// One JSON value on a line of stdout.
void printJsonLine(const Value &value);
// Prints {"error": message} on a line of stdout and returns the failure exit status, 1.
int printJsonError(const QString &message);
// For a command's catch (...): prints what failed on stderr (a database error by its message) and
// returns 1. An exception that is neither a database error nor a standard one goes on.
int printFailure(std::exception_ptr error);

using zavoriz::awaitFuture;

// awaitFuture, then the future's result; a void future's failure is rethrown the same way.
template <typename T>
T awaitResult(QFuture<T> future)
{
    awaitFuture(future);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Each subcommand gets the arguments after its name and returns the process exit status.
// It prints its output on stdout and its diagnostics on stderr.
using Command = int (*)(const QStringList &arguments);

struct CommandEntry {
    const char *name;
    const char *usage;
    Command run;
};

int chatMarkers(const QStringList &arguments);
int dailyQuery(const QStringList &arguments);
int dartRun(const QStringList &arguments);
int dashboards(const QStringList &arguments);
int timeRange(const QStringList &arguments);
int dataIntegrations(const QStringList &arguments);
int dbOpen(const QStringList &arguments);
int explorerList(const QStringList &arguments);
int explore(const QStringList &arguments);
int savedViews(const QStringList &arguments);
int fitDump(const QStringList &arguments);
int graphSeries(const QStringList &arguments);
int iCloud(const QStringList &arguments);
int importFiles(const QStringList &arguments);
int importArchive(const QStringList &arguments);
int jsonCheck(const QStringList &arguments);
int listMetrics(const QStringList &arguments);
int logParse(const QStringList &arguments);
int mapGroups(const QStringList &arguments);
int queryRows(const QStringList &arguments);
int readWidgets(const QStringList &arguments);
int search(const QStringList &arguments);
int ouraTagSync(const QStringList &arguments);
int planningCalendar(const QStringList &arguments);
int schemaJson(const QStringList &arguments);
int scriptTest(const QStringList &arguments);
int sessionStats(const QStringList &arguments);
int syncIntegration(const QStringList &arguments);
int tags(const QStringList &arguments);
int sleepQuery(const QStringList &arguments);
int sleepRows(const QStringList &arguments);
int appleSleep(const QStringList &arguments);
int workbenchMap(const QStringList &arguments);
int updateCheck(const QStringList &arguments);
int wellnessDump(const QStringList &arguments);
int workoutExport(const QStringList &arguments);
int toolRun(const QStringList &arguments);
int httpApi(const QStringList &arguments);
int widgetData(const QStringList &arguments);

}  // namespace zavoriz::tool
