/*
 * Holds the request and checking steps that the Polar syncs share: sending a blocking call through
 * the proxy, turning client errors into exceptions and reducing resource URIs to proxy paths.
 */
#include "activity/polar/polar_daily_sync_services.h"

#include "providers/api_error_handler.h"
#include "providers/provider_request.h"

#include <QUrl>

namespace zavoriz {

HttpResult polarRequestOnWorker(const PolarDailySyncServices &services, const QByteArray &method, const QString &path,
                                const QString &token, bool acceptJson)
{
    HttpRequest request = providerRequest(*services.http, method, QUrl(services.proxyBaseUrl + path), token,
                                          QStringLiteral("Polar"), ProviderAnswerKind::Records);
    if (acceptJson)
        request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    return services.http->send(std::move(request)).result();
}

void throwIfHttpError(const HttpResult &result)
{
    // A status such as 404 can still arrive as an ok result and passes here, so callers check the
    // status code themselves afterwards.
    if (!result.isOk())
        throw ApiErrorException(parseApiError(result));
}

std::optional<QString> polarPathOf(const QString &uri, const QString &accessLinkBaseUrl)
{
    // A URI without the AccessLink address in front is kept whole, so one that is already a "/v3/"
    // path is accepted too.
    const QString path =
        !accessLinkBaseUrl.isEmpty() && uri.startsWith(accessLinkBaseUrl) ? uri.mid(accessLinkBaseUrl.size()) : uri;
    if (!path.startsWith(QLatin1String("/v3/")) || path.contains(QLatin1String("..")) ||
        path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return std::nullopt;
    return path;
}

}  // namespace zavoriz
