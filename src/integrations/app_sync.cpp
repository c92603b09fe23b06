/*
 * Wires the app's services into the sync runs for Polar, Oura, Garmin and Apple Health, and joins
 * those runs into one sync function. Control enters through appSyncFunction, which builds the
 * runs, and each run is given a set of steps that are lambdas over the feature modules. The steps
 * hold copies of AppSyncServices, so the struct may go away after building, but the objects behind
 * its pointers must outlive every run. Small service bundles are made anew when a step runs, not
 * when it is built, so the account token is read at that moment.
 */
#include "integrations/app_sync.h"

#include "activity/apple_health/apple_health_activity_processor.h"
#include "activity/continuoushr/oura_continuous_hr_sync.h"
#include "activity/continuoushr/polar_hr247_sync.h"
#include "activity/garmin/garmin_daily_sync.h"
#include "activity/oura/oura_activity_sync.h"
#include "activity/polar/sync_polar_activity.h"
#include "sensing/polar/polar_sensing_sync.h"
#include "stress/garmin/garmin_stress_sync.h"
#include "stress/polar/polar_stress_sync.h"
#include "platform/http_client.h"
#include "authentication/user_endpoints.h"
#include "sensing/oura/oura_sensing_sync.h"
#include "stress/oura/oura_stress_sync.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "providers/api_error_handler.h"
#include "integrations/garmin/garmin_data_files.h"
#include "integrations/polar/polar_user.h"
#include "integrations/sync_loading_controller.h"
#include "platform/health_kit_bridge.h"
#include "sleep/apple_health/apple_health_sleep_processor.h"
#include "sleep/garmin/garmin_sleep_sync.h"
#include "sleep/oura/oura_sleep_entity.h"
#include "sleep/oura/oura_sleep_sync.h"
#include "sleep/polar/polar_sleep_sync.h"
#include "tags/oura/oura_tag_sync.h"
#include "training/data/save_training_session.h"
#include "training/garmin/sync_garmin_fit_files.h"
#include "training/polar/sync_recent_polar_json.h"
#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <QThread>

namespace zavoriz {

namespace {

// The HealthKit export, found under the application directory when the read starts.
class AppDirectoryHealthKitBridge final : public HealthKitBridge {
public:
    // The callback is stored unchecked and first called when a read begins, so it must not be
    // empty: calling an empty std::function throws.
    explicit AppDirectoryHealthKitBridge(std::function<QFuture<QString>()> appDirectory)
        : m_appDirectory(std::move(appDirectory))
    {
    }

    QFuture<std::vector<HealthDataPoint>> getHealthDataFromTypes(const QStringList &types, const QDateTime &start,
                                                                 const QDateTime &end) override
    {
        // The parameters are references that may be gone by the time the directory arrives, so the
        // continuation holds its own copies of the types and the time range. It returns a future
        // itself, which thenIn flattens into the one handed to the caller.
        return thenIn(m_appDirectory(), uiThread(),
                      [types, start, end](const QString &directory) {
                          // This bridge is a temporary that is destroyed as soon as the call has
                          // returned its future, so the export read must not depend on the bridge
                          // object afterwards.
                          return ExportFileHealthKitBridge(
                                     ExportFileHealthKitBridge::exportPathFor(directory))
                              .getHealthDataFromTypes(types, start, end);
                      });
    }

private:
    // Kept as a callback instead of a resolved path, so each read asks for the directory again.
    std::function<QFuture<QString>()> m_appDirectory;
};

// The Oura daily syncs' services; failed calls the user must act on show "Oura Sync Error".
OuraDailySyncServices appOuraDailySyncServices(const AppSyncServices &services)
{
    // Filled by position, so the order must follow the fields of OuraDailySyncServices. The error
    // callback captures only the toast pointer, not the whole service struct.
    return {services.http, services.database, services.apiBaseUrl + QStringLiteral("/api/oura/proxy"),
            [toasts = services.toasts](const ApiError &error) {
                // Without a toast service, or for errors that need no user action, nothing is
                // shown here; the callback has no other effect on the sync.
                if (toasts && needsUserAction(error))
                    toasts->show(QStringLiteral("Oura Sync Error"),
                                 getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura")), SnackbarType::Error,
                                 4000);
            }};
}

// The Polar daily syncs' services; the 200 ms pause between activity entries sleeps the sync's
// worker.
PolarDailySyncServices appPolarDailySyncServices(const AppSyncServices &services)
{
    PolarDailySyncServices polar;
    polar.http = services.http;
    polar.database = services.database;
    polar.proxyBaseUrl = services.apiBaseUrl + QStringLiteral("/api/polar/proxy");
    // Captures the client pointer and a copy of the base URL, so it can be called after this
    // function has returned. Each call looks the user up again; nothing is cached here.
    polar.polarUserId = [http = services.http, apiBaseUrl = services.apiBaseUrl](const QString &token) {
        auto users = std::make_shared<UserEndpoints>(*http, apiBaseUrl);
        // getPolarUserId works on a reference to the endpoints object while its future is pending.
        // The continuation's copy of the shared pointer keeps that object alive until the result
        // is in.
        return andThen(getPolarUserId(*http, *users, apiBaseUrl, token),
                       [users](const Result<PolarUser> &user) -> Result<QString> {
                           // Only the message survives a failure, because the result type changes
                           // from PolarUser to QString.
                           if (user.isFailure())
                               return Failure{user.message()};
                           return Success<QString>{user.value().userId};
                       });
    };
    // Blocks whichever thread calls it, so it must not be called on the UI thread. The count must
    // not be negative either: the cast to unsigned would turn -1 ms into an enormous sleep.
    polar.pause = [](std::chrono::milliseconds pause) { QThread::msleep(static_cast<unsigned long>(pause.count())); };
    return polar;
}

GarminDailySyncServices appGarminDailySyncServices(const AppSyncServices &services)
{
    // The token is a snapshot taken now and does not change during the sync that receives it. An
    // unset idToken callback counts as signed out, since calling an empty std::function would
    // throw.
    return {services.http, services.database, services.apiBaseUrl,
            services.idToken ? services.idToken() : std::nullopt};
}

}  // namespace

// Building the steps starts no work and dereferences no service pointer; that happens when a step
// is called.
PolarSyncSteps appPolarSyncSteps(const AppSyncServices &services)
{
    PolarSyncSteps steps;
    steps.sleep = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        PolarSleepFetchServices fetch;
        fetch.http = services.http;
        fetch.proxyBaseUrl = services.apiBaseUrl + QStringLiteral("/api/polar/proxy");
        fetch.pause = [](std::chrono::milliseconds pause) { QThread::msleep(static_cast<unsigned long>(pause.count())); };
        // The database goes in as its own argument because the fetch services carry only what the
        // download needs. It is dereferenced here, so it must not be null when the step runs.
        return syncPolarSleepForRange(*services.database, start, end, token, std::move(fetch));
    };
    steps.cardioLoad = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncPolarCardioLoadForRange(appPolarDailySyncServices(services), start, end, token);
    };
    // Unlike its neighbours, this step receives no range or provider token from the run; it signs
    // in with the account token read when it starts.
    steps.training = [services] {
        PolarExerciseSync polar{services.http, services.database, services.apiBaseUrl,
                                services.idToken ? services.idToken() : std::nullopt,
                                [database = services.database](const TrainingSession &session) {
                                    // The save outcome is dropped, so the sync learns when a save
                                    // is finished but not what it did with the session.
                                    return andThen(saveTrainingSession(*database, session),
                                                   [](SaveOutcome) {});
                                }};
        // The sessions were already handed to the save callback, so the list is discarded and the
        // step only signals completion.
        return thenIn(syncRecentPolarJson(polar), uiThread(), [](const std::vector<TrainingSession> &) {});
    };
    steps.sensing = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncPolarSensingForRange(appPolarDailySyncServices(services), start, end, token);
    };
    steps.activity = [services](const QString &token) {
        return syncPolarActivity(appPolarDailySyncServices(services), token);
    };
    steps.hr247 = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncPolarHr247ForRange(appPolarDailySyncServices(services), start, end, token);
    };
    return steps;
}

OuraSyncSteps appOuraSyncSteps(const AppSyncServices &services)
{
    OuraSyncSteps steps;
    // Oura sleep is split in two: this step only downloads and has no database, and saveSleep
    // below stores one period per call.
    steps.fetchSleep = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        OuraSleepFetchServices fetch{services.http, services.apiBaseUrl + QStringLiteral("/api/oura/proxy"),
                                     [toasts = services.toasts](const ApiError &error) {
                                         if (toasts && needsUserAction(error))
                                             toasts->show(QStringLiteral("Oura Sync Error"),
                                                          getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura")),
                                                          SnackbarType::Error, 4000);
                                     }};
        return fetchOuraSleepForRange(start, end, token, std::move(fetch));
    };
    steps.saveSleep = [database = services.database](const Value &period) {
        return saveOuraSleepJson(*database, period);
    };
    steps.continuousHr = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncOuraContinuousHrForRange(appOuraDailySyncServices(services), start, end, token);
    };
    steps.activity = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncOuraActivitySummaries(appOuraDailySyncServices(services), start, end, token);
    };
    steps.tags = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        OuraTagSyncServices tags{services.database, services.http, services.apiBaseUrl + QStringLiteral("/api/oura/proxy"),
                                 [toasts = services.toasts](const ApiError &error) {
                                     if (toasts && needsUserAction(error))
                                         toasts->show(QStringLiteral("Oura Sync Error"),
                                                      getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura")),
                                                      SnackbarType::Error, 4000);
                                 }};
        return syncOuraTagsForRange(start, end, token, tags);
    };
    steps.sensing = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncOuraSensingForRange(appOuraDailySyncServices(services), start, end, token);
    };
    steps.stress = [services](const QDateTime &start, const QDateTime &end, const QString &token) {
        return syncOuraStressForRange(appOuraDailySyncServices(services), start, end, token);
    };
    return steps;
}

GarminSyncSteps appGarminSyncSteps(const AppSyncServices &services)
{
    using Files = GarminSyncSteps::Files;
    // A factory rather than one shared object, so listing and a later delete each read the current
    // account token. The object is a temporary that ends once the call has returned its future.
    const auto files = [services] {
        return GarminDataFiles{services.http, services.apiBaseUrl,
                               services.idToken ? services.idToken() : std::nullopt, services.toasts};
    };
    GarminSyncSteps steps;
    steps.listFiles = [files] { return files().readGarminFileList(); };
    // Takes two file lists because sleep data and HRV data are combined in one sync.
    steps.sleep = [services](const Files &sleepFiles, const Files &hrvFiles) {
        GarminSleepSyncServices sync{services.http, services.database, services.apiBaseUrl,
                                     services.idToken ? services.idToken() : std::nullopt};
        // The parsed nights are dropped; the run needs only completion or failure.
        return andThen(syncGarminSleepData(sleepFiles, hrvFiles, std::move(sync)),
                       [](const std::vector<GarminSleep> &) {});
    };
    steps.stress = [services](const Files &stressFiles) {
        return syncGarminStressData(stressFiles, appGarminDailySyncServices(services));
    };
    steps.dailies = [services](const Files &dailiesFiles) {
        return andThen(syncGarminDailyActivities(dailiesFiles, appGarminDailySyncServices(services)),
                       [](const std::vector<GarminDailyActivity> &) {});
    };
    steps.activities = [services](const Files &activityFiles) {
        GarminFitFileSync sync;
        sync.http = services.http;
        sync.apiBaseUrl = services.apiBaseUrl;
        sync.idToken = services.idToken ? services.idToken() : std::nullopt;
        // Writes through the same saveTrainingSession as the Polar training step, again ignoring
        // the outcome.
        sync.save = [database = services.database](const TrainingSession &session) {
            return andThen(saveTrainingSession(*database, session), [](SaveOutcome) {});
        };
        // Keeps the raw file next to the saved session. Day, name and bytes are copied into the
        // continuation because the references end before the directory is known; copying the
        // QByteArray shares its buffer and is cheap.
        sync.storeCopy = [appDirectory = services.appDirectory](const QString &day, const QString &name,
                                                                const QByteArray &bytes) {
            return thenIn(appDirectory(), uiThread(), [day, name, bytes](const QString &directory) {
                saveZavorizFile(directory, day, name, bytes);
            });
        };
        return syncGarminFitFiles(activityFiles, sync);
    };
    steps.deleteFile = [files](const QString &filename) { return files().deleteGarminFile(filename); };
    return steps;
}

AppleHealthProcessors appAppleHealthProcessors()
{
    // Starts from the set that withWorkouts supplies and replaces three entries; the fields not
    // assigned below keep what it put there.
    AppleHealthProcessors processors = AppleHealthProcessors::withWorkouts();
    processors.sleep = [](const std::vector<HealthDataPoint> &points) {
        return AppleHealthSleepProcessor::processSleepData(points);
    };
    processors.vitals = [](const std::vector<HealthDataPoint> &points) {
        return AppleHealthVitalsProcessor::processVitalsData(points);
    };
    processors.activities = [](const std::vector<HealthDataPoint> &points) {
        return AppleHealthActivityProcessor::processActivityData(points);
    };
    return processors;
}

SyncRuns appSyncRuns(const AppSyncServices &services)
{
    const ProviderSyncContext context{services.progress, services.toasts, services.idToken};
    // Builds a new service on each call, which owns its own bridge, while the database and
    // preferences are only borrowed.
    const AppleHealthSyncServiceFactory factory = [services] {
        return std::make_unique<AppleHealthSyncService>(
            *services.database, std::make_unique<AppDirectoryHealthKitBridge>(services.appDirectory),
            *services.preferences, appAppleHealthProcessors());
    };
    // The order is positional: Polar, Oura, Garmin, Apple Health. Preferences and progress are
    // dereferenced right here, so both must be set even if Apple Health is never synced, whereas
    // the other three receive their progress and toasts through the context.
    return SyncRuns{polarBaseSync(appPolarSyncSteps(services), context),
                    ouraBaseSync(appOuraSyncSteps(services), context),
                    garminBaseSync(appGarminSyncSteps(services), context),
                    appleHealthBaseSync(factory, *services.preferences, *services.progress)};
}

SyncFunction appSyncFunction(const AppSyncServices &services)
{
    // The backup trigger is passed on only at this level, so runs taken straight from appSyncRuns
    // are built without it.
    return statefulBaseSync(appSyncRuns(services), services.backup, services.toasts);
}

}  // namespace zavoriz
