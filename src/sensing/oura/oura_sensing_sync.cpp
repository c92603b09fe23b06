/*
 * Pulls cardiovascular-age, SpO2 and VO2max documents from Oura over HTTP, merges them by day and
 * stores one row per day. The requests run one after another, each started from the continuation
 * of the one before, and collect their lists in a shared vector that the merge reads once the
 * chain has ended. The merged objects are then saved in order: each is parsed into an entity,
 * filled up from the rows already stored for that day and written in one transaction. A source
 * that fails only leaves its values absent, so what the table holds for them survives the save.
 */
#include "sensing/oura/oura_sensing_sync.h"

#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "platform/http_client.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sensing_entity.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

#include <memory>
#include <utility>

namespace zavoriz {

namespace {

Logger ouraSensingSyncLog()
{
    return getLogger(QStringLiteral("oura_sensing"));
}

// `name` labels the list and appears in the log lines; `path` is appended to the proxy's base URL.
struct OuraSensingSource {
    const char *name;
    const char *path;
};

// The order is also the merge precedence: if two documents of one day share a key, the value of
// the later entry is the one that stays.
constexpr OuraSensingSource ouraSensingSources[] = {
    {"cardiovascular", "/v2/usercollection/daily_cardiovascular_age"},
    {"spo2", "/v2/usercollection/daily_spo2"},
    {"vo2max", "/v2/usercollection/vO2_max"},
};

using OuraSensingLists = std::vector<std::pair<QString, ValueList>>;

// Each continuation holds its own copy of this struct, while all copies share one `lists` through
// the shared pointer. That is how the answers of every step reach fetchOuraSensingForRange, which
// kept the first copy.
struct OuraSensingFetch {
    OuraDailySyncServices services;
    QString token;
    QString query;
    std::shared_ptr<OuraSensingLists> lists = std::make_shared<OuraSensingLists>();

    // Requests the source at `index`, keeps its answer and calls itself with index + 1. The
    // returned future completes when the index runs past the table, so for three sources from(0)
    // ends inside from(3), which sends nothing.
    QFuture<void> from(size_t index) const
    {
        if (index >= std::size(ouraSensingSources))
            return QtFuture::makeReadyFuture();
        const OuraSensingSource &source = ouraSensingSources[index];
        // The answer arrives after this call has returned, so the continuation captures a copy
        // instead of `this`.
        const OuraSensingFetch fetch = *this;
        return thenIn(services.http->send(providerGet(
                          *services.http, QUrl(services.proxyBaseUrl + QLatin1String(source.path) + query),
                          token, QStringLiteral("Oura"), ProviderAnswerKind::Records)),
                      uiThread(), [fetch, index](const HttpResult &result) {
                          fetch.keep(ouraSensingSources[index], result);
                          return fetch.from(index + 1);
                      });
    }

    // Adds one source's list, or nothing. It never throws for a refused or malformed answer, so
    // the chain goes on to the next source. It can be const because only the vector behind the
    // pointer changes, not the pointer.
    void keep(const OuraSensingSource &source, const HttpResult &result) const
    {
        if (!result.isOk()) {
            ouraSensingSyncLog().warning(QStringLiteral("Oura sensing request failed: ") + QLatin1String(source.name),
                                         QString::fromUtf8(parseApiError(result).toJson()));
            return;
        }
        // A result that counts as ok but has another status, such as 204, adds no list and is not
        // logged.
        if (result.response().statusCode != 200)
            return;
        const Value &body = result.response().data;
        const Value &data = body["data"];
        if (!body.isMap() || data.isNull() || !data.isList()) {
            ouraSensingSyncLog().warning(QStringLiteral("Oura sensing answer without a data list: ") +
                                         QLatin1String(source.name));
            return;
        }
        // An empty data list still makes an entry. A range without measurements therefore ends as
        // a Success, and the Failure is left for the case where no source delivered a list.
        lists->emplace_back(QLatin1String(source.name), data.asList());
    }
};

// Absent and null both give nullopt, which the save treats as "keep what is stored". A value of
// another kind throws and so rejects the whole merged object, not just this field.
std::optional<double> ouraSensingNumber(const Value &object, const char *key)
{
    const Value &value = provider_json::at(object, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isNumber())
        throw ProviderDocumentError(std::string("\"") + key + "\" is not a number");
    return value.toDouble();
}

// Only "day" is required. Without a "timestamp" the date is used for both fields, so "2024-03-05"
// alone gives a row whose key and date are the same midnight.
OuraSensingEntity ouraSensingFromJson(const Value &merged)
{
    using namespace provider_json;
    OuraSensingEntity row;
    row.date = dateTime(merged, "day");
    row.timestamp = at(merged, "timestamp").isNull() ? row.date : dateTime(merged, "timestamp");
    row.cardiovascularAge = ouraSensingNumber(merged, "vascular_age");
    row.vo2Max = ouraSensingNumber(merged, "vo2_max");
    // Blood oxygen comes nested: {"spo2_percentage": {"average": 97.2}} gives 97.2. A null object
    // or a null average leaves the column unset.
    const Value &spo2 = at(merged, "spo2_percentage");
    if (!spo2.isNull()) {
        if (!spo2.isMap())
            throw ProviderDocumentError("\"spo2_percentage\" is not an object");
        row.spo2Percentage = ouraSensingNumber(spo2, "average");
    }
    row.breathingDisturbanceIndex = ouraSensingNumber(merged, "breathing_disturbance_index");
    return row;
}

}  // namespace

QFuture<Result<ValueList>> fetchOuraSensingForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                    const QDateTime &end, const QString &token)
{
    // Only calendar dates are sent, so the times of day are dropped: 3 March 18:00 to 5 March
    // 06:00 in 2024 becomes ?start_date=2024-03-03&end_date=2024-03-05.
    const QString format = QStringLiteral("yyyy-MM-dd");
    const OuraSensingFetch fetch{services, token,
                                 QStringLiteral("?start_date=") + start.date().toString(format) +
                                     QStringLiteral("&end_date=") + end.date().toString(format)};
    return thenIn(fetch.from(0), uiThread(), [lists = fetch.lists]() -> Result<ValueList> {
        if (lists->empty())
            return Failure{QStringLiteral("Failed to fetch any Oura sensing data")};
        // These pointers refer into the shared vector. They stay valid because the lambda holds
        // the vector and the request chain, the only writer, has already ended. The order of the
        // pointers decides the merge precedence.
        std::vector<const ValueList *> sources;
        for (const auto &[name, list] : *lists)
            sources.push_back(&list);
        return Success<ValueList>{provider_json::mergeByDay(sources)};
    });
}

// Parsing happens before the transaction starts, so a malformed object touches no row. The catch
// turns its exception into a failed future, and callers have one error path to handle.
QFuture<void> saveOuraSensingEntityJson(ZavorizDatabase &database, const Value &merged)
{
    try {
        const OuraSensingEntity row = ouraSensingFromJson(merged);
        // Only the values the object has: an update never writes NULL over a stored value. A day
        // keeps one row: it is keyed by its midnight until one of its documents carries a
        // timestamp (a VO2max document may come only in a later sync), so a row of the same day
        // under another key gives the values the object lacks and goes, in one transaction.
        return database.transaction<void>([row](Connection &connection) {
            // The row under the object's own key first, then the day's others, newest first.
            const std::vector<OuraSensingEntity> stored = selectRows(
                connection, ouraSensingEntitiesTable(),
                QStringLiteral("WHERE timestamp = ? OR date = ? ORDER BY timestamp = ? DESC, timestamp DESC"),
                {*row.timestamp, row.date, *row.timestamp});
            // Gaps are filled in the query's order, so the first row with a value wins; `timestamp
            // = ?` sorts as 1 or 0, which puts the row under the same key first. Example: the
            // object brings VO2max 48, the row under its key has SpO2 97, and a midnight row has
            // SpO2 96 and age 35; the result is 48, 97 and 35.
            OuraSensingEntity kept = row;
            for (const OuraSensingEntity &earlier : stored)
                for (std::optional<double> OuraSensingEntity::*value :
                     {&OuraSensingEntity::cardiovascularAge, &OuraSensingEntity::vo2Max,
                      &OuraSensingEntity::spo2Percentage, &OuraSensingEntity::breathingDisturbanceIndex})
                    if (!(kept.*value))
                        kept.*value = earlier.*value;
            // This must follow the read above, or the values of the removed rows would be lost.
            // The row under the object's own key is spared and updated by the upsert.
            connection.query(
                QStringLiteral("DELETE FROM oura_sensing_entities WHERE date = ? AND timestamp <> ?"),
                {row.date, *row.timestamp});
            upsert(connection, ouraSensingEntitiesTable(), OuraSensingEntitiesCompanion::insert(kept));
        });
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

QFuture<void> syncOuraSensingForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                      const QDateTime &end, const QString &token)
{
    // The continuations keep this raw pointer, so the database has to outlive the returned future.
    ZavorizDatabase *database = services.database;
    return thenIn(fetchOuraSensingForRange(services, start, end, token), uiThread(),
                  [database](const Result<ValueList> &fetched) {
                      if (fetched.isFailure()) {
                          ouraSensingSyncLog().error(QStringLiteral("Failed to fetch Oura sensing data ") +
                                                     fetched.message());
                          return QtFuture::makeReadyFuture();
                      }
                      return saveAllInOrder(fetched.value(), [database](const Value &merged) {
                          return saveOuraSensingEntityJson(*database, merged);
                      });
                  });
}

}  // namespace zavoriz
