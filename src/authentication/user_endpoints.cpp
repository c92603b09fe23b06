/*
 * Builds the requests for the backend's user record, each with the caller's token as a bearer
 * header. getMe is the one with logic: it reads the record and, on a 404, creates the user and
 * calls itself again with one round less. The continuations carry their own copy of the endpoints,
 * so a temporary object can start a call, but the HTTP client is held by reference and must stay
 * alive.
 */
#include "authentication/user_endpoints.h"

#include "platform/http_client.h"
#include "utils/then_in.h"

#include <QPromise>
#include <QUrl>

namespace zavoriz {

namespace {

HttpHeaders bearer(const QString &token)
{
    return {{QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()}};
}

std::optional<ZavorizUserInfo> readRecord(const HttpResult &result)
{
    if (!result)
        return std::nullopt;
    try {
        return ZavorizUserInfo::fromApiMap(result.response().data);
    } catch (const std::exception &) {
        return std::nullopt; // a 401 error object, a body that is no record: no record
    }
}

} // namespace

UserEndpoints::UserEndpoints(HttpClient &client, QString apiBaseUrl)
    : m_client(client), m_apiBaseUrl(std::move(apiBaseUrl))
{
}

QFuture<std::optional<ZavorizUserInfo>> UserEndpoints::getMe(const QString &token) const
{
    return getMe(token, maxCreationRounds);
}

// One round is a GET and, on a 404, a POST followed by the next GET. Starting with 2 rounds, a
// backend that keeps answering 404 sees GET, POST, GET, POST, GET; the last GET runs with 0 left
// and gives no record.
QFuture<std::optional<ZavorizUserInfo>> UserEndpoints::getMe(const QString &token, int roundsLeft) const
{
    auto promise = std::make_shared<QPromise<std::optional<ZavorizUserInfo>>>();
    promise->start();
    const auto finish = [promise](std::optional<ZavorizUserInfo> info) {
        promise->addResult(std::move(info));
        promise->finish();
    };
    // The continuations hold a copy of these endpoints (client reference and address), never
    // `this`: the caller may drop its endpoints while the answer is still on its way.
    andThen(m_client.get(QUrl(m_apiBaseUrl + QStringLiteral("/api/users/me")), bearer(token)),
            [self = *this, token, roundsLeft, finish](const HttpResult &result) {
                // The test for a missing response comes first, because only a response has a
                // status to read.
                if (!result || result.response().statusCode != 404) {
                    finish(readRecord(result));
                    return;
                }
                if (roundsLeft <= 0) { // the backend keeps not finding the user it created
                    finish(std::nullopt);
                    return;
                }
                // The outcome of the POST is not looked at: the next GET decides, and a failed
                // creation uses up a round too.
                andThen(self.createUser(token), [self, token, roundsLeft, finish](const HttpResult &) {
                    andThen(self.getMe(token, roundsLeft - 1),
                            [finish](std::optional<ZavorizUserInfo> info) { finish(info); });
                });
            });
    return promise->future();
}

QFuture<HttpResult> UserEndpoints::createUser(const QString &token, const std::optional<QString> &email) const
{
    const QUrl url(m_apiBaseUrl + QStringLiteral("/api/user"));
    // Tests whether an address was given, not whether it has any text: an empty string is still
    // sent as the email value.
    if (email)
        return m_client.post(url, Value::map({{QStringLiteral("email"), *email}}), bearer(token));
    // Without an address the request is put together by hand, with no body set.
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = bearer(token);
    return m_client.send(request);
}

QFuture<HttpResult> UserEndpoints::deleteMe(const QString &token) const
{
    return m_client.deleteResource(QUrl(m_apiBaseUrl + QStringLiteral("/api/users/me")), bearer(token));
}

} // namespace zavoriz
