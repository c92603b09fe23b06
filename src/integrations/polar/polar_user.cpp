/*
 * Looks up the Polar user id in the account's user record and confirms it with a request to the
 * Polar proxy. The answer of the first call starts the second, and each outcome handled here goes
 * through finish, which completes the shared promise with a Result.
 */
#include "integrations/polar/polar_user.h"

#include "platform/http_client.h"
#include "authentication/user_endpoints.h"
#include "providers/provider_request.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QPromise>
#include <QUrl>

#include <memory>

namespace zavoriz {

namespace {

Logger polarUserLog()
{
    return getLogger(QStringLiteral("polar"));
}

}  // namespace

QFuture<Result<PolarUser>> getPolarUserId(HttpClient &http, const UserEndpoints &users, const QString &apiBaseUrl,
                                          const QString &token)
{
    // QPromise can be moved but not copied. The shared_ptr lets the copyable callbacks hold it and
    // keeps it alive until the answer arrives.
    auto promise = std::make_shared<QPromise<Result<PolarUser>>>();
    promise->start();
    // Must be called once per path, hence the return after each failure. The result is added
    // before finish, as a finished promise takes no more results.
    const auto finish = [promise](Result<PolarUser> result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    HttpClient *client = &http;
    andThen(users.getMe(token), [client, apiBaseUrl, token,
                                 finish](const std::optional<ZavorizUserInfo> &info) {
        if (!info || !info->user.polarUserId || info->user.polarUserId->isEmpty()) {
            finish(Result<PolarUser>::failure(QStringLiteral("Failed to fetch user ID")));
            return;
        }
        // Copied because info is only a reference parameter, while the inner callback needs the id
        // later.
        const QString userId = *info->user.polarUserId;
        // The id goes into the path as one percent-encoded segment.
        const QString url = apiBaseUrl + QStringLiteral("/api/polar/proxy/v3/users/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(userId));
        andThen(
            client->send(providerGet(*client, QUrl(url, QUrl::StrictMode), token, QStringLiteral("Polar"),
                                     ProviderAnswerKind::Small)),
            [userId, finish](const HttpResult &result) {
                if (!result) {
                    polarUserLog().error(QStringLiteral("Failed to fetch the Polar user"), result.error().message);
                    finish(Result<PolarUser>::failure(QStringLiteral("Failed to fetch user ID: ") + result.error().message));
                    return;
                }
                const int status = result.response().statusCode;
                polarUserLog().debug(QStringLiteral("Polar user: HTTP %1").arg(status));
                if (status < 200 || status > 299) {
                    finish(Result<PolarUser>::failure(QStringLiteral("Failed to fetch user ID: HTTP %1").arg(status)));
                    return;
                }
                // The id comes from the user record. The proxy's answer counts by its status
                // alone.
                finish(Result<PolarUser>::success(PolarUser{userId}));
            });
    });
    return promise->future();
}

}  // namespace zavoriz
