/*
 * Finds the Polar user id of the account behind a token with two requests in a row: the account
 * record first, then the Polar proxy with the id from that record. The steps between them run on
 * the UI thread, and a missing id or a failed request ends the chain early with a Failure value.
 */
#include "authentication/polar_user_id.h"

#include "app/http_client.h"
#include "authentication/user_endpoints.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>

namespace zavoriz {

namespace {

Logger polarUserLog()
{
    return getLogger(QStringLiteral("polar_user"));
}

}  // namespace

QFuture<Result<PolarUser>> getPolarUserId(HttpClient &client, const QString &apiBaseUrl,
                                          const QString &polarProxyBaseUrl, const QString &token)
{
    // The second request is sent after this function has returned, so the client must outlive the
    // whole chain.
    HttpClient *http = &client;
    // The first continuation returns a future itself; unwrap flattens the nested futures into the
    // single one handed to the caller.
    return UserEndpoints(client, apiBaseUrl)
        .getMe(token)
        .then(uiThread(),
              [http, polarProxyBaseUrl, token](const std::optional<ZavorizUserInfo> &info) -> QFuture<Result<PolarUser>> {
                  if (!info || !info->user.polarUserId || info->user.polarUserId->isEmpty())
                      return readyFuture(Result<PolarUser>(Failure{QStringLiteral("Failed to fetch user ID")}));
                  const QString id = *info->user.polarUserId;
                  // Percent-encoding keeps the id a single path segment: a/b becomes a%2Fb and
                  // adds no slash to the path.
                  const QUrl url(polarProxyBaseUrl + QStringLiteral("/v3/users/") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(id)));
                  return http->get(url, {{"Authorization", "Bearer " + token.toUtf8()}})
                      .then(uiThread(), [id](const HttpResult &result) -> Result<PolarUser> {
                          if (!result.isOk()) {
                              polarUserLog().error(QStringLiteral("Failed to fetch user ID"), result.error().message);
                              return Failure{QStringLiteral("Failed to fetch user ID: ") + result.error().message};
                          }
                          polarUserLog().debug(QStringLiteral("Polar user answered with status %1")
                                                   .arg(result.response().statusCode));
                          // The id is the one from the account record; the proxy's body is not
                          // read.
                          return Success<PolarUser>{{id}};
                      });
              })
        .unwrap();
}

}  // namespace zavoriz
