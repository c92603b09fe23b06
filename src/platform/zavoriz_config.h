#pragma once

#include <QString>

namespace zavoriz {

// Deployment environments; this build runs in development.
enum class Environment { Development };

QString environmentName(Environment environment); // "development"

// The addresses of the makers' services and the account service's client key, supplied with
// the build. Each value can be replaced by an environment variable when the process starts,
// so tests and local runs point the app at fakes:
//   ZAVORIZ_API_BASE_URL  apiBaseUrl          ZAVORIZ_WEB_BASE_URL  webBaseUrl
//   ZAVORIZ_AUTH_URL      accountServiceUrl   ZAVORIZ_AUTH_KEY      accountServiceKey
//   ZAVORIZ_CRASH_DSN     crashReportingDsn() ZAVORIZ_DOWNLOADS_URL downloadsPageUrl()
//   ZAVORIZ_SITE_URL      publicSiteUrl
// No secret is compiled in: without ZAVORIZ_AUTH_KEY the account key is a placeholder that the
// account service refuses, and without ZAVORIZ_CRASH_DSN crash reports stay local (logged).
// Immutable; any thread may read it.
struct ZavorizConfig {
    QString apiBaseUrl; // origin of the backend API, no trailing slash
    QString webBaseUrl; // origin of the web application, no trailing slash
    Environment environment = Environment::Development;
    QString environmentName;   // "development"
    QString accountServiceUrl; // origin of the hosted account service
    QString accountServiceKey; // the account service's anonymous client key
    QString publicSiteUrl;     // origin of the public web site (privacy policy, terms of service)

    // The one configuration of this build, read (with the overrides) at its first use.
    static const ZavorizConfig &development();
    // A configuration built now from the built-in values and the current environment.
    static ZavorizConfig fromEnvironment();

    bool operator==(const ZavorizConfig &) const = default;
};

// The placeholder used for accountServiceKey when no key is supplied.
QString placeholderAccountServiceKey();

// The crash-reporting DSN (empty: none configured).
QString crashReportingDsn();
// The /downloads page of the public web site, shown by the update notice.
QString downloadsPageUrl();
// apiBaseUrl + "/api/garmin/data": the Garmin data-file services.
QString garminDataUrl();

} // namespace zavoriz
