/*
 * Keeps the import text and the running flag of the Apple Health page in step with the
 * synchronisation progress. Progress signals lead to refresh, which reads the whole state anew and
 * emits importStatusChanged on a difference. The constructor ends with a refresh, so both values
 * are set before the first signal.
 */
#include "integrations/apple_health/apple_health_integration_info_controller.h"

#include "providers/integrations.h"
#include "integrations/sync_loading_controller.h"

namespace zavoriz {

AppleHealthIntegrationInfoController::AppleHealthIntegrationInfoController(SyncLoadingController &progress,
                                                                           QObject *parent)
    : QObject(parent), m_progress(progress)
{
    const QString name = AvailableIntegration::appleHealth().name;
    connect(&progress, &SyncLoadingController::syncProgressChanged, this, [this, name](const QString &changed) {
        if (changed == name)
            refresh();
    });
    connect(&progress, &SyncLoadingController::syncingIntegrationsChanged, this, [this] { refresh(); });
    connect(&progress, &SyncLoadingController::lastSyncTimesChanged, this, [this] { refresh(); });
    refresh();
}

QString AppleHealthIntegrationInfoController::permissionStatus() const
{
    return QStringLiteral("HealthKit is not available on this computer: the import reads an export of your Apple "
                          "Health data, so no permission is needed.");
}

void AppleHealthIntegrationInfoController::refresh()
{
    const QString name = AvailableIntegration::appleHealth().name;
    const bool importing = m_progress.isSyncingIntegration(name);
    const std::optional<SyncDataTypeProgress> progress = m_progress.progress(name, DomainType::Sensing);
    QString status;
    // A message counts while the import runs or after a failure; one left over from a finished
    // import gives way to the last import time.
    if (progress && progress->statusMessage &&
        (importing || progress->status == SyncDataTypeStatus::Failed)) {
        status = *progress->statusMessage;
    } else if (const std::optional<QDateTime> last = m_progress.lastSyncTime(name)) {
        status = QStringLiteral("Last import: ") + last->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    } else {
        status = QStringLiteral("No import yet");
    }
    // The flag is compared too, since it can flip while the text stays the same. Both members are
    // stored before the signal, so its receivers read the new state.
    if (status == m_importStatus && importing == m_importing)
        return;
    m_importStatus = status;
    m_importing = importing;
    emit importStatusChanged();
}

}  // namespace zavoriz

#include "moc_apple_health_integration_info_controller.cpp"
