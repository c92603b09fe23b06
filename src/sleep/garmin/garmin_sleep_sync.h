#pragma once

#include "data/tables/garmin_sleep.h"
#include "providers/garmin/garmin_file_type.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class HttpClient;
class ZavorizDatabase;

struct GarminSleepSyncServices {
    HttpClient *http = nullptr;
    ZavorizDatabase *database = nullptr;
    QString apiBaseUrl;                 // the files are at <apiBaseUrl>/api/garmin/data/<name>
    std::optional<QString> idToken;
};

// Downloads each sleep file in order, merges in the HRV file of its calendar date (by the
// yyyy-MM-dd in the HRV file's name; the later of two wins) and stores it. A sleep file that is
// no sleep summary (not an object, missing or mistyped keys) is logged by name and skipped; an
// HTTP error of the client stops the run. Gives the rows stored. Runs on a worker and waits
// there for the client, whose answers arrive through the caller's event loop. Never fails.
QFuture<std::vector<GarminSleep>> syncGarminSleepData(const QList<GarminZavorizFileInfo> &sleepFiles,
                                                      const QList<GarminZavorizFileInfo> &hrvFiles,
                                                      GarminSleepSyncServices services);

} // namespace zavoriz
