#pragma once

#include "authentication/zavoriz_user.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace zavoriz {

class HttpClient;
class HttpResult;

// The account endpoints of the makers' backend, each with "Authorization: Bearer <token>":
// GET /api/users/me, POST /api/user, DELETE /api/users/me. Any thread may call it; the
// futures may finish on a worker thread. The client must outlive the calls.
class UserEndpoints {
public:
    UserEndpoints(HttpClient &client, QString apiBaseUrl);

    // The account's user record, or none on any failure (transport, status 500 or more, an
    // answer that is not a record). A 404 means the backend has no user yet: it is created with
    // POST /api/user and asked again, for at most maxCreationRounds rounds.
    QFuture<std::optional<ZavorizUserInfo>> getMe(const QString &token) const;
    // Creates the backend's user; {"email": ...} when an e-mail address is given.
    QFuture<HttpResult> createUser(const QString &token,
                                   const std::optional<QString> &email = std::nullopt) const;
    QFuture<HttpResult> deleteMe(const QString &token) const;

    static constexpr int maxCreationRounds = 2;

private:
    QFuture<std::optional<ZavorizUserInfo>> getMe(const QString &token, int roundsLeft) const;

    HttpClient &m_client;
    QString m_apiBaseUrl;
};

} // namespace zavoriz
