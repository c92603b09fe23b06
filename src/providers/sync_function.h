#pragma once

#include "providers/integrations.h"

#include <QDateTime>
#include <QFuture>

#include <functional>

namespace zavoriz {

class ServiceRegistry;

// The range a synchronisation covers, as local times; each run reads it its own way.
struct SyncDateRange {
    QDateTime start;
    QDateTime end;

    // From `days` days before now to now.
    static SyncDateRange lastDays(int days);

    bool operator==(const SyncDateRange &) const = default;
};

// Synchronises one integration over a range; the future ends when that run has ended, with the
// run's error when it failed. The app's one instance is registered by its type under the tag
// syncFunctionTag; every caller goes through it.
using SyncFunction = std::function<QFuture<void>(const AvailableIntegration &, const SyncDateRange &)>;

inline constexpr char syncFunctionTag[] = "syncFunction";

// A function that calls the registered synchronisation function, looked up at each call (so it
// may be made before the registry holds it). Without one registered, a call logs a warning and
// ends at once.
SyncFunction registeredSyncFunction(ServiceRegistry &registry);
SyncFunction registeredSyncFunction();

}  // namespace zavoriz
