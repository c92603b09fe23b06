#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>


namespace zavoriz {

// The progress of one data kind of one running or finished synchronisation.
struct SyncProgressEntry {
    enum class Status { Syncing, Completed, Failed };
    Status status = Status::Syncing;
    QString displayText;   // "Syncing training sessions (3/10)", "12 sleep records synced", ...
    bool operator==(const SyncProgressEntry &) const = default;
};

// What the shell reads of the synchronisations: whether one runs (the top bar's indicator),
// the progress per integration (its card and the palette's "Sync Complete" texts). The
// synchronisation progress controller derives from it and registers itself under this type as
// well; while nothing is registered the indicator is absent. UI thread only.
class SyncProgressSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isSyncing() const = 0;
    // Whether this integration ("polar", "oura", "garmin") is being synchronised now: a new
    // request for it would be ignored.
    virtual bool isIntegrationSyncing(const QString &integration) const = 0;
    // Integration name to its progress entries, for every integration that has any.
    virtual QMap<QString, QList<SyncProgressEntry>> getAllSyncProgress() const = 0;

signals:
    void isSyncingChanged(bool syncing);
    void progressChanged();
};

} // namespace zavoriz
