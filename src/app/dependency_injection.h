#pragma once

#include "settings/settings_repository.h"

#include <QFuture>

namespace zavoriz {

class ServiceRegistry;

// Fills the registry with the app's long-lived services, repositories and page controllers,
// in one fixed order (see the list in dependency_injection.cpp: later rows may look up only
// earlier ones). Runs on the UI thread during start-up and awaits nothing; the future is
// finished when it returns. A constructor that throws ends it with that exception.
// `storage` gives the folders (the system's unless a test passes its own).
QFuture<void> initializeDependencies(ServiceRegistry &registry,
                                     const StorageEnvironment &storage = StorageEnvironment::system());

}  // namespace zavoriz
