/*
 * Runs a Garmin sync as a chain of asynchronous steps: list the files, import sleep with HRV, then
 * stress, dailies and activity files, and finally delete the activity files that were imported.
 * The callbacks share one GarminRunState, which carries the file list and the import result from
 * step to step. runGarminSteps builds the chain; garminBaseSync brackets it with startSync and
 * finishSync and reports a failure before passing it on.
 */
#include "integrations/garmin/garmin_sync.h"

#include "integrations/sync_loading_controller.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger garminSyncLog()
{
    return getLogger(QStringLiteral("garmin"));
}

// The key under which progress is reported; the calls must agree on it to reach the same entry.
QString garminName()
{
    return QStringLiteral("garmin");
}

// Made anew for each run, so nothing is carried over from an earlier one. Each callback holds a
// shared_ptr to it, which keeps it alive until the chain is done.
struct GarminRunState {
    GarminSyncSteps steps;
    ProviderSyncContext context;
    // Filled by the first callback; the later steps pick their files from it.
    GarminSyncSteps::Files files;
    GarminSyncSteps::Files fitFiles;
    // Kept here because the deletions still index it after the callback that received the list has
    // returned.
    GarminSyncSteps::Files imported;
};

QFuture<void> runGarminSteps(std::shared_ptr<GarminRunState> run)
{
    SyncLoadingController &progress = *run->context.progress;
    progress.setSyncStatus(garminName());
    // A missing idToken function, no token and an empty token all count as not signed in. The
    // token is only checked here, not handed to the steps.
    const std::optional<QString> token = run->context.idToken ? run->context.idToken() : std::nullopt;
    if (!token || token->isEmpty()) {
        garminSyncLog().info(QStringLiteral("No Bearer token found; the Garmin sync stops"));
        progress.updateSyncProgress(garminName(), DomainType::Training, 0, SyncDataTypeStatus::Failed,
                                    MissingTokenError::message());
        // Returned as a failed future, not thrown: a throw would leave before garminBaseSync has
        // attached its failure handler, and finishSync would not be called.
        return failedFuture(std::make_exception_ptr(MissingTokenError()));
    }
    // Read from the inside out: the innermost thenIn holds the file list and sleep, the outermost
    // the activity files.
    return thenIn(thenIn(
                      thenIn(thenIn(run->steps.listFiles(), uiThread(),
                                    [run](const std::optional<GarminSyncSteps::Files> &files) {
                                        // Nothing was fetched: the run is no success.
                                        if (!files)
                                            throw std::runtime_error(
                                                "The Garmin data files could not be listed");
                                        run->files = *files;
                                        return run->steps.sleep(
                                            filesOfType(run->files, GarminFileType::Sleep),
                                            filesOfType(run->files, GarminFileType::Hrv));
                                    }),
                             uiThread(),
                             [run] {
                                 // By name, not by kind: a file named with both "sleep" and "stress" goes to
                                 // both.
                                 GarminSyncSteps::Files stressFiles;
                                 // The match is case-sensitive. The stress step is called even
                                 // when no file matches.
                                 for (const GarminZavorizFileInfo &file : run->files) {
                                     if (file.filename.contains(QLatin1String("stress")))
                                         stressFiles.append(file);
                                 }
                                 return run->steps.stress(stressFiles);
                             }),
                      uiThread(),
                      [run] { return run->steps.dailies(filesOfType(run->files, GarminFileType::Dailies)); }),
                  uiThread(), [run]() -> QFuture<void> {
                      SyncLoadingController &progress = *run->context.progress;
                      run->fitFiles = filesOfType(run->files, GarminFileType::ActivityFit);
                      progress.setSyncStatus(garminName());
                      // Without activity files the run ends as a success, with no progress count
                      // reported and nothing to delete.
                      if (run->fitFiles.isEmpty())
                          return QtFuture::makeReadyFuture();
                      // The number of files listed, used for both reports: with 5 listed and 4
                      // imported the entry ends at 4 of 5, Completed.
                      const int total = int(run->fitFiles.size());
                      progress.updateSyncProgress(garminName(), DomainType::Training, 0,
                                                  SyncDataTypeStatus::InProgress, std::nullopt, total);
                      return thenIn(thenIn(
                                        run->steps.activities(run->fitFiles), uiThread(),
                                        [run](const GarminSyncSteps::Files &imported) {
                                            run->imported = imported;
                                            run->context.progress->setSyncStatus(garminName());
                                            // Only files that the import step gave back are
                                            // deleted; the others stay for a later run. A refused
                                            // deletion fails the run although the sessions were
                                            // imported.
                                            return forEachInTurn(int(imported.size()), [run](int index) {
                                                return run->steps.deleteFile(
                                                    run->imported.at(index).filename);
                                            });
                                        }),
                                    uiThread(), [run, total] {
                                        run->context.progress->updateSyncProgress(
                                            garminName(), DomainType::Training, int(run->imported.size()),
                                            SyncDataTypeStatus::Completed, std::nullopt, total);
                                    });
                  });
}

}  // namespace

SyncRun garminBaseSync(GarminSyncSteps steps, ProviderSyncContext context)
{
    // The returned function can be called again and again, as each call copies steps and context
    // into a new state.
    return [steps = std::move(steps), context = std::move(context)](const SyncDateRange &) -> QFuture<void> {
        auto run = std::make_shared<GarminRunState>();
        run->steps = steps;
        run->context = context;
        garminSyncLog().debug(QStringLiteral("Starting the Garmin sync"));
        // Comes before the token check, so that even this early failure has a started sync for
        // finishSync to close.
        run->context.progress->startSync(AvailableIntegration::garmin());
        return onFailedIn(
            thenIn(runGarminSteps(run), uiThread(),
                   [run] { run->context.progress->finishSync(AvailableIntegration::garmin(), true); }),
            uiThread(), [run] {
                // Relies on the handler being called while the exception is being handled.
                const std::exception_ptr error = std::current_exception();
                bool missingToken = false;
                // An exception_ptr does not show its type, so it is rethrown to tell the missing
                // token from other errors.
                try {
                    std::rethrow_exception(error);
                } catch (const MissingTokenError &) {
                    missingToken = true;
                } catch (...) {
                }
                // runGarminSteps has already reported a missing token; a second report would put
                // "Sync failed: ..." in place of its message.
                if (!missingToken) {
                    const QString text = syncErrorText(error);
                    garminSyncLog().error(QStringLiteral("Error syncing Garmin data: ") + text);
                    run->context.progress->updateSyncProgress(garminName(), DomainType::Training, 0,
                                                              SyncDataTypeStatus::Failed,
                                                              QStringLiteral("Sync failed: ") + text);
                }
                run->context.progress->finishSync(AvailableIntegration::garmin(), false);
                // Keeps the returned future failed; without it the caller would see a success.
                std::rethrow_exception(error);
            });
    };
}

}  // namespace zavoriz
