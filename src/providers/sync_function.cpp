/*
 * Gives callers a synchronisation function that forwards to the registered one, and builds the
 * ranges to pass to it.
 */
#include "providers/sync_function.h"

#include "core/service_registry.h"
#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

SyncDateRange SyncDateRange::lastDays(int days)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Widening to qint64 comes first because the seconds overflow a 32-bit int from 24856 days on.
    // The days are spans of 24 hours, so the local clock time shifts when daylight saving changes
    // in between.
    return {now.addSecs(-qint64(days) * 24 * 3600), now};
}

SyncFunction registeredSyncFunction(ServiceRegistry &registry)
{
    // The registry is captured by reference and must outlive the returned function.
    return [&registry](const AvailableIntegration &entry, const SyncDateRange &range) {
        if (SyncFunction *sync = registry.find<SyncFunction>(QString::fromLatin1(syncFunctionTag)))
            return (*sync)(entry, range);
        getLogger(QStringLiteral("sync"))
            .warning(QStringLiteral("No synchronisation function is registered; %1 is not synchronised").arg(entry.name));
        return QtFuture::makeReadyFuture();
    };
}

SyncFunction registeredSyncFunction()
{
    return registeredSyncFunction(ServiceRegistry::instance());
}

}  // namespace zavoriz
