#include "agent/tools/agent_tools.h"

#include "agent/tools/mcp.h"
#include "agent/tools/sport_types_tool.h"
#include "agent/tools/sqlite_query_tool.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

Value templateToolSummary(const TrainingSessionTemplate &t)
{
    ValueList tags;
    for (const QString &tag : t.tagIds)
        tags.push_back(tag);
    return Value::map({{QStringLiteral("id"), t.id},
                       {QStringLiteral("title"), t.title},
                       {QStringLiteral("description"), t.description ? Value(*t.description) : Value()},
                       {QStringLiteral("type"), workoutTypeName(t.workoutType)},
                       {QStringLiteral("time"), t.totalTimePlanned ? Value(*t.totalTimePlanned) : Value()},
                       {QStringLiteral("distance"), t.distancePlanned ? Value(*t.distancePlanned) : Value()},
                       {QStringLiteral("createdDate"), formatIsoDateTime(t.createdDate)},
                       {QStringLiteral("modifiedDate"), t.modifiedDate ? Value(formatIsoDateTime(*t.modifiedDate)) : Value()},
                       {QStringLiteral("structureSteps"), qint64(t.structure.size())},
                       {QStringLiteral("tagIds"), Value(std::move(tags))}});
}

}  // namespace

QFuture<Value> listTrainingTemplatesTool(const QString &dataDirectory)
{
    // The store instance lives until its read has finished.
    std::shared_ptr<FileTrainingSessionTemplateRepository> templates(new FileTrainingSessionTemplateRepository(dataDirectory),
                                                                     [](QObject *o) { o->deleteLater(); });
    return templates->getTemplates()
        .then([templates](QList<TrainingSessionTemplate> all) {
            getLogger(QStringLiteral("MCP")).info(QStringLiteral("Found %1 training templates").arg(all.size()));
            std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.createdDate > b.createdDate; });
            ValueList summaries;
            for (const TrainingSessionTemplate &t : all)
                summaries.push_back(templateToolSummary(t));
            const qint64 count = qint64(summaries.size());
            return Value::map({{QStringLiteral("success"), true},
                               {QStringLiteral("templates"), Value(std::move(summaries))},
                               {QStringLiteral("count"), count},
                               {QStringLiteral("message"), QStringLiteral("Successfully retrieved %1 training templates").arg(count)}});
        })
        .onFailed([] {
            const QString error = describeException(std::current_exception());
            getLogger(QStringLiteral("MCP")).error(QStringLiteral("Listing the training templates failed"), error);
            return Value::map({{QStringLiteral("success"), false},
                               {QStringLiteral("templates"), Value(ValueList{})},
                               {QStringLiteral("count"), 0},
                               {QStringLiteral("error"), error},
                               {QStringLiteral("message"), QStringLiteral("Failed to list training templates: ") + error}});
        });
}

void registerAgentTools(MCP &registry, const AgentToolServices &services)
{
    ZavorizDatabase *database = services.database;
    const QString directory = services.dataDirectory;
    registry.registerTool(QStringLiteral("sqlite_query"), [database](const Value &arguments) {
        if (!database)
            return failedFuture<Value>(std::make_exception_ptr(std::runtime_error("The database is not available")));
        return sqliteQueryTool(*database, arguments);
    });
    registry.registerTool(QStringLiteral("list_training_templates"),
                          [directory](const Value &) { return listTrainingTemplatesTool(directory); });
    registry.registerTool(QStringLiteral("get_users_sport_types"), [database](const Value &) {
        if (!database)
            return failedFuture<Value>(std::make_exception_ptr(std::runtime_error("The database is not available")));
        return getUsersSportTypesTool(*database);
    });
}

}  // namespace zavoriz
