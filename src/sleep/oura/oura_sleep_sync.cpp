/*
 * Fetches the sleep periods and the daily sleep summaries of a date range through the Oura proxy
 * and joins them by day. A worker sends the two requests one after the other and passes both
 * answers through the same check, which logs a failure, reports it to the error handler and turns
 * it into a user message. A failure of the first request ends the run before the second is sent.
 * Standard exceptions become a general Failure, so callers find these errors in the Result and not
 * in the future.
 */
#include "sleep/oura/oura_sleep_sync.h"

#include "core/value_list_index.h"
#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

namespace zavoriz {

namespace {

Logger ouraSleepSyncLog()
{
    return getLogger(QStringLiteral("oura_sleep"));
}

const QString &ouraSleepFetchFailed()
{
    static const QString text = QStringLiteral("Failed to fetch Oura sleep data");
    return text;
}

void reportOuraSleepError(const OuraSleepFetchServices &services, const ApiError &error)
{
    // Calling an empty std::function would throw, so a caller without a handler is served here.
    if (!services.onOuraError)
        return;
    auto handler = services.onOuraError;
    // The queued call runs later on the application object's thread, not on this worker. Handler
    // and error are captured by value because the services and the error may be gone by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handler, error] { handler(error); }, Qt::QueuedConnection);
}

QUrl ouraSleepUrl(const QString &proxyBase, const char *collection, const QDate &start, const QDate &end)
{
    QUrl url(proxyBase + QStringLiteral("/v2/usercollection/") + QLatin1String(collection));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("start_date"), start.toString(QStringLiteral("yyyy-MM-dd")));
    query.addQueryItem(QStringLiteral("end_date"), end.toString(QStringLiteral("yyyy-MM-dd")));
    url.setQuery(query);
    return url;
}

Result<ValueList> fetchOuraSleepOnWorker(const OuraSleepFetchServices &services, const QDate &start, const QDate &end,
                                         const QString &token)
{
    try {
        // Capturing by reference works because both requests are awaited before this function
        // returns.
        const auto get = [&services, &token](const QUrl &url) {
            return services.http->send(
                providerGet(*services.http, url, token, QStringLiteral("Oura"), ProviderAnswerKind::Records));
        };
        // A failed call as the user's message, or none when it answered 200.
        const auto failureOf = [&services](const HttpResult &result) -> std::optional<QString> {
            // Has to come first: a result that is not ok is handled through parseApiError, and
            // response() is read only after this test.
            if (!result.isOk()) {
                const ApiError error = parseApiError(result);
                ouraSleepSyncLog().error(QString::fromUtf8(error.toJson()));
                reportOuraSleepError(services, error);
                return getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"));
            }
            const int status = result.response().statusCode;
            // Other success codes count as failures too; a 204, for example, would bring no
            // records to merge.
            if (status == 200)
                return std::nullopt;
            const ApiError error{errorCodeForStatus(status), QStringLiteral("Oura sleep sync failed"), std::nullopt, status};
            ouraSleepSyncLog().warning(QString::fromUtf8(error.toJson()));
            reportOuraSleepError(services, error);
            return getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"));
        };
        // Blocks the worker until the answer is there. An exception stored in the future is
        // rethrown here and ends in the catch below.
        const HttpResult sleep = get(ouraSleepUrl(services.proxyBaseUrl, "sleep", start, end)).result();
        if (const std::optional<QString> failure = failureOf(sleep))
            return Failure{*failure};
        const HttpResult daily = get(ouraSleepUrl(services.proxyBaseUrl, "daily_sleep", start, end)).result();
        if (const std::optional<QString> failure = failureOf(daily))
            return Failure{*failure};
        const Value &periods = sleep.response().data["data"];
        const Value &summaries = daily.response().data["data"];
        // Both lists are needed, so one malformed answer discards the other as well.
        if (!periods.isList() || !summaries.isList()) {
            ouraSleepSyncLog().warning(QStringLiteral("Oura sleep: an answer has no \"data\" list"));
            return Failure{ouraSleepFetchFailed()};
        }
        return Success<ValueList>{mergeOuraSleepWithDailySleep(periods.asList(), summaries.asList())};
    } catch (const std::exception &e) {
        ouraSleepSyncLog().error(ouraSleepFetchFailed(), QString::fromUtf8(e.what()));
    }
    // Reached only after the catch, since every path through the try block returns.
    return Failure{ouraSleepFetchFailed()};
}

} // namespace

ValueList mergeOuraSleepWithDailySleep(const ValueList &periods, const ValueList &summaries)
{
    // By the day key: a scan of the summaries for every period took seconds for a few thousand.
    const ValueListIndex summaryOfDay(summaries, QStringLiteral("day"));
    ValueList merged;
    merged.reserve(periods.size());
    for (const Value &period : periods) {
        const Value *summary = summaryOfDay.first(period["day"]);
        // A period without a summary for its day goes through unchanged, so the result has as many
        // entries as there were periods, in the same order.
        if (!summary || !period.isMap()) {
            merged.push_back(period);
            continue;
        }
        ValueMap out = period.asMap();
        for (const auto &[key, value] : summary->asMap()) {
            // The merged period must keep its own id, because the row is stored and looked up by
            // it.
            if (key == QLatin1String("id"))
                continue;
            // Renamed so that the day's score cannot be mistaken for a value of the period: a
            // summary score of 82 arrives as "sleep_score" 82, the key ouraSleepFromPeriod reads.
            if (key == QLatin1String("score"))
                out.insert(QStringLiteral("sleep_score"), value);
            else if (key == QLatin1String("contributors"))
                out.insert(QStringLiteral("sleep_score_contributors"), value);
            else
                out.insert(key, value);
        }
        merged.push_back(Value(std::move(out)));
    }
    return merged;
}

QFuture<Result<ValueList>> fetchOuraSleepForRange(const QDateTime &start, const QDateTime &end, const QString &token,
                                                  OuraSleepFetchServices services)
{
    // Only the calendar days are sent, so the times of day in start and end have no effect.
    const QDate from = start.date();
    const QDate to = end.date();
    // The lambda owns its copies because it can run after this call has returned. The HTTP client
    // is still a plain pointer and must outlive the run. The task uses waitingPool() since it
    // spends its time blocked on answers.
    return QtConcurrent::run(&waitingPool(), [services = std::move(services), from, to, token] {
        return fetchOuraSleepOnWorker(services, from, to, token);
    });
}

} // namespace zavoriz
