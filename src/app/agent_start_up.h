#pragma once

#include <QFuture>

namespace zavoriz {

class ServiceRegistry;
struct SettingsModel;
struct StorageEnvironment;

// The start-up step of the assistant's core: starts the local HTTP API when the settings enable
// it (a failure is logged and the app goes on), then fills the tool registry and registers the
// one agent service (MCPService) for every chat. UI thread.
QFuture<void> startHttpApiAndAgent(ServiceRegistry &registry, const SettingsModel &settings,
                                   const StorageEnvironment &storage);

}  // namespace zavoriz
