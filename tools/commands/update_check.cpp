/*
 * Takes one version from the command line, fetches the published versions through the update
 * service and prints the comparison as one JSON line. Usage errors go to stderr with status 2,
 * while a failed request or comparison becomes a JSON error line on stdout.
 */
#include "commands/tool_commands.h"

#include "platform/http_client.h"
#include "platform/zavoriz_config.h"
#include "app_update/app_update_service.h"
#include "core/value.h"
#include "utils/when_done.h"

#include <cstdio>

namespace zavoriz::tool {

// Asks <apiBaseUrl>/downloads (ZAVORIZ_API_BASE_URL) for the macOS versions, as the app's
// update check does, and compares the newest with --current:
//   {"current":"1.4.2","latest":"1.4.10","newer":true}, or {"error":"..."} with status 1.
int updateCheck(const QStringList &arguments)
{
    QString current;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--current") && i + 1 < arguments.size())
            current = arguments.at(++i);
        else {
            std::fprintf(stderr, "usage: update-check --current VERSION\n");
            return 2;
        }
    }
    // Reached with no arguments at all, and also when --current was given an empty text.
    if (current.isEmpty()) {
        std::fprintf(stderr, "usage: update-check --current VERSION\n");
        return 2;
    }
    HttpClientOptions httpOptions;
    httpOptions.consoleTrace = false;
    HttpClient http(httpOptions);
    AppUpdateService::Options options;
    options.apiBaseUrl = ZavorizConfig::development().apiBaseUrl;
    options.currentVersion = current;
    AppUpdateService service(http, {}, options);

    QFuture<QMap<QString, QStringList>> versions = service.getLatestAppVersions();
    awaitFuture(versions);
    try {
        // result() rethrows a failed request, so it has to stay inside the try for the error to be
        // printed as JSON.
        const std::optional<QString> latest = AppUpdateService::getLatestAppVersion(versions.result());
        // When no latest version is found, newer is false and latest is printed as null, still
        // with status 0.
        const bool newer = latest && AppUpdateService::isNewerVersion(current, *latest);
        printJsonLine(Value::map({{QStringLiteral("current"), current},
                              {QStringLiteral("latest"), latest ? Value(*latest) : Value()},
                              {QStringLiteral("newer"), newer}}));
        return 0;
    } catch (...) {
        return printJsonError(describeException(std::current_exception()));
    }
}

} // namespace zavoriz::tool
