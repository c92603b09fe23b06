/*
 * Downloads Garmin daily summary files one at a time and stores each as a row.
 * syncGarminDailyActivities runs its loop on a background worker, which blocks on each request and
 * then on each save. fetchGarminDataFileOnWorker turns an unusable answer into an exception, and
 * the loop catches it per file, so one bad file does not end the run.
 */
#include "activity/garmin/garmin_daily_sync.h"

#include "activity/garmin/garmin_activity_summary_saver.h"
#include "activity/provider_json.h"
#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "providers/garmin/garmin_file_type.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>

namespace zavoriz {

namespace {

Logger garminDailySyncLog()
{
    return getLogger(QStringLiteral("garmin_dailies"));
}

}  // namespace

Value fetchGarminDataFileOnWorker(const GarminDailySyncServices &services, const QString &filename)
{
    const QString address = garminDataFileUrl(services.apiBaseUrl, filename);
    // An empty address means the name was not accepted for the URL, so this throws before a
    // request is made.
    if (address.isEmpty())
        throw ProviderDocumentError("the file name is not one path segment; not asked for");
    const QUrl url(address);
    const HttpResult result =
        services.http
            ->send(providerGet(*services.http, url, services.idToken.value_or(QString()),
                               QStringLiteral("Garmin"), ProviderAnswerKind::File))
            .result();
    // Covers requests that failed as such; an answer with an unwanted status is handled by the
    // next check.
    if (!result.isOk())
        throw ApiErrorException(parseApiError(result));
    if (result.response().statusCode != 200)
        throw ProviderDocumentError("the backend answered " + std::to_string(result.response().statusCode));
    // Decoded by the client when the backend says JSON, else parsed from the bytes (stored files
    // may be served as plain bytes).
    const HttpResponse &response = result.response();
    // Bytes that do not parse become a null value, which the map check below then rejects like any
    // other non-object.
    const Value body = response.data.isMap() ? response.data : Value::parseJson(response.body).value_or(Value());
    if (!body.isMap())
        throw ProviderDocumentError("the file is not a JSON object");
    return body;
}

QFuture<std::vector<GarminDailyActivity>> syncGarminDailyActivities(const QList<GarminZavorizFileInfo> &files,
                                                                   GarminDailySyncServices services)
{
    // The list and the services are copied into the task, but http and database are plain pointers
    // and must outlive it.
    return runWaitingInBackground<std::vector<GarminDailyActivity>>([files, services] {
        std::vector<GarminDailyActivity> stored;
        for (const GarminZavorizFileInfo &file : files) {
            try {
                const Value summary = fetchGarminDataFileOnWorker(services, file.filename);
                // Waiting here rethrows a failed save into the handlers below and keeps the stored
                // rows in file order.
                stored.push_back(saveGarminActivitySummaryJson(*services.database, summary).result());
                garminDailySyncLog().debug(QStringLiteral("Saved garmin daily activity file: ") + file.filename);
            } catch (const ApiErrorException &error) {
                garminDailySyncLog().error(QStringLiteral("Failed to sync Garmin daily activities: ") +
                                               error.error().toMap().toString(),
                                           file.filename);
            } catch (const std::exception &error) {
                garminDailySyncLog().error(QStringLiteral("Failed to sync Garmin daily activity file ") + file.filename,
                                           QString::fromUtf8(error.what()));
            }
        }
        return stored;
    });
}

}  // namespace zavoriz
