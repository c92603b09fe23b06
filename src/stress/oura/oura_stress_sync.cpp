/*
 * Brings Oura's daily stress and resilience records into one table row per day.
 * fetchOuraStressForRange() requests resilience, then stress, and merges both lists by day;
 * saveOuraStressEntityJson() maps and stores one merged record; syncOuraStressForRange() chains
 * the two. The fetch reports trouble as a Failure value, which the sync turns into an exception in
 * its future. The continuations run on the UI thread after the calling function may have returned,
 * so they work on copies of what they need.
 */
#include "stress/oura/oura_stress_sync.h"

#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_stress_entity.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

#include <memory>

namespace zavoriz {

namespace {

Logger ouraStressSyncLog()
{
    return getLogger(QStringLiteral("oura_stress"));
}

// Only the calendar days are sent: a start of 3 May 22:15 asks for 3 May, and the time of day is
// dropped.
QUrl ouraStressUrl(const OuraDailySyncServices &services, const char *path, const QDateTime &start,
                   const QDateTime &end)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QUrl(services.proxyBaseUrl + QLatin1String(path) + QStringLiteral("?start_date=") +
                start.date().toString(format) + QStringLiteral("&end_date=") + end.date().toString(format));
}

// The optional hook gets the whole error, while the returned Failure carries just the message for
// the user, so the error code and status reach the application through the hook alone.
Result<ValueList> ouraStressFailure(const OuraDailySyncServices &services, const ApiError &error)
{
    if (services.onOuraError)
        services.onOuraError(error);
    return Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"))};
}

// The "data" list of an answer; none counts as empty.
ValueList ouraStressList(const HttpResponse &response)
{
    const Value &data = provider_json::at(response.data, "data");
    // A missing list is logged but does not end the fetch, so the records of the other request can
    // still be used.
    if (data.isNull()) {
        ouraStressSyncLog().warning(QStringLiteral("Oura stress answer without a data list: ") +
                                    response.url.path());
        return {};
    }
    if (!data.isList())
        throw ProviderDocumentError("\"data\" is not a list");
    return data.asList();
}

OuraStressEntity ouraStressFromJson(const Value &merged)
{
    using namespace provider_json;
    // A missing or null number counts as 0, so a stored 0 does not tell whether the day had a
    // value; any other type throws.
    const auto numberOr = [](const Value &object, const char *key) {
        const Value &value = at(object, key);
        if (value.isNull())
            return 0.0;
        if (!value.isNumber())
            throw ProviderDocumentError(std::string("\"") + key + "\" is not a number");
        return value.toDouble();
    };
    const auto textOr = [](const Value &object, const char *key) {
        const Value &value = at(object, key);
        return value.isNull() ? QString() : text(object, key);
    };
    OuraStressEntity row;
    // The id and the day have no fallback, unlike the fields below, because saving uses both to
    // find the row to replace.
    row.id = text(merged, "id");
    row.date = dateTime(merged, "day");
    row.stressHigh = numberOr(merged, "stress_high");
    row.recoveryHigh = numberOr(merged, "recovery_high");
    row.daySummary = textOr(merged, "day_summary");
    const Value &contributors = at(merged, "contributors");
    // Without contributors these three fields keep the defaults of OuraStressEntity.
    if (!contributors.isNull()) {
        if (!contributors.isMap())
            throw ProviderDocumentError("\"contributors\" is not an object");
        row.contributorSleepRecovery = numberOr(contributors, "sleep_recovery");
        row.contributorDaytimeRecovery = numberOr(contributors, "daytime_recovery");
        row.stress = numberOr(contributors, "stress");
    }
    row.level = textOr(merged, "level");
    return row;
}

}  // namespace

QFuture<Result<ValueList>> fetchOuraStressForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                   const QDateTime &end, const QString &token)
{
    // Copies the services and the token because it is called again from a continuation, when the
    // reference parameters may no longer exist.
    const auto request = [services, token](const QUrl &url) {
        return providerGet(*services.http, url, token, QStringLiteral("Oura"), ProviderAnswerKind::Records);
    };
    const QUrl stressUrl = ouraStressUrl(services, "/v2/usercollection/daily_stress", start, end);
    // Carries the first answer into the last continuation, whose own argument is only the stress
    // result.
    auto resilience = std::make_shared<HttpResult>();
    return thenIn(
        thenIn(services.http->send(
                   request(ouraStressUrl(services, "/v2/usercollection/daily_resilience", start, end))),
               uiThread(),
               [services, request, stressUrl, resilience](const HttpResult &result) {
                   *resilience = result;
                   // After a failed resilience request the stress request is not sent, and the
                   // same failure is passed on in its place. The loop below returns at the
                   // resilience entry, so the error is reported once. The status is not looked at
                   // here: an answer other than 200 still lets the stress request go out.
                   if (!result.isOk())
                       return readyFuture(result);
                   return services.http->send(request(stressUrl));
               }),
        uiThread(), [services, resilience](const HttpResult &stress) -> Result<ValueList> {
            // A failed request: the first one that failed is the one reported.
            for (const HttpResult *result : {static_cast<const HttpResult *>(resilience.get()), &stress}) {
                if (result->isOk())
                    continue;
                const ApiError error = parseApiError(*result);
                ouraStressSyncLog().error(QStringLiteral("Oura stress request failed"), QString::fromUtf8(error.toJson()));
                return ouraStressFailure(services, error);
            }
            // A result that is ok can still carry another status, so this second pass accepts 200
            // alone. With resilience at 200 and stress at 429, the error is built from 429.
            for (const HttpResult *result : {static_cast<const HttpResult *>(resilience.get()), &stress}) {
                const int status = result->response().statusCode;
                if (status == 200)
                    continue;
                const ApiError error{errorCodeForStatus(status), QStringLiteral("Oura stress sync failed"), std::nullopt,
                                     status};
                ouraStressSyncLog().warning(QStringLiteral("Oura stress sync failed"), QString::fromUtf8(error.toJson()));
                return ouraStressFailure(services, error);
            }
            try {
                const ValueList resilienceList = ouraStressList(resilience->response());
                const ValueList stressList = ouraStressList(stress.response());
                return Success<ValueList>{provider_json::mergeByDay({&resilienceList, &stressList})};
            } catch (const std::exception &error) {
                // An unusable document gives a fixed message and does not call onOuraError, which
                // hears of request and status errors only.
                ouraStressSyncLog().error(QStringLiteral("Failed to fetch Oura stress data"),
                                          QString::fromUtf8(error.what()));
                return Failure{QStringLiteral("Failed to fetch Oura stress data")};
            }
        });
}

QFuture<void> saveOuraStressEntityJson(ZavorizDatabase &database, const Value &merged)
{
    try {
        const OuraStressEntity row = ouraStressFromJson(merged);
        // Keeps one row per day. If the day is stored under id a and the record has id b, a is
        // deleted and b inserted; with id a again nothing is deleted and the row is updated. Both
        // steps share a transaction, so a failed upsert does not lose the old row.
        return database.transaction<void>([row](Connection &connection) {
            connection.query(QStringLiteral("DELETE FROM oura_stress_entities WHERE date = ? AND id <> ?"),
                             {row.date, row.id});
            upsert(connection, ouraStressEntitiesTable(), OuraStressEntitiesCompanion::insert(row));
        });
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

QFuture<void> syncOuraStressForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                     const QDateTime &end, const QString &token)
{
    // Copied out because services is a reference that may be gone when the continuation runs; the
    // database itself must live until the saves are done.
    ZavorizDatabase *database = services.database;
    return thenIn(fetchOuraStressForRange(services, start, end, token), uiThread(),
                  [database](const Result<ValueList> &fetched) {
                      if (fetched.isFailure()) {
                          ouraStressSyncLog().error(QStringLiteral("Failed to fetch Oura stress data ") +
                                                    fetched.message());
                          // Throwing here makes the returned future fail, which is how the caller
                          // learns of a failed fetch; nothing is saved in that case.
                          throw ProviderDocumentError(fetched.message().toStdString());
                      }
                      return saveAllInOrder(fetched.value(), [database](const Value &merged) {
                          return saveOuraStressEntityJson(*database, merged);
                      });
                  });
}

}  // namespace zavoriz
