#pragma once

#include "navigation/sync_progress_source.h"

#include <QPointer>

namespace zavoriz {

class SyncLoadingController;

// The synchronisation progress controller as the shell reads it (the top bar's indicator, the
// palette's "Sync Complete" texts). UI thread; registered next to the controller, which
// outlives it in the registry.
class SyncLoadingProgressSource final : public SyncProgressSource {
    Q_OBJECT
public:
    explicit SyncLoadingProgressSource(SyncLoadingController &controller, QObject *parent = nullptr);

    bool isSyncing() const override;
    bool isIntegrationSyncing(const QString &integration) const override;
    QMap<QString, QList<SyncProgressEntry>> getAllSyncProgress() const override;

private:
    QPointer<SyncLoadingController> m_controller;
};

} // namespace zavoriz
