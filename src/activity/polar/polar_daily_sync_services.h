#pragma once

#include "platform/http_client.h"
#include "data/result.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace zavoriz {

class ZavorizDatabase;

// What the Polar daily syncs (24/7 heart rate, daily activity, sensing, cardio load) use: the
// shared client, the database, the backend's Polar proxy base (apiBaseUrl + "/api/polar/proxy"),
// the lookup of the account's Polar user id, the AccessLink address that resource URIs are cut
// from, the pause between activity entries and the clock.
struct PolarDailySyncServices {
    HttpClient *http = nullptr;
    ZavorizDatabase *database = nullptr;
    QString proxyBaseUrl;
    // The account's Polar user id for a token (the app's getPolarUserId); none counts as a
    // failed lookup.
    std::function<QFuture<Result<QString>>(const QString &token)> polarUserId;
    QString accessLinkBaseUrl = QStringLiteral("https://www.polaraccesslink.com");
    // Runs on the sync's worker; none: no pause (tests).
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// One request to the proxy base + path, with "Authorization: Bearer <token>" (and "Accept:
// application/json" when asked), waited for on the calling worker thread. Never throws.
HttpResult polarRequestOnWorker(const PolarDailySyncServices &services, const QByteArray &method, const QString &path,
                                const QString &token, bool acceptJson = false);

// Throws ApiErrorException with parseApiError of the outcome when the client gave an error
// (transport, time-out, status 500 or more).
void throwIfHttpError(const HttpResult &result);

// The path behind the proxy of an AccessLink resource URI: what follows the AccessLink address
// the URI starts with, or the URI whole. None unless that path starts with "/v3/" and holds no
// "..", "?" or "#", so an answer can never steer a request elsewhere on the backend.
std::optional<QString> polarPathOf(const QString &uri, const QString &accessLinkBaseUrl);

}  // namespace zavoriz
