#pragma once

#include "data/tables/garmin_daily_activity.h"
#include "providers/garmin/garmin_file_type.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class HttpClient;
class ZavorizDatabase;

// What the Garmin dailies and stress syncs use: the files are at
// <apiBaseUrl>/api/garmin/data/<name>, fetched with the account's token.
struct GarminDailySyncServices {
    HttpClient *http = nullptr;
    ZavorizDatabase *database = nullptr;
    QString apiBaseUrl;
    std::optional<QString> idToken;
};

// The decoded body of one data file, waited for on the calling worker. Throws
// ApiErrorException for a failed request, ProviderDocumentError for a status other than 200 or a
// body that is not an object.
Value fetchGarminDataFileOnWorker(const GarminDailySyncServices &services, const QString &filename);

// Downloads and upserts each daily summary file in order and gives the rows stored. A file that
// fails (request, status, content, save) is logged by name and skipped; later files still come.
// Never fails.
QFuture<std::vector<GarminDailyActivity>> syncGarminDailyActivities(const QList<GarminZavorizFileInfo> &files,
                                                                   GarminDailySyncServices services);

}  // namespace zavoriz
