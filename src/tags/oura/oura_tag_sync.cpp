/*
 * Copies the Oura tags of a date range into the local database. A job on a worker pool first
 * fetches all pages through the proxy and only then writes, so a failed fetch stores nothing. For
 * each readable item it adds the kind if it is new and then the tag if its id is not yet stored,
 * waiting for each write before the next. Ids already known are skipped, so repeating a range
 * after an error adds what is still absent. One entry point gives a report; the other turns the
 * report's error into an exception.
 */
#include "tags/oura/oura_tag_sync.h"

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "platform/zavoriz_config.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "data/result.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/iso_date_time.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <random>
#include <stdexcept>

namespace zavoriz {
namespace {

Logger ouraTagLog()
{
    return getLogger(QStringLiteral("oura_tags"));
}

// Material Design primary colours, shade 500.
constexpr std::array<QRgb, 18> kOuraTagColors{
    0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,
    0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39,
    0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B,
};

// The distribution includes both ends, hence size() - 1: the index runs from 0 to 17. The
// generator is local to the call, so worker threads share no random state.
QRgb randomOuraTagColor()
{
    std::random_device seed;
    std::mt19937 generator(seed());
    return kOuraTagColors[std::uniform_int_distribution<size_t>(0, kOuraTagColors.size() - 1)(generator)];
}

// Called on the worker thread. The handler and the error are copied into a queued call that runs
// on the application object's thread, where a toast may be shown, and the worker does not wait for
// it.
void reportOuraError(const OuraTagSyncServices &services, const ApiError &error)
{
    auto handler = services.onOuraError;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler, error] {
            // A handler replaces the toast entirely and receives every reported error, also those
            // that need no action from the user.
            if (handler) {
                handler(error);
                return;
            }
            if (!needsUserAction(error))
                return;
            if (ToastService *toasts = ServiceRegistry::instance().find<ToastService>())
                toasts->show(QStringLiteral("Oura Sync Error"),
                             getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura")),
                             SnackbarType::Error, 4000);
        },
        Qt::QueuedConnection);
}

// Dates go out as plain days, such as start_date=2024-03-01, without the time of day. A page token
// "a&b=c" is sent as "a%26b%3Dc"; an empty token, as on the first page, is left out.
QUrl enhancedTagUrl(const QString &proxyBase, const QDate &start, const QDate &end, const QString &nextToken)
{
    QUrl url(proxyBase + QStringLiteral("/v2/usercollection/enhanced_tag"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("start_date"), start.toString(QStringLiteral("yyyy-MM-dd")));
    query.addQueryItem(QStringLiteral("end_date"), end.toString(QStringLiteral("yyyy-MM-dd")));
    // The token is outside text: encoded whole, so it never adds query keys of its own.
    if (!nextToken.isEmpty())
        query.addQueryItem(QStringLiteral("next_token"),
                           QString::fromLatin1(QUrl::toPercentEncoding(nextToken)));
    url.setQuery(query);
    return url;
}

// Every item of the range, page by page. Worker thread: waits on the client's futures.
Result<ValueList> fetchOuraTagsForRange(const OuraTagSyncServices &services, const QDate &start,
                                        const QDate &end, const QString &token)
{
    try {
        ValueList items;
        QString nextToken;
        QSet<QString> sentTokens;
        for (;;) {
            // Blocks until the answer is there. An exception carried by the future is thrown here
            // and ends in the catch below.
            const HttpResult result =
                services.http
                    ->send(providerGet(*services.http,
                                       enhancedTagUrl(services.proxyBaseUrl, start, end, nextToken), token,
                                       QStringLiteral("Oura"), ProviderAnswerKind::Records))
                    .result();
            // No usable HTTP answer. A failure on any page gives up the whole range, and the items
            // of earlier pages are dropped with it.
            if (!result.isOk()) {
                const ApiError error = parseApiError(result);
                ouraTagLog().error(QString::fromUtf8(error.toJson()));
                reportOuraError(services, error);
                return Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"))};
            }
            const HttpResponse &response = result.response();
            // An answer did arrive, but only status 200 counts as a page; the error code is
            // derived from the status.
            if (response.statusCode != 200) {
                const ApiError error{errorCodeForStatus(response.statusCode),
                                     QStringLiteral("Oura tags sync failed"), std::nullopt,
                                     response.statusCode};
                ouraTagLog().warning(QString::fromUtf8(error.toJson()));
                reportOuraError(services, error);
                return Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"))};
            }
            const Value &body = response.data;
            const Value &next = body["next_token"];
            // A page without a data list is only logged. If it still names a next token, paging
            // goes on.
            if (body["data"].isList()) {
                for (const Value &item : body["data"].asList())
                    items.push_back(item);
            } else {
                ouraTagLog().warning(QStringLiteral("Oura tags page without data"));
            }
            // An absent, null or empty token marks the last page.
            if (!next.isString() || next.toQString().isEmpty())
                return Success<ValueList>{std::move(items)};
            nextToken = next.toQString();
            ouraTagLog().debug(QStringLiteral("Next token: ") + nextToken);
            // Keeps a repeating token from looping forever. If the pages return the tokens A, B,
            // A, the third answer stops the loop and the items of all three pages are kept.
            if (sentTokens.contains(nextToken)) {
                ouraTagLog().warning(
                    QStringLiteral("Oura tags: a page token repeats; stopping after %1 items")
                        .arg(items.size()));
                return Success<ValueList>{std::move(items)};
            }
            sentTokens.insert(nextToken);
        }
    } catch (const std::exception &e) {
        ouraTagLog().error(QStringLiteral("Failed to fetch Oura tags data"), QString::fromUtf8(e.what()));
    }
    // Reached only after an exception, which is logged but not passed to reportOuraError.
    return Failure{QStringLiteral("Failed to fetch Oura tags data")};
}

std::optional<QString> optionalText(const Value &v)
{
    return v.isString() ? std::optional<QString>(v.toQString()) : std::nullopt;
}

// A time of an item: its key, or the fallback key when the key is absent or null.
std::optional<QDateTime> itemTime(const Value &item, const char *key, const char *fallbackKey)
{
    const Value &v = item[key].isNull() ? item[fallbackKey] : item[key];
    // The fallback covers a missing value, not a bad one: a key that is present but unreadable
    // gives no time, and the caller skips the item.
    return v.isString() ? parseIsoDateTime(v.toQString()) : std::nullopt;
}

// Waits on database futures, so it belongs on a worker thread. Their errors leave as exceptions,
// which the caller's job turns into a report; a fetch failure is returned in the report directly.
OuraTagSyncReport runOuraTagSync(const OuraTagSyncServices &services, const QDateTime &start,
                                 const QDateTime &end, const QString &token)
{
    OuraTagSyncReport report;
    const Result<ValueList> fetched = fetchOuraTagsForRange(services, start.date(), end.date(), token);
    ZavorizDatabase &db = *services.database;
    if (fetched.isFailure()) {
        ouraTagLog().error(QStringLiteral("Failed to fetch Oura tag data ") + fetched.message());
        report.error = fetched.message();
        return report;
    }
    // Ids known before the loop. New ones are added as they are stored, so an item that occurs
    // twice in the answer is stored once.
    QSet<QString> kindIds;
    for (const AbstractTag &k : getAbstractTagRows(db).result())
        kindIds.insert(k.id);
    // From the first day's midnight: the items are fetched by whole days and their start_day is
    // that midnight, so a range starting later in the day must still see its first day's tags.
    QSet<QString> storedIds;
    // The end of the range is passed before its start.
    for (const TypedTag &t : getTagsForRange(db, end, start.date().startOfDay()).result())
        storedIds.insert(t.tag.id);
    for (const Value &item : fetched.value()) {
        // The placeholder is for the log line only; an item without a text id is skipped below.
        const QString id = item["id"].isString() ? item["id"].toQString() : QStringLiteral("(no id)");
        if (!item.isMap() || !item["id"].isString() || !item["tag_type_code"].isString() ||
            !item["start_time"].isString() || !item["start_day"].isString()) {
            ouraTagLog().warning(
                QStringLiteral("Skipping Oura tag %1: id, tag_type_code, start_time or start_day missing")
                    .arg(id));
            continue;
        }
        const std::optional<QDateTime> startTime = itemTime(item, "start_time", "start_time");
        // A tag without an end gets its start as the end: one that starts at 08:00 also ends at
        // 08:00. The day below works the same way.
        const std::optional<QDateTime> endTime = itemTime(item, "end_time", "start_time");
        const std::optional<QDateTime> startDay = itemTime(item, "start_day", "start_day");
        const std::optional<QDateTime> endDay = itemTime(item, "end_day", "start_day");
        if (!startTime || !endTime || !startDay || !endDay) {
            ouraTagLog().warning(QStringLiteral("Skipping Oura tag %1: a date that cannot be read").arg(id));
            continue;
        }
        const QString code = item["tag_type_code"].toQString();
        const std::optional<QString> customName = optionalText(item["custom_name"]);
        // The custom name is part of the kind's id, because several custom tags can share one type
        // code. Code "tag_custom" with the name "Sauna" gives "tag_custom_Sauna"; without a name
        // the code alone is the id.
        const QString kindKey = customName ? code + QLatin1Char('_') + *customName : code;
        // Checked before the stored-tag test, so a missing kind is added even when the tag itself
        // is already there.
        if (!kindIds.contains(kindKey)) {
            // Without a custom name the kind is named by its code minus the four characters of
            // "tag_": "tag_coffee" is shown as "coffee".
            const QString shortCode = code.startsWith(QLatin1String("tag_")) ? code.mid(4) : code;
            // The colour is stored as decimal text, so 0xFFF44336 becomes "4294198070".
            const AbstractTag kind{kindKey, code, customName.value_or(shortCode), QStringLiteral("oura"),
                                   QString::number(randomOuraTagColor())};
            // The kind must be in place before a tag refers to it. waitForFinished rethrows a
            // failed insert, so the id and the count below are updated only after success.
            insertAbstractTag(db, kind).waitForFinished();
            kindIds.insert(kindKey);
            ++report.kinds;
        }
        if (storedIds.contains(id))
            continue; // a stored tag is not updated
        insertTag(db, Tag{id, kindKey, *startTime, *endTime, *startDay, *endDay, std::nullopt,
                          optionalText(item["comment"]), QStringLiteral("oura")})
            .waitForFinished();
        storedIds.insert(id);
        ++report.stored;
    }
    return report;
}

// Fills only what the caller left unset, so a supplied database, client or proxy address is kept.
// After this the two pointers can be used without a null check.
OuraTagSyncServices resolvedOuraServices(OuraTagSyncServices services)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (!services.database)
        services.database = &registry.get<ZavorizDatabase>();
    if (!services.http)
        services.http = &registry.get<HttpClient>();
    if (services.proxyBaseUrl.isEmpty())
        services.proxyBaseUrl = ZavorizConfig::development().apiBaseUrl + QStringLiteral("/api/oura/proxy");
    return services;
}

} // namespace

QFuture<OuraTagSyncReport> syncOuraTagsForRangeWithReport(const QDateTime &start, const QDateTime &end,
                                                          const QString &token, OuraTagSyncServices services)
{
    // Resolved on the calling thread; the job below works on its own copy.
    const OuraTagSyncServices ready = resolvedOuraServices(std::move(services));
    // The job spends its time blocked on network and database futures, so it runs in the pool
    // meant for waiting.
    return QtConcurrent::run(&waitingPool(), [ready, start, end, token] {
        try {
            return runOuraTagSync(ready, start, end, token);
        } catch (const std::exception &e) {
            // A database error: the tags stored before it stay.
            ouraTagLog().error(QStringLiteral("Storing Oura tags failed"), QString::fromUtf8(e.what()));
            // The future still finishes normally. The counts are 0 here, whatever was stored
            // before the error.
            return OuraTagSyncReport{
                0, 0, QStringLiteral("Storing Oura tags failed: ") + QString::fromUtf8(e.what()), true};
        }
    });
}

QFuture<void> syncOuraTagsForRange(const QDateTime &start, const QDateTime &end, const QString &token,
                                   OuraTagSyncServices services)
{
    return andThen(syncOuraTagsForRangeWithReport(start, end, token, std::move(services)),
                   [](const OuraTagSyncReport &report) {
                       // Tested first because a storage failure also carries an error text; in the
                       // other order it would be thrown as a FetchFailedError.
                       if (report.storeFailed)
                           throw std::runtime_error(report.error.toStdString());
                       if (!report.error.isEmpty())
                           throw FetchFailedError(report.error.toStdString());
                   });
}

} // namespace zavoriz
