#pragma once

#include "data/result.h"
#include "integrations/apple_health/apple_health_sync_service.h"
#include "integrations/provider_sync.h"
#include "settings/settings_model.h"

#include <QFuture>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

class PreferencesStore;
class SyncLoadingController;
class ToastService;

// The runs of the integrations, one per kind of catalogue entry; the app's own entry has none.
struct SyncRuns {
    SyncRun polar;
    SyncRun oura;
    SyncRun garmin;
    SyncRun appleHealth;
};

// Runs after every successful synchronisation; never fails.
using BackupTrigger = std::function<QFuture<void>()>;

// The synchronisation function of the app: at most one run per integration at a time (a
// request for an integration that is running joins that run and gets its outcome), dispatched
// by the entry's kind, followed by the backup when the run succeeded. A run that fails with an
// ApiError the user must act on also shows "<name> Sync Error" with the error's message. The
// future fails with the run's error. UI thread.
SyncFunction statefulBaseSync(SyncRuns runs, BackupTrigger backup, ToastService *toasts);

// The iCloud backup after a synchronisation, when the settings ask for one (backup on, frequency
// afterSync): backs up, then records lastICloudBackup. Without settings or a backup service it
// does nothing. Never fails: everything is logged.
struct BackupAfterSync {
    std::function<std::optional<SettingsModel>()> currentSettings;   // none: no settings yet
    std::function<QFuture<bool>()> backupDatabaseToiCloud;            // none: no backup service
    std::function<void(const SettingsModel &)> updateSettings;
};
QFuture<void> triggerBackupIfNeeded(const BackupAfterSync &backup);

// The Oura provider steps of one 28-day window.
struct OuraSyncSteps {
    std::function<QFuture<Result<ValueList>>(const QDateTime &start, const QDateTime &end, const QString &token)>
        fetchSleep;
    std::function<QFuture<void>(const Value &sleep)> saveSleep;
    ProviderRangeStep continuousHr;
    ProviderRangeStep activity;
    ProviderRangeStep tags;
    ProviderRangeStep sensing;
    ProviderRangeStep stress;
};

// The Oura run, reported under "oura": the range walked backwards from its end in windows of
// exactly 28 days (the last may start before the range), each: the sleep records fetched and
// saved one by one, then continuous heart rate, activity, tags and sensing side by side, then
// stress. A failed sleep fetch is shown ("Error") and the window goes on; a failed stress step
// marks stress failed for that window; any other failure ends the run, reported as "Oura sync
// failed: <error>". Without a token it reports "No Bearer token found. Please sign in." and
// fails (MissingTokenError).
SyncRun ouraBaseSync(OuraSyncSteps steps, ProviderSyncContext context);

// The windows of a range as (start, end), newest first.
std::vector<std::pair<QDateTime, QDateTime>> ouraSyncWindows(const SyncDateRange &range);

// The Apple Health run, reported under "apple_health" in the domain sensing: incremental from
// an hour before the last import when that lies within 30 days before the range's start, else
// from the range's start, always from that day's local midnight, to the range's end.
SyncRun appleHealthBaseSync(AppleHealthSyncServiceFactory factory, PreferencesStore &preferences,
                            SyncLoadingController &progress);

// Where an Apple Health import starts for a range and the stored last-import time.
QDateTime appleHealthImportStart(const SyncDateRange &range, const std::optional<QDateTime> &lastImport);

}  // namespace zavoriz
