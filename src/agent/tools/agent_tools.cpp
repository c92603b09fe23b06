/*
 * Binds the assistant's tool names to lambdas that call the functions doing the work and hand them
 * what they need. Nothing runs during registration: a lambda starts its tool when MCP::execute
 * picks it by name and passes the call's arguments. The lambdas hold copies of the pointers, the
 * directory and the callbacks, so the services object may go away afterwards, but a change made to
 * it later has no effect on tools already registered.
 */
#include "agent/tools/agent_tools.h"

#include "agent/tools/mcp.h"
#include "agent/tools/sport_types_tool.h"
#include "agent/tools/sqlite_query_tool.h"
#include "agent/tools/template_tools.h"
#include "agent/tools/view_tools.h"
#include "agent/tools/zavoriz_query_tool.h"
#include "utils/future_chain.h"

#include <stdexcept>

namespace zavoriz {

namespace {

// Reports the missing database through the future, the same way a tool's own later failure
// arrives, so MCP::execute turns it into a failed result instead of the caller seeing an
// exception.
QFuture<Value> noDatabase()
{
    return failedFuture<Value>(std::make_exception_ptr(std::runtime_error("The database is not available")));
}

}  // namespace

void registerAgentTools(MCP &registry, const AgentToolServices &services)
{
    ZavorizDatabase *database = services.database;
    const QString directory = services.dataDirectory;
    // Works on a copy because services is const and the database may have to be filled in below.
    MetricQueryContext query = services.queryContext;
    if (!query.database)
        query.database = database;
    // The view tools get services.database itself, even when the query context carries a different
    // one.
    ViewToolServices views{database, query.scripts, query.trainingZones, services.openView};

    registry.registerTool(QStringLiteral("sqlite_query"), [database](const Value &arguments) {
        return database ? sqliteQueryTool(*database, arguments) : noDatabase();
    });
    // Tests the context's own database, so this tool still works when services.database is null
    // but the context brought one.
    registry.registerTool(QStringLiteral("zavoriz_query"), [query](const Value &arguments) {
        return query.database ? zavorizQueryTool(query, arguments) : noDatabase();
    });
    registry.registerTool(QStringLiteral("show_widget"), [](const Value &arguments) { return showWidgetTool(arguments); });
    registry.registerTool(QStringLiteral("create_training_template"),
                          [directory](const Value &arguments) { return createTrainingTemplateTool(directory, arguments); });
    registry.registerTool(QStringLiteral("list_training_templates"),
                          [directory](const Value &) { return listTrainingTemplatesTool(directory); });
    registry.registerTool(QStringLiteral("schedule_training_session"),
                          [directory](const Value &arguments) { return scheduleTrainingSessionTool(directory, arguments); });
    registry.registerTool(QStringLiteral("get_users_sport_types"), [database](const Value &) {
        return database ? getUsersSportTypesTool(*database) : noDatabase();
    });
    registry.registerTool(QStringLiteral("get_training_session_by_id"),
                          [views](const Value &arguments) { return getTrainingSessionByIdTool(views, arguments); });
    registry.registerTool(QStringLiteral("open_sleep_session"),
                          [views](const Value &arguments) { return openSleepSessionTool(views, arguments); });
    registry.registerTool(QStringLiteral("open_training_session"),
                          [views](const Value &arguments) { return openTrainingSessionTool(views, arguments); });
    registry.registerTool(QStringLiteral("open_daily_activity"),
                          [views](const Value &arguments) { return openDailyActivityTool(views, arguments); });
}

}  // namespace zavoriz
