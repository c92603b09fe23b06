#pragma once

#include "agent/api/chat_qanda.h"

#include <QFuture>

namespace zavoriz {

class ServiceRegistry;
class ZavorizDatabase;
struct SettingsModel;
struct StorageEnvironment;

// The start-up step of the assistant's core: starts the local HTTP API when the settings enable
// it (a failure is logged and the app goes on), then fills the tool registry and registers the
// one agent service (MCPService) for every chat. UI thread.
QFuture<void> startHttpApiAndAgent(ServiceRegistry &registry, const SettingsModel &settings,
                                   const StorageEnvironment &storage);

// The assistant backend as the registry's services give it: the account's token, the built-in
// base address, the user's custom assistant address, and error notices as toasts of the
// registry's ToastService (looked up per notice).
AssistantBackendConfig assistantBackendFrom(ServiceRegistry &registry);

// The add-widget panel's question call: that backend, the integrations with data (the cached
// lookup, asked of the database at most every 30 s) and the account's linked ones.
ChatQandAService::Config chatQandAConfigFrom(ServiceRegistry &registry, ZavorizDatabase &database);

}  // namespace zavoriz
