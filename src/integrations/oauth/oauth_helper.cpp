/*
 * Looks an integration's name up in the catalogue, builds the address of its start page and hands
 * that to the platform to open; the other functions give the addresses that the pages show or link
 * to.
 */
#include "integrations/oauth/oauth_helper.h"

#include "platform/zavoriz_config.h"
#include "providers/integrations.h"
#include "platform/url_opener.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>

namespace zavoriz {

// The name must match a catalogue entry exactly, case included. The base address must come without
// a trailing slash, because the appended path brings its own.
std::optional<QString> OAuthHelper::oauthStartUrl(const QString &webBaseUrl, const QString &name)
{
    for (const AvailableIntegration &entry : availableIntegrations())
        if (entry.name == name)
            return webBaseUrl + QStringLiteral("/oauth-start/") + entry.name;
    return std::nullopt;
}

QFuture<bool> OAuthHelper::startOAuthFlow(const QString &name)
{
    return startOAuthFlow(name, ZavorizConfig::development().webBaseUrl);
}

QFuture<bool> OAuthHelper::startOAuthFlow(const QString &name, const QString &webBaseUrl)
{
    const std::optional<QString> address = oauthStartUrl(webBaseUrl, name);
    if (!address) {
        getLogger(QStringLiteral("integrations"))
            .warning(QStringLiteral("No connection page for the integration %1").arg(name));
        return readyFuture(false);
    }
    // The opening is tried before the function returns, so the future is already finished when the
    // caller gets it.
    const bool opened = UrlOpener::open(*address);
    if (!opened)
        getLogger(QStringLiteral("integrations")).warning(QStringLiteral("Could not open %1").arg(*address));
    return readyFuture(opened);
}

QString webDashboardAddress(const QString &webBaseUrl)
{
    const QUrl web(webBaseUrl);
    QString host = web.host();
    // port() is -1 when the address names no port. Host "localhost" with port 3000 gives
    // "localhost:3000/dashboard".
    if (web.port() > 0)
        host += QStringLiteral(":%1").arg(web.port());
    return host + QStringLiteral("/dashboard");
}

QString webDashboardAddress()
{
    return webDashboardAddress(ZavorizConfig::development().webBaseUrl);
}

QString garminExportPageUrl()
{
    return QStringLiteral("https://www.garmin.com/en-US/account/datamanagement/exportdata/");
}

QString polarExportHelpUrl()
{
    return QStringLiteral("https://support.polar.com/en/how-to-download-all-your-data-from-polar-flow");
}

}  // namespace zavoriz
