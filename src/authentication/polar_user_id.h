#pragma once

#include "data/result.h"

#include <QFuture>
#include <QString>

namespace zavoriz {

class HttpClient;

// The account's Polar user.
struct PolarUser {
    QString userId;
};

// Reads the account's user record (GET <apiBaseUrl>/api/users/me) and takes its Polar user id;
// then asks the Polar proxy for that user (<polarProxyBaseUrl>/v3/users/<id>) and logs the
// status. Without a record or a Polar user id: Failure "Failed to fetch user ID"; a failed
// request: Failure "Failed to fetch user ID: <error>". Never fails the future.
QFuture<Result<PolarUser>> getPolarUserId(HttpClient &client, const QString &apiBaseUrl,
                                          const QString &polarProxyBaseUrl, const QString &token);

}  // namespace zavoriz
