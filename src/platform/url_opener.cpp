/*
 * Passes an address to the installed handler, or else, if it is a valid http or https URL, to the
 * desktop.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace zavoriz {

namespace {

UrlOpener::Handler &urlOpenerHandler()
{
    static UrlOpener::Handler handler;
    return handler;
}

} // namespace

bool UrlOpener::open(const QString &url)
{
    // The handler gets the raw text, before the validity and scheme checks below.
    if (const UrlOpener::Handler &handler = urlOpenerHandler())
        return handler(url);
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(address);
}

void UrlOpener::setHandler(Handler handler) { urlOpenerHandler() = std::move(handler); }

} // namespace zavoriz
