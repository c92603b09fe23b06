/*
 * Fetches Polar nights with their nightly recharge over HTTP, merges the two by date and stores
 * the result. The fetch runs on a worker of the waiting pool, picks list or per-day requests from
 * the range, and reports trouble as a Failure instead of an exception. The sync chains onto it: a
 * Failure becomes a failed future, a success starts a second background job that saves night by
 * night. The HTTP client and the database are held by pointer throughout, so both must outlive the
 * returned futures.
 */
#include "sleep/polar/polar_sleep_sync.h"

#include "core/value_list_index.h"
#include "data/database.h"
#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "sleep/polar/polar_sleep_entity.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace zavoriz {

namespace {

Logger polarSleepSyncLog()
{
    return getLogger(QStringLiteral("polar_sleep"));
}

// A status the user must hear of: its message for Polar; none for other statuses.
std::optional<QString> polarSleepStatusFailure(int status)
{
    // These statuses end the whole fetch in both request forms. For any other status the empty
    // result leaves the decision to the caller, which then looks at the body or at the status
    // itself.
    if (status != 401 && status != 403 && status != 429)
        return std::nullopt;
    // The full error goes to the log only; the caller gets just the user-facing message for its
    // code.
    const ApiError error{errorCodeForStatus(status), QStringLiteral("Polar sleep sync failed"), std::nullopt,
                         status};
    polarSleepSyncLog().warning(QString::fromUtf8(error.toJson()));
    return getUserFriendlyMessage(error.errorCode, QStringLiteral("Polar"));
}

Result<ValueList> fetchPolarSleepOnWorker(const QDateTime &start, const QDateTime &end, const QString &token,
                                          const PolarSleepFetchServices &services)
{
    // Waiting on a request can rethrow what its future holds. Catching it here lets callers deal
    // with a single kind of failure, the Result.
    try {
        // Blocks the current thread until the answer is in, so requests go out strictly one after
        // another. This is why the function must run on a pool meant for waiting.
        const auto get = [&services, &token](const QString &path) {
            return services.http
                ->send(providerGet(*services.http, QUrl(services.proxyBaseUrl + path), token,
                                   QStringLiteral("Polar"), ProviderAnswerKind::Records))
                .result();
        };
        const QDate today = services.now().date();
        // With today at 2024-03-29 the cutoff is 2024-03-01: a range from 1 March to today uses
        // the lists, one from 29 February goes day by day. A range that ends before today also
        // goes day by day, however short it is.
        const QDate cutoff = today.addDays(-28);
        ValueList nights;
        ValueList recharges;
        if (end.date() == today && start.date() >= cutoff) {
            const HttpResult sleep = get(QStringLiteral("/v3/users/sleep"));
            const HttpResult recharge = get(QStringLiteral("/v3/users/nightly-recharge"));
            // One failed request of the two ends the fetch here, since the lists cover the whole
            // range at once and there is no single day to skip.
            for (const HttpResult *r : {&sleep, &recharge}) {
                if (!r->isOk()) {
                    const ApiError error = parseApiError(*r);
                    polarSleepSyncLog().error(QString::fromUtf8(error.toJson()));
                    return Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Polar"))};
                }
                if (const std::optional<QString> failure = polarSleepStatusFailure(r->response().statusCode))
                    return Failure{*failure};
            }
            if (sleep.response().data["nights"].isList())
                nights = sleep.response().data["nights"].asList();
            if (recharge.response().data["recharges"].isList())
                recharges = recharge.response().data["recharges"].asList();
        } else {
            // The bound lies one day past the end so that the end's own date is asked for too:
            // from 1 March 00:00 to 3 March 00:00 the loop visits the 1st, 2nd and 3rd.
            for (QDateTime day = start; day < end.addSecs(86400); day = day.addSecs(86400)) {
                const QString date = day.date().toString(QStringLiteral("yyyy-MM-dd"));
                // The pause is optional, and calling an empty std::function would throw. It runs
                // before and after each pair of requests, so two neighbouring days are 400 ms
                // apart while the two requests of one day follow each other directly.
                if (services.pause)
                    services.pause(std::chrono::milliseconds(200));
                const HttpResult sleep = get(QStringLiteral("/v3/users/sleep/") + date);
                const HttpResult recharge = get(QStringLiteral("/v3/users/nightly-recharge/") + date);
                if (services.pause)
                    services.pause(std::chrono::milliseconds(200));
                // The break below leaves only the inner loop, so this flag carries the skip to the
                // day loop. If either request fails the day is dropped entirely, and no night is
                // kept without its recharge because of a failed request.
                bool failed = false;
                for (const HttpResult *r : {&sleep, &recharge}) {
                    if (!r->isOk()) {
                        const ApiError error = parseApiError(*r);
                        polarSleepSyncLog().warning(QStringLiteral("Failed to fetch data for date ") + date,
                                                    QString::fromUtf8(error.toJson()));
                        failed = true;
                        break;
                    }
                    if (const std::optional<QString> failure =
                            polarSleepStatusFailure(r->response().statusCode))
                        return Failure{*failure};
                }
                if (failed)
                    continue;
                // Each answer is judged by itself: a day whose recharge has another status, such
                // as 404, still keeps its night. A recharge without a night is collected but falls
                // away in the merge.
                if (sleep.response().statusCode == 200 && sleep.response().data.isMap())
                    nights.push_back(sleep.response().data);
                if (recharge.response().statusCode == 200 && recharge.response().data.isMap())
                    recharges.push_back(recharge.response().data);
            }
        }
        return Success<ValueList>{mergePolarSleepWithRecharge(nights, recharges)};
    } catch (const std::exception &e) {
        polarSleepSyncLog().error(QStringLiteral("Failed to fetch sleep data"), QString::fromUtf8(e.what()));
        return Failure{QStringLiteral("Failed to fetch sleep data: ") + QString::fromUtf8(e.what())};
    }
}

} // namespace

// Walks the nights, not the recharges, so the result has exactly one entry per night in the same
// order: three nights and two matching recharges give three entries. A night without a recharge,
// or one that is no map, passes through unchanged. The merge works on a copy, so the inputs stay
// as they were.
ValueList mergePolarSleepWithRecharge(const ValueList &nights, const ValueList &recharges)
{
    const ValueListIndex rechargeOfDate(recharges, QStringLiteral("date"));
    ValueList merged;
    merged.reserve(nights.size());
    for (const Value &night : nights) {
        const Value *recharge = rechargeOfDate.first(night["date"]);
        if (!recharge || !night.isMap()) {
            merged.push_back(night);
            continue;
        }
        ValueMap out = night.asMap();
        for (const auto &[key, value] : recharge->asMap())
            out.insert(key, value);
        merged.push_back(Value(std::move(out)));
    }
    return merged;
}

QFuture<Result<ValueList>> fetchPolarSleepForRange(const QDateTime &start, const QDateTime &end,
                                                   const std::optional<QString> &token,
                                                   PolarSleepFetchServices services)
{
    // Answered at once with a finished future; no worker is taken and no request is sent.
    if (!token)
        return QtFuture::makeReadyFuture(Result<ValueList>(Failure{QStringLiteral("No token")}));
    // The arguments are captured by value because the caller's references may be gone by the time
    // the worker starts.
    return QtConcurrent::run(&waitingPool(), [start, end, token = *token, services = std::move(services)] {
        return fetchPolarSleepOnWorker(start, end, token, services);
    });
}

QFuture<void> syncPolarSleepForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                     const QString &token, PolarSleepFetchServices services)
{
    ZavorizDatabase *db = &database;
    // The nights are saved on a worker of the waiting pool, which waits for each save: never on
    // the thread that hangs the continuation (the fetch may be over by then, the caller may be
    // the UI thread) and never on a worker of the global pool, which the saves' own work needs.
    return unwrapped(andThen(
        fetchPolarSleepForRange(start, end, token, std::move(services)),
        [db](const Result<ValueList> &result) {
            // The fetch has logged why; the run tells the user with this message.
            if (result.isFailure())
                return failedFuture(
                    std::make_exception_ptr(FetchFailedError(result.message().toStdString())));
            // The nights are copied into the job, since the result belongs to the continuation and
            // the job may outlast it.
            return runWaitingInBackground<void>([db, nights = result.value()] {
                // Every night that can be saved is; the ones that cannot are logged and counted,
                // and the count fails the chunk once the others are stored, so the run does not
                // report the chunk's sleep as synced.
                int failed = 0;
                for (const Value &night : nights) {
                    try {
                        // waitForFinished rethrows the exception of a failed save, which is how a
                        // bad night reaches the catch below. Waiting here also keeps the saves in
                        // sequence.
                        savePolarSleepJson(*db, night).waitForFinished();
                    } catch (const std::exception &e) {
                        ++failed;
                        polarSleepSyncLog().error(QStringLiteral("Failed to save a Polar sleep night"),
                                                  QString::fromUtf8(e.what()));
                    }
                }
                // With five nights of which two failed, the message reads "2 of 5 sleep nights
                // were not saved". The three stored nights remain, and running the chunk again
                // simply replaces them. An empty list ends without an error.
                if (failed > 0)
                    throw DocumentsNotSavedError(QStringLiteral("%1 of %2 sleep nights were not saved")
                                                     .arg(failed)
                                                     .arg(nights.size())
                                                     .toStdString());
            });
        }));
}

} // namespace zavoriz
