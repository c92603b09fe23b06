#pragma once

#include <QObject>
#include <QString>

namespace zavoriz {

class SyncLoadingController;

// What the Apple Health page says about the import: where its data comes from on this machine
// (there is no HealthKit here, so no permission to ask for) and how the last import went or how
// the running one goes, followed from the synchronisation progress. UI thread; owned by the
// service registry.
class AppleHealthIntegrationInfoController final : public QObject {
    Q_OBJECT
public:
    explicit AppleHealthIntegrationInfoController(SyncLoadingController &progress, QObject *parent = nullptr);

    QString permissionStatus() const;
    // The running import's message ("Syncing 17 data types..."), a failed one's error, or the
    // time of the last import ("Last import: 2024-06-10 08:30"; "No import yet").
    const QString &importStatus() const { return m_importStatus; }
    bool isImporting() const { return m_importing; }

signals:
    void importStatusChanged();

private:
    void refresh();

    SyncLoadingController &m_progress;
    QString m_importStatus;
    bool m_importing = false;
};

}  // namespace zavoriz
