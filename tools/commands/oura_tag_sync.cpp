#include "commands/tool_commands.h"

#include "platform/http_client.h"
#include "platform/zavoriz_config.h"
#include "data/database.h"
#include "providers/api_error_handler.h"
#include "settings/settings_repository.h"
#include "tags/oura/oura_tag_sync.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

// Runs the Oura tag synchronisation for the local days --from to --to (both included) against
// the configured backend's Oura proxy (ZAVORIZ_API_BASE_URL), into the application directory's
// database, with the bearer token read from --token-file. Prints {"stored": n, "kinds": m}, or
// {"error": "..."} with exit status 1 when the fetch failed.
int ouraTagSync(const QStringList &arguments)
{
    QString from, to, tokenFile;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            from = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            to = arguments[++i];
        else if (a == QLatin1String("--token-file") && hasValue)
            tokenFile = arguments[++i];
        else {
            std::fprintf(stderr, "oura-tag-sync: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    if (!fromDate.isValid() || !toDate.isValid() || tokenFile.isEmpty()) {
        std::fprintf(stderr, "oura-tag-sync needs --from yyyy-MM-dd --to yyyy-MM-dd --token-file FILE\n");
        return 2;
    }
    QFile file(tokenFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "oura-tag-sync: cannot read the token file %s\n", qPrintable(tokenFile));
        return 2;
    }
    const QString token = QString::fromUtf8(file.readAll()).trimmed();

    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    HttpClientOptions options;
    options.consoleTrace = false;
    HttpClient http(options);
    OuraTagSyncServices services{&database, &http,
                                 ZavorizConfig::fromEnvironment().apiBaseUrl + QStringLiteral("/api/oura/proxy"),
                                 [](const ApiError &) {}};
    QFuture<OuraTagSyncReport> run =
        syncOuraTagsForRangeWithReport(fromDate.startOfDay(), toDate.endOfDay(), token, services);
    // The client answers on this thread: let the event loop run until the sync is done.
    const OuraTagSyncReport report = awaitResult(run);
    nlohmann::ordered_json line;
    if (!report.error.isEmpty()) {
        line["error"] = report.error.toStdString();
        std::printf("%s\n", line.dump().c_str());
        return 1;
    }
    line["stored"] = report.stored;
    line["kinds"] = report.kinds;
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

} // namespace zavoriz::tool
