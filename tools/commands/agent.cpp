// zavoriz-tool tool-run and http-api: one local tool of the assistant, and the local HTTP API,
// over the data of $HOME.
#include "commands/tool_commands.h"

#include "agent/tools/agent_tools.h"
#include "agent/tools/database_schema.h"
#include "agent/tools/mcp.h"
#include "data/database.h"
#include "http_api/http_api_server.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "settings/settings_repository.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace zavoriz::tool {

// tool-run NAME [ARGS_JSON]: the result's JSON form; exit 1 when the run failed.
int toolRun(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2)
        return printJsonError(QStringLiteral("tool-run takes a tool name and an optional JSON object of arguments"));
    // With the tool name alone, the run gets this empty map, so the tool sees an object whether or
    // not arguments were given.
    Value args = Value(ValueMap{});
    if (arguments.size() == 2) {
        QString error;
        const std::optional<Value> json = Value::parseJson(arguments[1].toUtf8(), &error);
        // Two cases end here. Text that does not parse leaves json empty, and error holds the
        // parser's reason. Text such as [1] parses but is a list, so the fixed words stand in for
        // a parser message that does not exist.
        if (!json || !json->isMap())
            return printJsonError(QStringLiteral("The arguments are not a JSON object: ") + (json ? QStringLiteral("not an object") : error));
        args = *json;
    }
    const QString directory = getZavorizAppDirectory().result();
    if (directory.isEmpty())
        return printJsonError(QStringLiteral("No application directory"));
    ZavorizDatabase database(directory);
    FileCustomMetricRepository metrics(directory);
    FileCustomScriptRepository scripts(metrics, directory);
    // The services hold plain pointers to the locals of this function. The database and both
    // repositories are declared first, so they are destroyed after everything that points at them.
    AgentToolServices services{&database, directory};
    services.queryContext.database = &database;
    services.queryContext.customMetrics = &metrics;
    services.queryContext.scripts = &scripts;
    // The evaluator takes the query context, and the context then points back at the evaluator.
    // That is why the database, metrics and scripts go in first and the last pointer is set once
    // the evaluator exists.
    TemporalCustomMetricEvaluator temporal(&metrics, &scripts, services.queryContext);
    services.queryContext.temporalEvaluator = &temporal;
    // No windows here: the open tools answer that they cannot open one.
    MCP registry;
    registerAgentTools(registry, services);
    const QFuture<ToolExecutionResult> run = registry.execute(ToolCall{arguments[0], args, std::nullopt});
    // Waiting here keeps the services on this stack frame alive for as long as the tool runs.
    awaitFuture(run);
    const ToolExecutionResult result = run.result();
    // A failed run prints its JSON form as well; the exit status is what sets the two outcomes
    // apart.
    printJsonLine(result.toJson());
    return result.isSuccess() ? 0 : 1;
}

// schema-json: the description of the current schema that the SQL tool checks columns against
// (schema/zavoriz_schema_v<version>.json).
int schemaJson(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return printJsonError(QStringLiteral("schema-json takes no arguments"));
    std::printf("%s\n", currentSchemaDescription().toJsonText(2).constData());
    return 0;
}

// http-api [--port N] [--user U --password P]: serves on 127.0.0.1 until SIGTERM or SIGINT.
int httpApi(const QStringList &arguments)
{
    int port = 19001;
    std::optional<QString> user, password;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Each option takes a value, so this test comes before the name is looked at. An unknown
        // word in last place is therefore reported as needing a value, not as an unknown option.
        if (i + 1 >= arguments.size())
            return printJsonError(QStringLiteral("%1 needs a value").arg(a));
        const QString value = arguments[++i];
        if (a == QLatin1String("--port")) {
            bool ok = false;
            port = value.toInt(&ok);
            // ok has to be tested too, since toInt gives 0 for text that is no number, and 0 lies
            // within the accepted range.
            if (!ok || port < 0 || port > 65535)
                return printJsonError(QStringLiteral("--port takes a port number"));
        } else if (a == QLatin1String("--user")) {
            user = value;
        } else if (a == QLatin1String("--password")) {
            password = value;
        } else {
            return printJsonError(QStringLiteral("unknown option ") + a);
        }
    }
    // Presence is compared, not content: an empty string given as a value still counts as given.
    // Later code relies on this pairing when it reads the password after testing the user alone.
    if (user.has_value() != password.has_value())
        return printJsonError(QStringLiteral("--user and --password go together"));
    // The server's threads inherit the mask, so the signals reach sigwait below only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This has to come before the server starts its threads. A thread created with the signals
    // unblocked could receive SIGTERM with its default action, which ends the process without
    // reaching server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const QString directory = getZavorizAppDirectory().result();
    if (directory.isEmpty())
        return printJsonError(QStringLiteral("No application directory"));
    ZavorizDatabase database(directory);
    FileCustomMetricRepository metrics(directory);
    FileCustomScriptRepository scripts(metrics, directory);
    HttpApiServices services;
    services.database = &database;
    services.dataDirectory = directory;
    services.queryContext.database = &database;
    services.queryContext.customMetrics = &metrics;
    services.queryContext.scripts = &scripts;
    TemporalCustomMetricEvaluator temporal(&metrics, &scripts, services.queryContext);
    services.queryContext.temporalEvaluator = &temporal;
    // Stays empty when no user was given, and the server is then built without any credentials
    // settings.
    std::optional<HttpServerSettings> authentication;
    if (user) {
        HttpServerSettings settings;
        settings.enabled = true;
        settings.username = *user;
        settings.setPassword(*password);
        authentication = settings;
    }
    HttpApiServer server(port, authentication, services);
    try {
        server.start();
    } catch (const std::exception &e) {
        return printJsonError(QString::fromUtf8(e.what()));
    }
    printJsonLine(Value::map({{"listening", server.url()}}));
    // Output to a pipe is buffered in blocks, and the process is about to sleep in sigwait.
    // Without the flush, a parent process waiting for the listening line might not see it until
    // the server ends.
    std::fflush(stdout);
    int received = 0;
    // A stop signal that arrived after the mask was set stays pending and is taken here at once,
    // so one sent during start-up is not lost.
    sigwait(&stopSignals, &received);
    // Stopped explicitly while the database, repositories and evaluator that the services point at
    // still exist.
    server.stop();
    return 0;
}

}  // namespace zavoriz::tool
