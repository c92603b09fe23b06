#pragma once

#include "data/result.h"

#include <QFuture>
#include <QString>

namespace zavoriz {

class HttpClient;
class UserEndpoints;

// The Polar user linked to the signed-in account.
struct PolarUser {
    QString userId;
    bool operator==(const PolarUser &) const = default;
};

// The Polar user id of the account: the backend's user record (getMe) names it, and the Polar
// proxy at <apiBaseUrl>/api/polar/proxy/v3/users/<id> confirms it with a 2xx answer. Never
// fails: a record without a Polar id gives Failure "Failed to fetch user ID" (the proxy is not
// called), another status Failure "Failed to fetch user ID: HTTP <status>", a transport error
// or a status of 500 or more Failure "Failed to fetch user ID: <error>". The answer's body is
// never logged. The client and endpoints must outlive the call; any thread.
QFuture<Result<PolarUser>> getPolarUserId(HttpClient &http, const UserEndpoints &users, const QString &apiBaseUrl,
                                          const QString &token);

}  // namespace zavoriz
