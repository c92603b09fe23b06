#pragma once

#include "core/shared_enums.h"
#include "providers/integrations.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zavoriz {

class PreferencesStore;

enum class SyncDataTypeStatus { InProgress, Completed, Failed };

QString memberName(SyncDataTypeStatus status);   // "inProgress"
QString toString(SyncDataTypeStatus status);     // "SyncDataTypeStatus.inProgress"

// The progress of one data domain of one running (or finished) synchronisation. A value.
struct SyncDataTypeProgress {
    DomainType type = DomainType::Training;
    int count = 0;                          // items or chunks done so far
    std::optional<int> totalCount;
    SyncDataTypeStatus status = SyncDataTypeStatus::InProgress;
    std::optional<QString> statusMessage;   // free text of the reporting run

    // "Syncing activity summaries (3/12)", "2 sleep records synced", "sleep records sync failed".
    QString getDisplayText() const;

    bool operator==(const SyncDataTypeProgress &) const = default;
};

// The preference key of an integration's last synchronisation: "<name>_last_sync".
QString lastSyncKey(const QString &integrationName);

// Where every running synchronisation and archive import reports what it does: which
// integrations run, each one's progress per data domain, and the time each last finished without
// an error (kept in the preferences store under "<name>_last_sync" as local ISO-8601 text).
// UI thread only; one instance lives in the service registry for the whole process.
//
// A run calls startSync, any number of setSyncStatus and updateSyncProgress, then finishSync. A
// later report of the same domain replaces the earlier one. The progress of a finished run stays
// readable until the integration's next startSync.
class SyncLoadingController final : public QObject {
    Q_OBJECT
public:
    explicit SyncLoadingController(PreferencesStore &preferences, QObject *parent = nullptr);

    bool isSyncing() const { return m_isSyncing; }
    // The running entries in start order (an entry started twice is listed twice).
    const QList<AvailableIntegration> &syncingIntegrations() const { return m_syncingIntegrations; }
    bool isSyncingIntegration(const QString &name) const;
    // Per integration name: the time of its last run that ended without an error, or none.
    const std::map<QString, std::optional<QDateTime>> &lastSyncTimes() const { return m_lastSyncTimes; }
    std::optional<QDateTime> lastSyncTime(const QString &name) const;
    // One integration's progress entries in the order their domains first reported.
    QList<SyncDataTypeProgress> progress(const QString &name) const;
    std::optional<SyncDataTypeProgress> progress(const QString &name, DomainType domain) const;
    // The integrations whose progress is not empty, in the order they started, with their entries.
    QList<QPair<QString, QList<SyncDataTypeProgress>>> getAllSyncProgress() const;
    // The marker of a running integration; it changes on every setSyncStatus. 0: none.
    quint64 syncStatus(const QString &name) const { return m_syncStatuses.value(name, 0); }

    // Loads the stored last-sync times (the registry calls it once the controller is registered).
    void onInit();

    void startSync(const AvailableIntegration &entry);
    void setSyncStatus(const QString &name);
    void updateSyncProgress(const QString &name, DomainType domain, int count,
                            SyncDataTypeStatus status = SyncDataTypeStatus::InProgress,
                            std::optional<QString> statusMessage = std::nullopt,
                            std::optional<int> totalCount = std::nullopt);
    // Ends a run: the entry is unlisted, its marker removed, its in-progress entries become
    // completed (failed ones stay failed). The last-sync time is stored only when the run ended
    // without an error.
    void finishSync(const AvailableIntegration &entry, bool endedWithoutError = true);
    // Reads one integration's stored time again (Apple Health: its importer's last-import time).
    void refreshLastSyncTimestamp(const AvailableIntegration &entry);

signals:
    void isSyncingChanged();
    void syncingIntegrationsChanged();
    void lastSyncTimesChanged();
    // Any change of one integration's progress (started empty, reported, frozen).
    void syncProgressChanged(const QString &name);
    // One report of updateSyncProgress, as it was recorded.
    void progressUpdated(const QString &name, const zavoriz::SyncDataTypeProgress &progress);
    void syncStatusChanged(const QString &name);

private:
    using DomainProgress = std::vector<SyncDataTypeProgress>;   // one entry per domain

    void setSyncing(bool syncing);
    DomainProgress *progressOf(const QString &name);
    void saveLastSyncTimestamp(const AvailableIntegration &entry, const QDateTime &time);

    PreferencesStore &m_preferences;
    bool m_isSyncing = false;
    QList<AvailableIntegration> m_syncingIntegrations;
    std::map<QString, std::optional<QDateTime>> m_lastSyncTimes;
    std::vector<std::pair<QString, DomainProgress>> m_syncProgress;   // in start order
    QHash<QString, quint64> m_syncStatuses;
    quint64 m_nextStatus = 0;
};

}  // namespace zavoriz
