/*
 * Downloads three Polar biosensing lists on a worker, merges their elements into one record per
 * key and saves the records in order on the UI thread's continuation. Two containers carry the
 * merge from kind to kind: a map from key to record, and a list of the keys in the order they were
 * first seen. The kinds are handled strictly one after another, because the first to reach a key
 * creates the record and later ones only add to it. A failure within one kind is logged there and
 * leaves the others unaffected.
 */
#include "sensing/polar/polar_sensing_sync.h"

#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "providers/api_error_handler.h"
#include "sensing/polar/polar_sensing_entity.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QStringList>

namespace zavoriz {

namespace {

Logger polarSensingSyncLog()
{
    return getLogger(QStringLiteral("polar_sensing"));
}

struct SensingKind {
    const char *type;
    const char *path;
};

// The order matters: when several kinds share a day, the earliest one here creates the record and
// gives it its "type".
constexpr SensingKind sensingKinds[] = {
    {"body_temp", "/v3/users/biosensing/bodytemperature"},
    {"skin_temp", "/v3/users/biosensing/skintemperature"},
    {"spo2", "/v3/users/biosensing/spo2"},
};

// Takes the first of the three fields that holds text and passes over any other kind of value.
// With only a "start_time" of "2024-03-05T22:10:00" the whole text becomes the key, so the record
// does not join the day record "2024-03-05". Periods with none of the fields share the empty key.
QString bodyTemperatureKey(const Value &element)
{
    for (const char *key : {"date", "start_time", "end_time"}) {
        const Value &value = element[key];
        if (value.isString())
            return value.toQString();
    }
    return {};
}

void mergeInto(ValueMap &record, const Value &element)
{
    for (const auto &[key, value] : element.asMap())
        record.insert(key, value);
}

}  // namespace

// `records` and `order` must be passed together from call to call: each key enters `order` once,
// when its record is created. Changes are made in place, so if an element throws, those merged
// before it remain.
void mergePolarSensingKind(ValueMap &records, QStringList &order, const QString &kind, const ValueList &elements)
{
    using namespace provider_json;
    for (const Value &element : elements) {
        if (!element.isMap())
            throw ProviderDocumentError("a Polar sensing element is not an object");
        QString key;
        ValueMap extra;
        if (kind == QLatin1String("body_temp")) {
            const ValueList &samples = list(element, "samples");
            if (samples.empty())
                continue;
            key = bodyTemperatureKey(element);
            // Only the first sample is lifted to the top level, where polarSensingFromJson looks
            // for these columns.
            extra.insert(QStringLiteral("temperature_celsius"), samples.front()["temperature_celsius"]);
            extra.insert(QStringLiteral("recording_time_delta_milliseconds"),
                         samples.front()["recording_time_delta_milliseconds"]);
        } else if (kind == QLatin1String("skin_temp")) {
            key = text(element, "sleep_date");
            extra.insert(QStringLiteral("date"), key);
        } else {
            // Every kind other than the two above is read as an SpO2 test. The day is local:
            // 1709676000 is 22:00 UTC on 5 March 2024, so in a UTC+3 zone the key is 2024-03-06.
            const qint64 testTime = integer(element, "test_time");
            key = QDateTime::fromSecsSinceEpoch(testTime).date().toString(QStringLiteral("yyyy-MM-dd"));
            extra.insert(QStringLiteral("timestamp"), testTime);
            extra.insert(QStringLiteral("date"), key);
        }
        // The first element for a key is copied whole, then completed with the kind and the
        // derived fields that the row parser needs.
        if (!records.contains(key)) {
            Value record = element;
            ValueMap &map = record.asMap();
            map.insert(QStringLiteral("type"), kind);
            for (const auto &[name, value] : extra)
                map.insert(name, value);
            records.insert(key, record);
            order << key;
            continue;
        }
        // A further body-temperature period adds only its first sample's two values and leaves the
        // rest of the record alone. The other kinds add all their own fields but not `extra`, so
        // an SpO2 test joining a skin-temperature record does not bring a "timestamp" derived from
        // its "test_time".
        ValueMap &record = records[key].asMap();
        if (kind == QLatin1String("body_temp")) {
            for (const auto &[name, value] : extra)
                record.insert(name, value);
        } else {
            mergeInto(record, element);
        }
    }
}

// Because each kind handles its own errors, even three failed requests end as a Success with an
// empty list. The Failure comes only from an exception that escapes the per-kind handling.
QFuture<Result<ValueList>> fetchPolarSensingData(const PolarDailySyncServices &services, const QString &token)
{
    return runWaitingInBackground<Result<ValueList>>([services, token]() -> Result<ValueList> {
        try {
            ValueMap records;
            QStringList order;
            for (const SensingKind &kind : sensingKinds) {
                try {
                    const HttpResult result =
                        polarRequestOnWorker(services, "GET", QString::fromLatin1(kind.path), token);
                    throwIfHttpError(result);
                    // Error statuses have already been thrown and logged through the call above;
                    // what remains here, such as 204, is skipped quietly.
                    if (result.response().statusCode != 200)
                        continue;
                    const Value &body = result.response().data;
                    if (!body.isList())
                        throw ProviderDocumentError("the Polar sensing answer is not a list");
                    mergePolarSensingKind(records, order, QString::fromLatin1(kind.type), body.asList());
                } catch (const ApiErrorException &error) {
                    polarSensingSyncLog().warning(QStringLiteral("Failed to fetch Polar ") + QLatin1String(kind.type),
                                                  QString::fromUtf8(error.error().toJson()));
                } catch (const std::exception &error) {
                    polarSensingSyncLog().warning(QStringLiteral("Failed to read Polar ") + QLatin1String(kind.type),
                                                  QString::fromUtf8(error.what()));
                }
            }
            ValueList list;
            // Following `order` instead of the map makes the saves run in the order in which the
            // records were first seen.
            list.reserve(size_t(order.size()));
            for (const QString &key : order)
                list.push_back(records[key]);
            return Success<ValueList>{std::move(list)};
        } catch (const std::exception &error) {
            polarSensingSyncLog().error(QStringLiteral("Failed to fetch Polar sensing data"),
                                        QString::fromUtf8(error.what()));
            return Failure{QStringLiteral("Failed to fetch Polar sensing data")};
        }
    });
}

QFuture<void> syncPolarSensingForRange(const PolarDailySyncServices &services, const QDateTime &, const QDateTime &,
                                       const QString &token)
{
    // The continuations keep this raw pointer, so the database has to outlive the returned future.
    ZavorizDatabase *database = services.database;
    return thenIn(fetchPolarSensingData(services, token), uiThread(),
                  [database](const Result<ValueList> &fetched) {
                      if (fetched.isFailure()) {
                          polarSensingSyncLog().error(QStringLiteral("Failed to fetch Polar sensing data ") +
                                                      fetched.message());
                          return QtFuture::makeReadyFuture();
                      }
                      return saveAllInOrder(fetched.value(), [database](const Value &record) {
                          return savePolarSensingJson(*database, record);
                      });
                  });
}

}  // namespace zavoriz
