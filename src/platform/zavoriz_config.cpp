/*
 * Assembles the service addresses from built-in defaults and environment variables. Each variable
 * goes through setting(), and the origins then lose their trailing slashes so that paths can be
 * appended. development() keeps its first result for the life of the process, while
 * crashReportingDsn() and downloadsPageUrl() read the environment on each call.
 */
#include "platform/zavoriz_config.h"

#include <QByteArray>

namespace zavoriz {

namespace {

// Built-in values of this build. Only public addresses live here; keys come from the
// environment of the process that runs the app.
constexpr const char *builtInApiBaseUrl = "https://api.zavoriz.app";
constexpr const char *builtInWebBaseUrl = "https://app.zavoriz.app";
constexpr const char *builtInAccountServiceUrl = "https://auth.zavoriz.app";
constexpr const char *builtInPublicSiteUrl = "https://zavoriz.app";
constexpr const char *builtInDownloadsPageUrl = "https://zavoriz.app/downloads";

// Loops so that repeated slashes go too: "a//" becomes "a".
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString setting(const char *variable, const QString &fallback)
{
    // Trimming first makes a variable that holds only spaces count as unset, so it cannot blank
    // out a default.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString environmentName(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return QStringLiteral("development");
    }
    return QStringLiteral("development");
}

const ZavorizConfig &ZavorizConfig::development()
{
    // Initialised once, even when threads race to the first call; later changes to the environment
    // do not reach it.
    static const ZavorizConfig config = fromEnvironment();
    return config;
}

ZavorizConfig ZavorizConfig::fromEnvironment()
{
    ZavorizConfig config;
    config.apiBaseUrl =
        withoutTrailingSlash(setting("ZAVORIZ_API_BASE_URL", QString::fromLatin1(builtInApiBaseUrl)));
    config.webBaseUrl =
        withoutTrailingSlash(setting("ZAVORIZ_WEB_BASE_URL", QString::fromLatin1(builtInWebBaseUrl)));
    config.environment = Environment::Development;
    // Qualified because the plain name would find the struct's QString member, which cannot be
    // called.
    config.environmentName = zavoriz::environmentName(config.environment);
    config.accountServiceUrl =
        withoutTrailingSlash(setting("ZAVORIZ_AUTH_URL", QString::fromLatin1(builtInAccountServiceUrl)));
    config.accountServiceKey = setting("ZAVORIZ_AUTH_KEY", placeholderAccountServiceKey());
    config.publicSiteUrl =
        withoutTrailingSlash(setting("ZAVORIZ_SITE_URL", QString::fromLatin1(builtInPublicSiteUrl)));
    return config;
}

QString placeholderAccountServiceKey()
{
    return QStringLiteral("zavoriz-account-key-not-configured");
}

QString crashReportingDsn()
{
    return setting("ZAVORIZ_CRASH_DSN", QString());
}

QString downloadsPageUrl()
{
    return setting("ZAVORIZ_DOWNLOADS_URL", QString::fromLatin1(builtInDownloadsPageUrl));
}

QString garminDataUrl()
{
    // Built from the cached configuration; the leading slash relies on apiBaseUrl having no
    // trailing one.
    static const QString url = ZavorizConfig::development().apiBaseUrl + QStringLiteral("/api/garmin/data");
    return url;
}

} // namespace zavoriz
