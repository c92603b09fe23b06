/*
 * Drives the session explorer's state object without its window. One command loads the sessions,
 * optionally flips the sort order, filters the months and prints them; the other fills the
 * workbench from ids and prints its entries. In both, the state works asynchronously over a
 * database whose directory is asked for through a provider, so its future must be awaited before
 * its lists are read. Wrong arguments give exit code 2, a failed load 1.
 */
#include "commands/tool_commands.h"

#include "data/database.h"
#include "settings/settings_repository.h"
#include "training/session_explorer/session_explorer_state.h"

#include <QElapsedTimer>

#include <cstdio>

namespace zavoriz::tool {

// Loads, groups, sorts and filters the sessions as the explorer does: one JSON line per shown
// month, then one with the counts and the time the load and grouping took.
int explorerList(const QStringList &arguments)
{
    bool ascending = false;
    QString filter;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--ascending"))
            ascending = true;
        else if (arguments[i] == QLatin1String("--filter") && i + 1 < arguments.size())
            filter = arguments[++i];
        else {
            std::fprintf(stderr, "explorer-list takes [--ascending] [--filter TEXT]\n");
            return 2;
        }
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    SessionExplorerState state(database);
    QElapsedTimer timer;
    timer.start();
    awaitFuture(state.loadTrainingSessions());
    // The state keeps a failed load as text, so it has to be checked before the lists are used.
    if (!state.loadError().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(state.loadError()));
        return 1;
    }
    // The state is switched by a toggle, not set to a direction, so this relies on a fresh state
    // starting in descending order and must run only once.
    if (ascending)
        state.toggleSortOrder();
    const SessionMonths shown = filterSessionMonths(state.sessions(), state.sessionsByMonth(), filter);
    // Read before printing, so output speed does not count. The sorting and filtering above are
    // included in the time.
    const qint64 elapsed = timer.elapsed();
    for (const SessionMonth &month : shown) {
        ValueList sessions;
        for (int index : month.sessions) {
            // A month holds positions in state.sessions(), not the sessions themselves. They are
            // valid only while that list keeps its order, so nothing may sort or reload between
            // filtering and this loop.
            const TrainingSessionSearchResult &s = state.sessions()[size_t(index)];
            ValueList tags;
            for (const TrainingSessionSearchTag &tag : s.tags)
                tags.push_back(tag.name());
            sessions.push_back(ValueMap{{QStringLiteral("id"), s.id},
                                        {QStringLiteral("title"), s.type},
                                        {QStringLiteral("metrics"), sessionMetricsLine(s)},
                                        {QStringLiteral("tags"), tags}});
        }
        const Value line = ValueMap{{QStringLiteral("month"), month.key},
                                    {QStringLiteral("title"), monthTitle(month.key)},
                                    {QStringLiteral("sessions"), sessions}};
        printJsonLine(line);
    }
    // "sessions" counts everything loaded, while "months" counts only what the filter left, so the
    // two need not match the lines above.
    const Value summary = ValueMap{{QStringLiteral("sessions"), qint64(state.sessions().size())},
                                   {QStringLiteral("months"), qint64(shown.size())},
                                   {QStringLiteral("withoutStart"), state.sessionsWithoutStart()},
                                   {QStringLiteral("ms"), elapsed}};
    printJsonLine(summary);
    return 0;
}

// Adds the sessions to a workbench as the explorer's "Add all" does and prints each entry's
// domain-prefixed map, one JSON line each, in workbench order.
int workbenchMap(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "workbench-map takes SESSION_ID...\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    SessionExplorerState state(database);
    awaitFuture(state.addMultipleToWorkbench(arguments));
    for (const TrainingSessionWorkbenchData &entry : state.workbenchSessions())
        printJsonLine(entry.toMapDomainPrefixed());
    return 0;
}

} // namespace zavoriz::tool
