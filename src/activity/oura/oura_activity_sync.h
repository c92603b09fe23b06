#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>

namespace zavoriz {

class HttpClient;
class ZavorizDatabase;
struct ApiError;

// What the Oura daily syncs use: the shared client, the database, the backend's Oura proxy base
// (apiBaseUrl + "/api/oura/proxy") and who hears of failed calls the user may have to act on
// (the app shows "Oura Sync Error"; nobody when empty).
struct OuraDailySyncServices {
    HttpClient *http = nullptr;
    ZavorizDatabase *database = nullptr;
    QString proxyBaseUrl;
    std::function<void(const ApiError &)> onOuraError;
};

// Fetches the daily activity documents of [start, end] (calendar dates as given) in one request
// and upserts each; a document that fails is logged by id and skipped, and once the others are
// stored the call fails with DocumentsNotSavedError. A refused status is logged, saves nothing
// and fails the call with FetchFailedError (the user's message for the status). An answer
// without "data" is logged and saves nothing. Fails otherwise only when the request itself
// fails or the answer's "data" is not a list.
QFuture<void> syncOuraActivitySummaries(const OuraDailySyncServices &services, const QDateTime &start,
                                        const QDateTime &end, const QString &token);

}  // namespace zavoriz
