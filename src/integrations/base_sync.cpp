/*
 * Runs the synchronisation of the integrations and the iCloud backup that may follow one.
 * statefulBaseSync picks the run for an integration, lets a second request join one still in
 * progress, and starts the backup after a success. The Oura run walks its range in windows and
 * notes partial failures in a state shared by its steps, while the Apple Health run makes a fresh
 * service and hands it the import. Both start and finish their own progress entry, and both pass a
 * failure on through the returned future, so that the shared runner can tell the user.
 * Continuations run on the UI thread, and the shared state has no lock.
 */
#include "integrations/base_sync.h"

#include "common_components/toast_service.h"
#include "providers/api_error_handler.h"
#include "integrations/sync_loading_controller.h"
#include "utils/iso_date_time.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QHash>

#include <memory>

namespace zavoriz {

namespace {

// 28 days, or 2,419,200 seconds. The windows are cut in fixed seconds, not calendar days, so their
// local clock time can shift where the clocks change.
constexpr qint64 ouraWindowSeconds = 28LL * 24 * 3600;
// How far before the start of the range a last import may lie and still be continued from: 30
// days.
constexpr qint64 incrementalWindowSeconds = 30LL * 24 * 3600;
// An hour is read again before the last import, so points that arrived around that time are not
// missed.
constexpr qint64 incrementalOverlapSeconds = 3600;

Logger baseSyncLog()
{
    return getLogger(QStringLiteral("sync"));
}

// Calls a step, turning a synchronous throw into a failed future.
QFuture<void> guarded(const std::function<QFuture<void>()> &step)
{
    try {
        return step();
    } catch (...) {
        // Lets callers treat a step that throws at once and one that fails later in the same way,
        // through the future.
        return failedFuture(std::current_exception());
    }
}

// An integration without a run counts as a finished, successful sync: that holds for Zavoriz and
// for any kind whose function was left empty.
QFuture<void> runOf(const SyncRuns &runs, const AvailableIntegration &entry, const SyncDateRange &range)
{
    const SyncRun *run = nullptr;
    switch (entry.kind) {
    case IntegrationKind::Polar:
        run = &runs.polar;
        break;
    case IntegrationKind::Oura:
        run = &runs.oura;
        break;
    case IntegrationKind::Garmin:
        run = &runs.garmin;
        break;
    case IntegrationKind::AppleHealth:
        run = &runs.appleHealth;
        break;
    case IntegrationKind::Zavoriz:
        break;
    }
    if (!run || !*run)
        return QtFuture::makeReadyFuture();
    const SyncRun copy = *run;
    return guarded([copy, range] { return copy(range); });
}

// One per function made by statefulBaseSync and shared by all calls of it.
struct RunnerState {
    SyncRuns runs;
    BackupTrigger backup;
    // Not owned and may be null; then errors are only passed on, without a toast.
    ToastService *toasts = nullptr;
    // Holds unfinished runs only. The entries are added by the caller and removed on the UI thread
    // without a lock, so requests must come from the UI thread too.
    QHash<AvailableIntegration, QFuture<void>> running;
};

// Rethrows the error to sort it by type. A toast appears only for an API error that needs the user
// to act; everything else ends quietly here, because the caller passes the original error on
// anyway.
void handleIntegrationError(ToastService *toasts, std::exception_ptr error, const QString &name)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiErrorException &apiError) {
        if (toasts && needsUserAction(apiError.error()))
            toasts->show(name + QStringLiteral(" Sync Error"),
                         getUserFriendlyMessage(apiError.error().errorCode, name), SnackbarType::Error);
    } catch (...) {
    }
}

} // namespace

// The returned function owns the state through a shared pointer, and so does each continuation, so
// a run can finish even after the function itself is gone.
SyncFunction statefulBaseSync(SyncRuns runs, BackupTrigger backup, ToastService *toasts)
{
    auto state = std::make_shared<RunnerState>();
    state->runs = std::move(runs);
    state->backup = std::move(backup);
    state->toasts = toasts;
    return [state](const AvailableIntegration &entry, const SyncDateRange &range) -> QFuture<void> {
        // The range is not compared: a request for 30 days made while a 7-day run of the same
        // integration is in progress gets the future of the 7-day run.
        const auto found = state->running.constFind(entry);
        if (found != state->running.constEnd()) {
            baseSyncLog().debug(
                QStringLiteral("A sync of %1 is running; the request joins it").arg(entry.name));
            return *found;
        }
        baseSyncLog().debug(QStringLiteral("Starting sync for %1, start time: %2")
                                .arg(entry.name, formatIsoDateTime(QDateTime::currentDateTime())));
        // The backup step runs only after a successful sync. A failed one skips it and goes
        // straight to the last continuation.
        QFuture<void> run =
            thenIn(thenIn(runOf(state->runs, entry, range), uiThread(),
                          [state] {
                              if (!state->backup)
                                  return QtFuture::makeReadyFuture();
                              // The empty handler swallows a failed backup, so the sync still
                              // counts as done.
                              return onFailedIn(guarded(state->backup), uiThread(), [] {});
                          }),
                   uiThread(), [state, entry](QFuture<void> done) {
                       // This continuation takes the future instead of a plain result, so it runs
                       // after success and failure alike. The entry goes first, before anything
                       // can throw; otherwise a failed run would stay in the table and later
                       // requests would join it for ever.
                       state->running.remove(entry);
                       try {
                           // The future has already finished, so this does not block; it only
                           // rethrows a stored exception.
                           done.waitForFinished();
                       } catch (...) {
                           handleIntegrationError(state->toasts, std::current_exception(), entry.name);
                           // Everyone who joined the run sees the failure as well.
                           throw;
                       }
                   });
        // A run that ended at once has already cleared its entry; only a running one is kept.
        if (!run.isFinished())
            state->running.insert(entry, run);
        return run;
    };
}

// Backs up only when settings exist, iCloud backup is on and its frequency is AfterSync. The
// returned future does not fail: the handler at the end takes errors of the running backup, the
// outer catch those thrown while starting it, and both only log.
QFuture<void> triggerBackupIfNeeded(const BackupAfterSync &backup)
{
    try {
        // A missing settings callback is treated like missing settings: no backup.
        const std::optional<SettingsModel> settings =
            backup.currentSettings ? backup.currentSettings() : std::optional<SettingsModel>();
        if (!settings)
            return QtFuture::makeReadyFuture();
        if (!settings->iCloudBackupEnabled || settings->backupFrequency != ICloudBackupFrequency::AfterSync)
            return QtFuture::makeReadyFuture();
        if (!backup.backupDatabaseToiCloud) {
            baseSyncLog().info(
                QStringLiteral("No iCloud backup service; the backup after the sync is skipped"));
            return QtFuture::makeReadyFuture();
        }
        baseSyncLog().info(QStringLiteral("Backing the database up to iCloud after the sync"));
        // Copied because the backup finishes after this call has returned, when the referenced
        // argument may be gone.
        const auto update = backup.updateSettings;
        const auto currentSettings = backup.currentSettings;
        return onFailedIn(
            thenIn(backup.backupDatabaseToiCloud(), uiThread(),
                   [update, currentSettings](bool done) {
                       // The backup can also report failure by value, without an exception. The
                       // time of the last backup then stays as it was.
                       if (!done) {
                           baseSyncLog().warning(QStringLiteral("The iCloud backup after the sync failed"));
                           return;
                       }
                       baseSyncLog().info(QStringLiteral("The iCloud backup after the sync is done"));
                       // The settings as they are now, not the copy taken when the backup
                       // started: a change made meanwhile stays.
                       std::optional<SettingsModel> next = currentSettings();
                       // The settings may have gone while the backup ran, and the update callback
                       // may be missing; either way the backup itself is done, only its time is
                       // not recorded.
                       if (!next || !update)
                           return;
                       next->lastICloudBackup = QDateTime::currentDateTime();
                       update(*next);
                   }),
            uiThread(), [] {
                baseSyncLog().error(QStringLiteral("The iCloud backup after the sync failed"),
                                    syncErrorText(std::current_exception()));
            });
    } catch (...) {
        baseSyncLog().error(QStringLiteral("The iCloud backup after the sync failed"),
                            syncErrorText(std::current_exception()));
        return QtFuture::makeReadyFuture();
    }
}

// ---- Oura ----------------------------------------------------------------------------------

namespace {

QString ouraName()
{
    return QStringLiteral("oura");
}

// Made afresh for each Oura run and held by all its continuations. Windows are processed one at a
// time, so the fields that belong to a window are reused by the next one.
struct OuraRunState {
    OuraSyncSteps steps;
    ProviderSyncContext context;
    QString token;
    std::vector<std::pair<QDateTime, QDateTime>> windows;
    // Counts over all windows of the run, so the number shown to the user keeps growing from
    // window to window.
    int savedSleeps = 0;
    // The nights of the current window, replaced by the next successful fetch.
    ValueList sleeps;
    std::optional<QString> heartRateFailed;  // why this window's continuous heart-rate step failed
    std::optional<QString> activityFailed;   // why this window's activity step failed, for the user
    bool incomplete = false;                 // some data of the range was not stored

    // Needs a progress controller in the context; unlike the toasts, it is not checked for null.
    void report(DomainType domain, int count, const QString &message,
                SyncDataTypeStatus status = SyncDataTypeStatus::InProgress)
    {
        context.progress->updateSyncProgress(ouraName(), domain, count, status, message);
    }
};

// Saves the fetched nights one after another. A failed save is not caught here, so it ends the
// window and with it the whole run.
QFuture<void> saveOuraSleeps(std::shared_ptr<OuraRunState> run)
{
    const int count = int(run->sleeps.size());
    return forEachInTurn(count, [run, count](int k) {
        return thenIn(run->steps.saveSleep(run->sleeps.at(size_t(k))), uiThread(), [run, k, count] {
            // Counted after the save has succeeded, never before.
            ++run->savedSleeps;
            // Reports the first record, then every fifth and the last: with 12 records k is 0, 5,
            // 10 and 11, so the first window reports 1, 6, 11 and 12 saved.
            if (k % 5 == 0 || k == count - 1)
                run->report(DomainType::Sleep, run->savedSleeps,
                            QStringLiteral("Saved %1 sleep records").arg(run->savedSleeps));
        });
    });
}

// Handles one window in a fixed order: sleep first, then heart rate, activity, tags and sensing
// side by side, and stress last. Failures handled on the way only mark the run incomplete, or
// leave a text for the report that follows; an error nobody handles fails the window and stops the
// run.
QFuture<void> syncOuraWindow(std::shared_ptr<OuraRunState> run, int index)
{
    // Plain copies, not structured bindings: the lambdas below capture them.
    const auto window = run->windows.at(size_t(index));
    const auto s = window.first;
    const auto e = window.second;
    run->context.progress->setSyncStatus(ouraName());
    run->report(DomainType::Sleep, run->savedSleeps, QStringLiteral("Fetching sleep data..."));
    const QString token = run->token;
    return thenIn(
        thenIn(
            thenIn(run->steps.fetchSleep(s, e, token), uiThread(),
                   [run](const Result<ValueList> &sleeps) -> QFuture<void> {
                       if (sleeps.isFailure()) {
                           // The window goes on, but the range is not stored as synced: the
                           // next synchronisation fetches these nights again.
                           run->incomplete = true;
                           const QString message = sleeps.message();
                           baseSyncLog().error(QStringLiteral("Failed to fetch Oura sleep data: ") + message);
                           run->report(DomainType::Sleep, run->savedSleeps,
                                       QStringLiteral("Failed to fetch sleep data: ") + message,
                                       SyncDataTypeStatus::Failed);
                           if (run->context.toasts)
                               run->context.toasts->show(QStringLiteral("Error"), message,
                                                         SnackbarType::Error);
                           // A finished future, not a failed one, so the steps below still run for
                           // this window.
                           return QtFuture::makeReadyFuture();
                       }
                       run->sleeps = sleeps.value();
                       baseSyncLog().debug(
                           QStringLiteral("Oura sleep data list len: %1").arg(run->sleeps.size()));
                       return saveOuraSleeps(run);
                   }),
            uiThread(),
            [run, s, e, token] {
                run->report(DomainType::Sensing, 0, QStringLiteral("Starting continuous HR sync..."));
                run->report(DomainType::Activity, 0, QStringLiteral("Starting activity summaries sync..."));
                run->report(DomainType::Sensing, 0, QStringLiteral("Starting sensing data sync..."));
                const OuraSyncSteps &steps = run->steps;
                // All four steps are started before one is waited for. The guard matters here: a
                // throw while the list is being built would leave the earlier steps running with
                // nobody waiting for them. Each handler takes only the exception type it names,
                // other errors pass through, and sensing has no handler, so whatever error it
                // meets fails the window.
                const QList<QFuture<void>> together = {
                    // A refused heart-rate fetch ends only this step, as for the activity below.
                    onFailedIn(guarded([&steps, s, e, token] { return steps.continuousHr(s, e, token); }),
                               uiThread(),
                               [run](const FetchFailedError &error) {
                                   // Only noted here and reported once all four steps are done.
                                   run->heartRateFailed =
                                       QStringLiteral("Failed to fetch continuous HR data: ") +
                                       QString::fromUtf8(error.what());
                               }),
                    // A refused fetch or documents that could not be saved end only this step:
                    // the rest of the window goes on, and the step and the run are not reported
                    // as done.
                    onFailedIn(
                        onFailedIn(guarded([&steps, s, e, token] { return steps.activity(s, e, token); }),
                                   uiThread(),
                                   [run](const DocumentsNotSavedError &error) {
                                       // The inner handler deals with documents that were not
                                       // saved, the outer one with a refused fetch. Both leave
                                       // their text in the same field, so the report below needs a
                                       // single test.
                                       run->activityFailed =
                                           QStringLiteral("Failed to save activity summaries: ") +
                                           QString::fromUtf8(error.what());
                                   }),
                        uiThread(),
                        [run](const FetchFailedError &error) {
                            run->activityFailed = QStringLiteral("Failed to fetch activity summaries: ") +
                                                  QString::fromUtf8(error.what());
                        }),
                    // A refused tag fetch leaves the window's tags unsynced: the run goes on.
                    onFailedIn(guarded([&steps, s, e, token] { return steps.tags(s, e, token); }), uiThread(),
                               [run](const FetchFailedError &error) {
                                   run->incomplete = true;
                                   baseSyncLog().warning(QStringLiteral("Failed to fetch Oura tags: ") +
                                                         QString::fromUtf8(error.what()));
                               }),
                    guarded([&steps, s, e, token] { return steps.sensing(s, e, token); }),
                };
                return whenAllFinished(together); // the first failure fails the window
            }),
        uiThread(), [run, s, e, token] {
            // Runs only when the four steps ended without an unhandled error, so the notes left by
            // the handlers tell everything that went wrong.
            if (!run->heartRateFailed)
                run->report(DomainType::Sensing, 1,
                            QStringLiteral("Continuous HR sync completed for this period"),
                            SyncDataTypeStatus::Completed);
            if (run->activityFailed) {
                run->incomplete = true;
                run->report(DomainType::Activity, 0, *run->activityFailed, SyncDataTypeStatus::Failed);
                // Cleared so that the next window does not report this failure as its own;
                // incomplete stays set for the whole run.
                run->activityFailed.reset();
            } else {
                run->report(DomainType::Activity, 1,
                            QStringLiteral("Activity summaries sync completed for this period"),
                            SyncDataTypeStatus::Completed);
            }
            run->report(DomainType::Sensing, 1, QStringLiteral("Sensing data sync completed for this period"),
                        SyncDataTypeStatus::Completed);
            // Heart rate shares the sensing entry: its failure is reported last so that it stays.
            if (run->heartRateFailed) {
                run->incomplete = true;
                run->report(DomainType::Sensing, 0, *run->heartRateFailed, SyncDataTypeStatus::Failed);
                run->heartRateFailed.reset();
            }
            run->report(DomainType::Stress, 0, QStringLiteral("Starting stress data sync..."));
            // Refers into the shared state. The lambda below is called at once by guarded, while
            // run is still held here.
            const OuraSyncSteps &steps = run->steps;
            // Takes the future itself, so a stress failure of whatever type is dealt with here and
            // does not reach the window.
            return thenIn(guarded([&steps, s, e, token] { return steps.stress(s, e, token); }), uiThread(),
                          [run](QFuture<void> stress) {
                              try {
                                  // Already finished: the call only brings out the exception, if
                                  // there is one.
                                  stress.waitForFinished();
                              } catch (...) {
                                  // The later windows go on, but the range is not stored as
                                  // synced: the next synchronisation fetches this stress again.
                                  run->incomplete = true;
                                  const QString text = syncErrorText(std::current_exception());
                                  baseSyncLog().warning(QStringLiteral("Failed to sync Oura stress data: ") +
                                                        text);
                                  run->report(DomainType::Stress, 0,
                                              QStringLiteral("Failed to sync stress data: ") + text,
                                              SyncDataTypeStatus::Failed);
                                  return;
                              }
                              run->report(DomainType::Stress, 1,
                                          QStringLiteral("Stress data sync completed for this period"),
                                          SyncDataTypeStatus::Completed);
                          });
        });
}

} // namespace

// Cuts the range into 28-day windows from its end backwards, so the newest data comes first. The
// oldest window keeps its full length and may begin before the range: 60 days give three windows,
// the last one reaching 84 days back, 24 more than asked. A range of exactly 28 days gives one
// window, and one whose end is not after its start gives none.
std::vector<std::pair<QDateTime, QDateTime>> ouraSyncWindows(const SyncDateRange &range)
{
    std::vector<std::pair<QDateTime, QDateTime>> windows;
    QDateTime end = range.end;
    while (end > range.start) {
        const QDateTime start = end.addSecs(-ouraWindowSeconds);
        windows.emplace_back(start, end);
        end = start;
    }
    return windows;
}

// The returned function can be called many times. Each call copies the steps and the context into
// a new state, so runs share no counters or failure notes.
SyncRun ouraBaseSync(OuraSyncSteps steps, ProviderSyncContext context)
{
    return [steps = std::move(steps),
            context = std::move(context)](const SyncDateRange &range) -> QFuture<void> {
        auto run = std::make_shared<OuraRunState>();
        run->steps = steps;
        run->context = context;
        run->windows = ouraSyncWindows(range);
        SyncLoadingController &progress = *run->context.progress;
        // Read once and used for every window of the run. A missing callback is treated like a
        // missing token.
        const std::optional<QString> token = run->context.idToken ? run->context.idToken() : std::nullopt;
        // Comes before the token check, so the failure below finishes an entry that has been
        // started.
        progress.startSync(AvailableIntegration::oura());
        if (!token || token->isEmpty()) {
            baseSyncLog().info(QStringLiteral("No Bearer token found; the Oura sync stops"));
            run->report(DomainType::Sleep, 0, MissingTokenError::message(), SyncDataTypeStatus::Failed);
            progress.finishSync(AvailableIntegration::oura(), false);
            // The progress entry is already closed as failed; the failed future tells the caller
            // the same.
            return failedFuture(std::make_exception_ptr(MissingTokenError()));
        }
        run->token = *token;
        progress.setSyncStatus(ouraName());
        // The windows run in turn, newest first. An error that leaves a window skips the remaining
        // ones and ends in the handler below; what was saved before it stays saved.
        return onFailedIn(
            thenIn(forEachInTurn(int(run->windows.size()),
                                 [run](int index) { return syncOuraWindow(run, index); }),
                   uiThread(),
                   [run] {
                       // An incomplete run still ends in a successful future, so the backup after
                       // it can go ahead; only the flag given to finishSync tells the difference.
                       run->report(DomainType::Sleep, run->savedSleeps,
                                   QStringLiteral("Completed syncing %1 sleep records").arg(run->savedSleeps),
                                   SyncDataTypeStatus::Completed);
                       // A range with documents that were not saved is not stored as synced.
                       run->context.progress->finishSync(AvailableIntegration::oura(), !run->incomplete);
                   }),
            uiThread(), [run] {
                const std::exception_ptr error = std::current_exception();
                const QString text = syncErrorText(error);
                baseSyncLog().error(QStringLiteral("Error syncing Oura data: ") + text);
                run->report(DomainType::Sleep, 0, QStringLiteral("Oura sync failed: ") + text,
                            SyncDataTypeStatus::Failed);
                run->context.progress->finishSync(AvailableIntegration::oura(), false);
                // Passed on so that statefulBaseSync can show the error to the user.
                std::rethrow_exception(error);
            });
    };
}

// ---- Apple Health --------------------------------------------------------------------------

QDateTime appleHealthImportStart(const SyncDateRange &range, const std::optional<QDateTime> &lastImport)
{
    // Take a range that starts on 10 May. A last import on 20 May at 08:30 gives 07:30 and so 20
    // May at midnight; one at 00:20 gives 23:20 the day before and so 19 May. A last import on 20
    // April moves the start before the range, which closes the gap since then. One on 1 April lies
    // before the limit of 10 April, so the start stays at 10 May.
    QDateTime start = range.start;
    if (lastImport && *lastImport > range.start.addSecs(-incrementalWindowSeconds))
        start = lastImport->addSecs(-incrementalOverlapSeconds);
    // Whole days only: the day rows are rebuilt from every point of their day.
    return QDateTime(start.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

// The preferences and the progress controller are captured by reference and must outlive the
// returned function and every run it has started.
SyncRun appleHealthBaseSync(AppleHealthSyncServiceFactory factory, PreferencesStore &preferences,
                            SyncLoadingController &progress)
{
    return [factory = std::move(factory), &preferences,
            &progress](const SyncDateRange &range) -> QFuture<void> {
        const QString name = AvailableIntegration::appleHealth().name;
        baseSyncLog().debug(QStringLiteral("AppleHealthBaseSync: starting"));
        progress.startSync(AvailableIntegration::appleHealth());
        // Shared because both continuations hold it: the import uses the service until its last
        // step, and nothing else keeps it alive.
        auto service = std::shared_ptr<AppleHealthSyncService>();
        QFuture<void> import;
        // Declared outside the try block because the success message needs it later.
        int n = 0;
        try {
            progress.setSyncStatus(name);
            service = std::shared_ptr<AppleHealthSyncService>(factory());
            progress.setSyncStatus(name);
            const std::optional<QDateTime> last = service->getLastSyncDate();
            // Chooses only the word in the log. It repeats the test in appleHealthImportStart, so
            // a change there belongs here too.
            const bool incremental = last && *last > range.start.addSecs(-incrementalWindowSeconds);
            const QDateTime start = appleHealthImportStart(range, last);
            baseSyncLog().debug(QStringLiteral("AppleHealthBaseSync: %1 sync from %2")
                                    .arg(incremental ? QStringLiteral("Incremental") : QStringLiteral("Full"),
                                         formatIsoDateTime(start)));
            progress.setSyncStatus(name);
            const QStringList types = appleHealthDataTypes(preferences);
            n = int(types.size());
            progress.updateSyncProgress(name, DomainType::Sensing, 0, SyncDataTypeStatus::InProgress,
                                        QStringLiteral("Syncing %1 data types...").arg(n), n);
            import = service->syncAppleHealthData(types, start, range.end);
        } catch (...) {
            import = failedFuture(std::current_exception());
        }
        // Anything thrown while preparing the import has become a failed future by now, so errors
        // from the factory, the preferences and the import all take the same path.
        return onFailedIn(
            thenIn(import, uiThread(),
                   [service, &progress, name, n] {
                       progress.updateSyncProgress(
                           name, DomainType::Sensing, n, SyncDataTypeStatus::Completed,
                           QStringLiteral("Synced all %1 data types successfully").arg(n), n);
                       progress.setSyncStatus(name);
                       // The import is over; from here on the service sends no more events, even
                       // if something still holds it.
                       service->dispose();
                       baseSyncLog().debug(QStringLiteral("AppleHealthBaseSync: done"));
                       progress.finishSync(AvailableIntegration::appleHealth(), true);
                   }),
            uiThread(), [service, &progress, name] {
                // The service may be null here, if the factory threw, so it is only held and not
                // called.
                const std::exception_ptr error = std::current_exception();
                const QString text = syncErrorText(error);
                baseSyncLog().error(QStringLiteral("AppleHealthBaseSync: the import failed: ") + text);
                progress.updateSyncProgress(name, DomainType::Sensing, 0, SyncDataTypeStatus::Failed,
                                            QStringLiteral("Apple Health sync failed: ") + text);
                progress.finishSync(AvailableIntegration::appleHealth(), false);
                // The progress entry is closed as failed, and the error goes on to the caller
                // through the future.
                std::rethrow_exception(error);
            });
    };
}

} // namespace zavoriz
