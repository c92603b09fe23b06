#pragma once

#include "providers/garmin/garmin_file_type.h"
#include "integrations/provider_sync.h"

#include <QList>

#include <optional>

namespace zavoriz {

// The Garmin provider steps. Garmin data comes as files the backend collected, not by date:
// the list, then each kind handed to its importer; the imported activity files are deleted.
struct GarminSyncSteps {
    using Files = QList<GarminZavorizFileInfo>;
    // The backend's file list; none when it could not be read (the step shows why itself).
    std::function<QFuture<std::optional<Files>>()> listFiles;
    std::function<QFuture<void>(const Files &sleepFiles, const Files &hrvFiles)> sleep;
    std::function<QFuture<void>(const Files &stressFiles)> stress;
    std::function<QFuture<void>(const Files &dailiesFiles)> dailies;
    // Imports the activity FIT files and gives those it imported.
    std::function<QFuture<Files>(const Files &activityFiles)> activities;
    // Deletes one file from the backend; fails when the backend refuses.
    std::function<QFuture<void>(const QString &filename)> deleteFile;
};

// The Garmin run, reported under "garmin"; the range is not read. Sleep, stress and daily files
// stay on the backend and are imported again by the next run; activity files are deleted once
// imported. Without a token the training entry reads "No Bearer token found. Please sign in."
// and the run fails (MissingTokenError); a list that could not be read ("The Garmin data files
// could not be listed") and any other failure are reported on the training entry as "Sync
// failed: <error>" and passed on. The future ends after finishSync.
SyncRun garminBaseSync(GarminSyncSteps steps, ProviderSyncContext context);

}  // namespace zavoriz
