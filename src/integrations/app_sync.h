#pragma once

#include "integrations/base_sync.h"
#include "integrations/garmin/garmin_sync.h"
#include "integrations/polar/polar_sync.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

class HttpClient;
class PreferencesStore;
class SyncLoadingController;
class ToastService;
class ZavorizDatabase;

// What the app's synchronisation is built from: the registry's services, or a tool's own.
struct AppSyncServices {
    ZavorizDatabase *database = nullptr;
    HttpClient *http = nullptr;
    SyncLoadingController *progress = nullptr;
    ToastService *toasts = nullptr;
    PreferencesStore *preferences = nullptr;
    QString apiBaseUrl;                                    // ZavorizConfig::apiBaseUrl
    std::function<std::optional<QString>()> idToken;       // the account's token, none signed out
    std::function<QFuture<QString>()> appDirectory;        // getZavorizAppDirectory
    BackupTrigger backup;                                  // after each successful run
};

// The provider steps of each integration, as this build has them. A step whose feature is not
// part of the build yet logs that and does nothing; each feature's issue replaces its line.
PolarSyncSteps appPolarSyncSteps(const AppSyncServices &services);
OuraSyncSteps appOuraSyncSteps(const AppSyncServices &services);
GarminSyncSteps appGarminSyncSteps(const AppSyncServices &services);
AppleHealthProcessors appAppleHealthProcessors();

// The runs of the four integrations over those steps, and the runner over them.
SyncRuns appSyncRuns(const AppSyncServices &services);
SyncFunction appSyncFunction(const AppSyncServices &services);

}  // namespace zavoriz
