/*
 * Brings up the assistant's services at start-up and builds the configs that connect them to the
 * rest of the app. Once the app directory is known, one continuation starts the local HTTP API,
 * fills the tool registry and then creates the chat and question services; it needs the database
 * and HTTP client to be registered by then. The configs mostly hold callbacks that look services
 * up when called, so an account, settings or toaster may appear or change later.
 */
#include "app/agent_start_up.h"

#include "agent/api/chat_qanda.h"
#include "agent/api/mcp_service.h"
#include "agent/tools/agent_tools.h"
#include "agent/tools/mcp.h"
#include "platform/http_client.h"
#include "app/metric_query_services.h"
#include "core/service_registry.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "app/commands/global_command_service.h"
#include "common_components/toast_service.h"
#include "data/data_integrations.h"
#include "data/database.h"
#include "http_api/http_api_server.h"
#include "settings/settings_provider.h"
#include "settings/settings_repository.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

namespace zavoriz {

namespace {

Logger agentStartUpLog()
{
    return getLogger(QStringLiteral("startup"));
}

}  // namespace

// The callbacks keep a reference to the registry, so it must outlive whatever holds the returned
// config.
AssistantBackendConfig assistantBackendFrom(ServiceRegistry &registry)
{
    AssistantBackendConfig config;
    config.token = [&registry]() -> std::optional<QString> {
        AuthNotifier *account = registry.find<AuthNotifier>();
        return account ? account->idToken() : std::nullopt;
    };
    config.backendBaseAddress = [] { return ZavorizConfig::development().apiBaseUrl; };
    config.assistantAddress = [&registry] {
        if (SettingsNotifier *settings = registry.find<SettingsNotifier>()) {
            const std::optional<QString> custom = settings->settings().customLLMUrl;
            // An empty custom address counts as not set and falls through to the built-in one.
            if (custom && !custom->isEmpty())
                return *custom;
        }
        return ZavorizConfig::development().apiBaseUrl + QStringLiteral("/api");
    };
    // The main window's toaster shows what the toast service announces; without one (a tool
    // run without a window) the notice is at least in the log.
    config.notifyError = [&registry](const QString &title, const QString &message) {
        if (ToastService *toasts = registry.find<ToastService>())
            toasts->showError(title, message);
        else
            getLogger(QStringLiteral("MCPService")).warning(title + QStringLiteral(": ") + message);
    };
    return config;
}

ChatQandAService::Config chatQandAConfigFrom(ServiceRegistry &registry, ZavorizDatabase &database)
{
    ChatQandAService::Config qanda;
    qanda.backend = assistantBackendFrom(registry);
    ServiceRegistry *reg = &registry;
    qanda.integrationNames = [&database, reg] {
        // Continues on the UI thread, so the account service is read there and not on whichever
        // thread finished the lookup.
        return thenIn(cachedGetIntegrationsBasedOnDbData(database), uiThread(), [reg](QStringList names) {
            if (AuthNotifier *account = reg->find<AuthNotifier>(); account && account->userInfo())
                for (const IntegrationWithMethod &integration : account->userInfo()->integrations)
                    names << integration.name;
            // The first of two equal names stays, so the database's names keep their places: A and
            // B from the database with B and C from the account give A, B, C.
            names.removeDuplicates();
            return names;
        });
    };
    // The same test as in the assistantAddress callback. The two must change together, or this
    // answer would no longer match the address in use.
    qanda.hasCustomAssistantAddress = [reg] {
        SettingsNotifier *settings = reg->find<SettingsNotifier>();
        return settings && settings->settings().customLLMUrl && !settings->settings().customLLMUrl->isEmpty();
    };
    return qanda;
}

QFuture<void> startHttpApiAndAgent(ServiceRegistry &registry, const SettingsModel &settings, const StorageEnvironment &storage)
{
    // Copied because the continuation may run after the caller's settings are gone.
    const HttpServerSettings httpServer = settings.httpServer;
    ServiceRegistry *reg = &registry;
    return thenIn(
        getZavorizAppDirectory(storage), registry.lifetime(), [reg, httpServer](const QString &directory) {
            ZavorizDatabase &database = reg->get<ZavorizDatabase>();
            HttpApiServices services;
            services.database = &database;
            services.dataDirectory = directory;
            services.queryContext = metricQueryContextFromRegistry(*reg);
            try {
                // Waiting rethrows a failure stored in the future, so the catch below handles it
                // just like an immediate throw. The assistant's services are set up either way.
                startHttpApiServerFromSettings(httpServer, services).waitForFinished();
            } catch (...) {
                agentStartUpLog().error(QStringLiteral("The local HTTP API did not start"),
                                        describeException(std::current_exception()));
            }

            MCP &tools = reg->registerNow<MCP>(std::make_shared<MCP>());
            AgentToolServices toolServices{&database, directory};
            toolServices.queryContext = metricQueryContextFromRegistry(*reg);
            // The window manager's hooks are set once the root view exists: look them up per call.
            toolServices.openView = [reg](const ViewRequest &request) {
                GlobalCommandService *commands = reg->find<GlobalCommandService>();
                // Both checks are needed: the service can exist before its hook is set, and
                // calling an empty std::function would throw a less helpful error.
                if (!commands || !commands->hooks().openView)
                    throw std::runtime_error("No window can be opened now");
                commands->hooks().openView(request);
            };
            registerAgentTools(tools, toolServices);
            // This service is given the direct database lookup for integrations, while the
            // question service's config uses the cached one.
            reg->registerNow<MCPService>(
                std::make_shared<MCPService>(tools, reg->get<HttpClient>(), assistantBackendFrom(*reg),
                                             [&database] { return getIntegrationsBasedOnDbData(database); }));
            // The add-widget panel's question call.
            reg->registerNow<ChatQandAService>(
                std::make_shared<ChatQandAService>(reg->get<HttpClient>(), chatQandAConfigFrom(*reg, database)));
            getLogger(QStringLiteral("MCP"))
                .info(QStringLiteral("MCP system initialized successfully with %1 tools")
                          .arg(tools.registeredTools().size()));
        });
}

}  // namespace zavoriz
