/*
 * Presents the synchronisation controller through the interface the shell reads. The controller's
 * two change signals are passed on as this object's own, and the getters read the controller
 * afresh on each call, so no progress is cached here. Once the controller is gone, they report
 * that nothing is syncing.
 */
#include "app/sync_progress_adapter.h"

#include "integrations/sync_loading_controller.h"

namespace zavoriz {

SyncLoadingProgressSource::SyncLoadingProgressSource(SyncLoadingController &controller, QObject *parent)
    : SyncProgressSource(parent), m_controller(&controller)
{
    // The signal carries the state read back through isSyncing(), so listeners get the same answer
    // as a direct call.
    connect(&controller, &SyncLoadingController::isSyncingChanged, this,
            [this] { emit isSyncingChanged(isSyncing()); });
    connect(&controller, &SyncLoadingController::syncProgressChanged, this, [this] { emit progressChanged(); });
}

bool SyncLoadingProgressSource::isSyncing() const
{
    // The QPointer turns null when the controller is destroyed, which makes this false instead of
    // a dangling access.
    return m_controller && m_controller->isSyncing();
}

bool SyncLoadingProgressSource::isIntegrationSyncing(const QString &integration) const
{
    return m_controller && m_controller->isSyncingIntegration(integration);
}

QMap<QString, QList<SyncProgressEntry>> SyncLoadingProgressSource::getAllSyncProgress() const
{
    QMap<QString, QList<SyncProgressEntry>> result;
    if (!m_controller)
        return result;
    // An integration without entries still gets its key, with an empty list.
    for (const auto &[name, entries] : m_controller->getAllSyncProgress()) {
        QList<SyncProgressEntry> converted;
        for (const SyncDataTypeProgress &entry : entries) {
            // Syncing is the starting value, so any status other than Completed or Failed is shown
            // as still running.
            SyncProgressEntry::Status status = SyncProgressEntry::Status::Syncing;
            if (entry.status == SyncDataTypeStatus::Completed)
                status = SyncProgressEntry::Status::Completed;
            else if (entry.status == SyncDataTypeStatus::Failed)
                status = SyncProgressEntry::Status::Failed;
            converted.append({status, entry.getDisplayText()});
        }
        result.insert(name, converted);
    }
    return result;
}

} // namespace zavoriz

#include "moc_sync_progress_adapter.cpp"
