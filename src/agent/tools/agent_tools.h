#pragma once

#include "core/metric_query_context.h"
#include "navigation/view_request.h"

#include <QString>

#include <functional>

namespace zavoriz {

class MCP;
class ZavorizDatabase;

// What the local tools read. The planner's JSON stores live in `dataDirectory`; each call opens
// store instances of its own there. `queryContext` answers the metric query (its database is
// `database` when unset); `openView` reaches the window manager (the open tools fail without
// it). The pointees outlive the registry.
struct AgentToolServices {
    ZavorizDatabase *database = nullptr;
    QString dataDirectory;
    MetricQueryContext queryContext;
    std::function<void(const ViewRequest &request)> openView;
};

// Fills the registry with the eleven tools in their fixed order: "sqlite_query",
// "zavoriz_query", "show_widget", "create_training_template", "list_training_templates",
// "schedule_training_session", "get_users_sport_types", "get_training_session_by_id",
// "open_sleep_session", "open_training_session", "open_daily_activity".
void registerAgentTools(MCP &registry, const AgentToolServices &services);

}  // namespace zavoriz
