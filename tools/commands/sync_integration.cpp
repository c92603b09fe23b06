/*
 * Turns command-line arguments into one sync run and reports it as JSON lines on stdout. The
 * progress controller and the toast service are connected to printing lambdas before the sync
 * starts, so their signals become lines while the function waits for the future. The local
 * services are handed over as pointers and outlive the run because the function returns after the
 * future has finished. Bad arguments or an unreadable token file end with status 2 before the
 * database object is created, which leaves status 1 for a sync that failed.
 */
#include "commands/tool_commands.h"

#include "platform/http_client.h"
#include "platform/zavoriz_config.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "integrations/app_sync.h"
#include "integrations/sync_loading_controller.h"
#include "platform/preferences_store.h"
#include "settings/settings_repository.h"
#include "utils/logging/error_report.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

namespace {

using SyncJson = nlohmann::ordered_json;

void printLine(const SyncJson &line)
{
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default
    // handler would throw from dump. The indent of -1 keeps the object on one line.
    std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a reader could get
    // progress lines long after the event.
    std::fflush(stdout);
}

// Gives nothing for text that is no real ISO date, such as 2023-02-30, which the caller reports as
// a usage error.
std::optional<QDate> dayArgument(const QString &text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

}  // namespace

// Synchronises one integration as the app's runner does, against the configured backend
// (ZAVORIZ_API_BASE_URL), into the application directory's database. Prints one JSON line per
// progress report {"integration","domain","status","count","total","message","text"}, one per
// notice {"notice":{"title","message"}}, and last {"integration","result":"ok"} or
// {"integration","error"} (exit 1). The range defaults to the last 28 days; --from and --to
// take whole local days. Without --token-file the run is signed out.
int syncIntegration(const QStringList &arguments)
{
    QString name;
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString tokenFile;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An option that comes last without its value matches no option branch and, as it starts
        // with --, not the name branch either, so it ends as an unexpected argument.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--from") && hasValue) {
            from = dayArgument(arguments.at(++i));
            if (!from) {
                std::fprintf(stderr, "sync: --from needs a date yyyy-MM-dd\n");
                return 2;
            }
        } else if (argument == QLatin1String("--to") && hasValue) {
            to = dayArgument(arguments.at(++i));
            if (!to) {
                std::fprintf(stderr, "sync: --to needs a date yyyy-MM-dd\n");
                return 2;
            }
        } else if (argument == QLatin1String("--token-file") && hasValue) {
            tokenFile = arguments.at(++i);
        } else if (name.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            name = argument;
        } else {
            std::fprintf(stderr, "sync: unexpected argument %s\n", qPrintable(argument));
            return 2;
        }
    }
    std::optional<AvailableIntegration> entry;
    for (const AvailableIntegration &candidate : allIntegrations()) {
        if (candidate.name == name)
            entry = candidate;
    }
    if (!entry) {
        std::fprintf(stderr, "sync needs an integration: polar, oura, garmin, zavoriz or apple_health\n");
        return 2;
    }
    std::optional<QString> token;
    if (!tokenFile.isEmpty()) {
        QFile file(tokenFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "sync: cannot read the token file %s\n", qPrintable(tokenFile));
            return 2;
        }
        // Trimming keeps a line break at the end of the file out of the token.
        token = QString::fromUtf8(file.readAll()).trimmed();
    }

    // A bound that was not given keeps its value from this default, so --from alone changes just
    // the start.
    SyncDateRange range = SyncDateRange::lastDays(28);
    if (from)
        range.start = QDateTime(*from, QTime(0, 0), Qt::LocalTime);
    // The end is inclusive: --to 2024-03-10 gives 2024-03-11 00:00 less 1 ms, that is 2024-03-10
    // 23:59:59.999. Counting back from the next midnight stays right on days of 23 or 25 hours.
    if (to)
        range.end = QDateTime(to->addDays(1), QTime(0, 0), Qt::LocalTime).addMSecs(-1);

    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    HttpClientOptions options;
    options.consoleTrace = false;
    HttpClient http(options);
    PreferencesStore &preferences = defaultPreferencesStore();
    SyncLoadingController progress(preferences);
    ToastService toasts;
    QObject::connect(&progress, &SyncLoadingController::progressUpdated, &progress,
                     [](const QString &integration, const SyncDataTypeProgress &report) {
                         SyncJson line;
                         line["integration"] = integration.toStdString();
                         line["domain"] = memberName(report.type).toStdString();
                         line["status"] = memberName(report.status).toStdString();
                         line["count"] = report.count;
                         line["total"] = report.totalCount ? SyncJson(*report.totalCount) : SyncJson(nullptr);
                         line["message"] = report.statusMessage ? SyncJson(report.statusMessage->toStdString())
                                                                : SyncJson(nullptr);
                         line["text"] = report.getDisplayText().toStdString();
                         printLine(line);
                     });
    QObject::connect(&toasts, &ToastService::toastRequested, &toasts, [](const Toast &toast) {
        printLine({{"notice", {{"title", toast.title.toStdString()}, {"message", toast.message.toStdString()}}}});
    });

    AppSyncServices services;
    services.database = &database;
    services.http = &http;
    services.progress = &progress;
    services.toasts = &toasts;
    services.preferences = &preferences;
    services.apiBaseUrl = ZavorizConfig::fromEnvironment().apiBaseUrl;
    services.idToken = [token] { return token; };
    services.appDirectory = [] { return getZavorizAppDirectory(); };
    const SyncFunction sync = appSyncFunction(services);

    QFuture<void> run = sync(*entry, range);
    awaitFuture(run);
    SyncJson last;
    last["integration"] = entry->name.toStdString();
    try {
        // The wait is already over here; this call rethrows an exception stored in the future,
        // which the catch turns into the error line.
        run.waitForFinished();
        last["result"] = "ok";
        printLine(last);
        return 0;
    } catch (...) {
        last["error"] = describeError(std::current_exception()).toStdString();
        printLine(last);
        return 1;
    }
}

}  // namespace zavoriz::tool
