#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace zavoriz {

// Starts connecting an integration to the account: the makers' web site runs the provider's
// consent in the default browser, checks its state and stores the connection; the app sees it
// at its next account reload. Nothing comes back into the app (no listener, no URL scheme).
// UI thread.
class OAuthHelper final {
public:
    // webBaseUrl + "/oauth-start/" + name for a name of the integrations page's catalogue
    // ("garmin", "polar", "oura"); none for any other name.
    static std::optional<QString> oauthStartUrl(const QString &webBaseUrl, const QString &name);

    // Opens the start page of `name` on the configured web site. The future ends (true when the
    // browser was asked to open it) once the request has been handed to the platform; a name
    // outside the catalogue opens nothing.
    static QFuture<bool> startOAuthFlow(const QString &name);
    static QFuture<bool> startOAuthFlow(const QString &name, const QString &webBaseUrl);
};

// Addresses the integration pages link to: configured here, never text from the backend.
// The makers' web dashboard as shown to the user: the web host with "/dashboard", no scheme.
QString webDashboardAddress(const QString &webBaseUrl);
QString webDashboardAddress();
// Garmin's account data-export page and Polar's help page on downloading all data.
QString garminExportPageUrl();
QString polarExportHelpUrl();

}  // namespace zavoriz
