#pragma once

#include "core/value.h"

#include <QFuture>
#include <QString>

namespace zavoriz {

class MCP;
class ZavorizDatabase;

// What the local tools read. The planner's JSON stores live in `dataDirectory`; each call opens
// store instances of its own there. The database outlives the registry.
struct AgentToolServices {
    ZavorizDatabase *database = nullptr;
    QString dataDirectory;
};

// Fills the registry with the tools built so far, in their fixed order: "sqlite_query",
// "list_training_templates", "get_users_sport_types".
void registerAgentTools(MCP &registry, const AgentToolServices &services);

// The "list_training_templates" tool: {"success", "templates" (summaries, newest first),
// "count", "message"}; a failure answers "success" false.
QFuture<Value> listTrainingTemplatesTool(const QString &dataDirectory);

}  // namespace zavoriz
