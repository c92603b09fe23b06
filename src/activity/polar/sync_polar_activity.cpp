/*
 * Fetches Polar's daily activities through AccessLink transactions and stores the newest document
 * of each day. syncPolarActivity starts fetchPolarActivityData, which runs fetchOnWorker in the
 * background, where the requests block one after another. For each transaction the worker lists
 * the entries, fetches them with their samples, saves the days through the callback and only then
 * commits. One map from date to document spans all transactions of a call. Errors in that loop
 * become a Failure, which syncPolarActivity turns into FetchFailedError on the UI thread.
 */
#include "activity/polar/sync_polar_activity.h"

#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/polar_activity.h"
#include "providers/api_error_handler.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QStringList>
#include <QUrl>

namespace zavoriz {

namespace {

Logger polarActivitySyncLog()
{
    return getLogger(QStringLiteral("polar_activity"));
}

// Gives the text of a value for the joined sample strings. Null becomes the word "null", so an
// item keeps its number of fields even when one has no value.
QString plainText(const Value &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.isString())
        return value.toQString();
    return value.toString();
}

// The path of a resource URI of an answer; refuses one that is not a plain AccessLink path.
QString safePath(const PolarDailySyncServices &services, const Value &uri)
{
    // Both the transaction and the entry URIs of the answers pass through here before they are
    // requested. A value that is no string is refused like a wrong path, and the throw ends the
    // call before the transaction is committed.
    const std::optional<QString> path = uri.isString() ? polarPathOf(uri.toQString(), services.accessLinkBaseUrl)
                                                       : std::nullopt;
    if (!path)
        throw ProviderDocumentError("the answer holds a resource URI that is not an AccessLink path");
    return *path;
}

QDateTime createdOf(const Value &document)
{
    return provider_json::dateTime(document, "created");
}

// A sample document put into the activity document under `key` on status 200.
void addSamples(const PolarDailySyncServices &services, const QString &token, const QString &path, const char *suffix,
                const char *key, const char *what, Value &document)
{
    // Samples are an extra: when their request fails, the failure is logged and the activity is
    // still kept without them.
    const HttpResult result = polarRequestOnWorker(services, "GET", path + QLatin1String(suffix), token);
    if (!result.isOk()) {
        polarActivitySyncLog().warning(QStringLiteral("Failed to fetch %1 samples for activity ").arg(QLatin1String(what)) +
                                           path,
                                       QString::fromUtf8(parseApiError(result).toJson()));
        return;
    }
    // With another status, such as 204, the key is not set, and polarActivityFromJson later stores
    // an empty text for these samples.
    if (result.response().statusCode == 200)
        document[key] = result.response().data;
}

// Spaces out the requests of successive entries. A list of 50 entries adds at least 10 seconds (50
// times 200 ms), which is acceptable because it runs on the worker and not on the UI thread.
void pauseAfterEntry(const PolarDailySyncServices &services)
{
    if (services.pause)
        services.pause(std::chrono::milliseconds(200));
}

Result<ValueList> fetchOnWorker(const PolarDailySyncServices &services, const std::optional<QString> &token,
                                const PolarActivityDocumentSaver &save)
{
    if (!token || token->isEmpty())
        return Failure{QStringLiteral("No access token provided")};
    // Waits for the lookup on this worker thread. A missing lookup function is treated as a failed
    // one, so it ends in the same message.
    const Result<QString> user = services.polarUserId ? services.polarUserId(*token).result()
                                                      : Result<QString>(Failure{QString()});
    if (user.isFailure())
        return Failure{QStringLiteral("Failed to fetch Polar user ID")};
    try {
        // The user id is percent-encoded so that it stays a single path segment: "a/b" becomes
        // "a%2Fb".
        const QString transactionsPath = QStringLiteral("/v3/users/") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(user.value())) +
                                         QStringLiteral("/activity-transactions");
        ValueMap collection;   // "date" text -> the document kept, in order of first date
        bool more = true;
        while (more) {
            // Opens a transaction: 201 brings its URI, while 204 means there is nothing new and
            // ends the loop normally, with the documents gathered so far.
            const HttpResult created = polarRequestOnWorker(services, "POST", transactionsPath, *token, true);
            throwIfHttpError(created);
            if (created.response().statusCode == 204)
                break;
            if (created.response().statusCode != 201)
                return Failure{QStringLiteral("Failed to create transaction")};
            // The same path serves twice, for listing the entries below and for the commit at the
            // end.
            const QString transaction = safePath(services, created.response().data["resource-uri"]);
            const HttpResult listed = polarRequestOnWorker(services, "GET", transaction, *token);
            throwIfHttpError(listed);
            if (listed.response().statusCode == 204)
                break;
            if (listed.response().statusCode != 200)
                return Failure{QStringLiteral("Failed to get activity list from transaction")};
            // Only a missing or null list is an empty one: a list of another shape fails the call
            // before the commit, which would make Polar drop the transaction's activities unread.
            const Value &log = provider_json::at(listed.response().data, "activity-log");
            if (!log.isNull() && !log.isList())
                throw ProviderDocumentError("\"activity-log\" is not a list");
            const ValueList entries = log.isList() ? log.asList() : ValueList{};
            // A list of 50 or more entries makes the loop open another transaction, while 49 or
            // fewer make this the last one.
            more = entries.size() >= 50;
            QStringList datesOfTransaction;
            for (const Value &entry : entries) {
                const QString path = safePath(services, entry);
                const HttpResult activity = polarRequestOnWorker(services, "GET", path, *token);
                throwIfHttpError(activity);
                if (activity.response().statusCode != 200) {
                    pauseAfterEntry(services);
                    continue;
                }
                Value document = activity.response().data;
                // A document without a date or creation time throws here, which fails the call
                // while the transaction is still uncommitted.
                const QString date = provider_json::text(document, "date");
                const QDateTime createdAt = createdOf(document);
                addSamples(services, *token, path, "/step-samples", "step_samples", "step", document);
                addSamples(services, *token, path, "/zone-samples", "zone_samples", "zone", document);
                // For each date the document created last wins, also across transactions. If
                // documents created at 08:00, 12:00 and 10:00 arrive in this order, the second
                // replaces the first and the third is passed over; on equal times the first one
                // stays.
                if (!collection.contains(date) || createdOf(collection[date]) < createdAt) {
                    collection.insert(date, document);
                    // A date can be replaced twice within one transaction; listing it once avoids
                    // saving the same document again.
                    if (!datesOfTransaction.contains(date))
                        datesOfTransaction << date;
                }
                pauseAfterEntry(services);
            }
            // Just the days that changed in this transaction are saved, each with its final
            // document. waitForFinished rethrows the error of a failed save, so the commit below
            // is not reached. It must stay after the saves, because Polar no longer offers the
            // activities once they are committed.
            for (const QString &date : datesOfTransaction)
                save(collection[date]).waitForFinished();
            polarRequestOnWorker(services, "PUT", transaction, *token);
            polarActivitySyncLog().info(QStringLiteral("Committed activity transaction: ") + transaction);
        }
        ValueList documents;
        for (const auto &[date, document] : collection)
            documents.push_back(document);
        return Success<ValueList>{std::move(documents)};
    } catch (const ApiErrorException &error) {
        // API errors are logged in full but returned as a message meant for the user; the handler
        // below passes on the error's own text. Days saved before the error stay stored.
        polarActivitySyncLog().error(QStringLiteral("Polar activity request failed"),
                                     QString::fromUtf8(error.error().toJson()));
        return Failure{getUserFriendlyMessage(error.error().errorCode, QStringLiteral("Polar"))};
    } catch (const std::exception &error) {
        polarActivitySyncLog().error(QStringLiteral("Failed to fetch activity data"), QString::fromUtf8(error.what()));
        return Failure{QStringLiteral("Failed to fetch activity data: ") + QString::fromUtf8(error.what())};
    }
}

// The keys read with integer, text and dateTime are required, and a document without one of them
// is not saved. Keys with dashes come from Polar; the two with underscores were added by
// addSamples.
PolarActivity polarActivityFromJson(const Value &document)
{
    using namespace provider_json;
    PolarActivity row;
    row.id = integer(document, "id");
    row.date = dateTime(document, "date");
    row.created = dateTime(document, "created");
    row.calories = integer(document, "calories");
    row.activeCalories = integer(document, "active-calories");
    row.duration = text(document, "duration");
    row.activeSteps = integer(document, "active-steps");
    // A counter the answer leaves out is stored as none, so the day shows it as missing, not as 0.
    row.inactivityAlertCount = optionalInteger(document, "inactivity-alert-count");
    row.sedentaryTimeSeconds = optionalInteger(document, "sedentary-time-seconds");
    row.nonWearTimeSeconds = optionalInteger(document, "non-wear-time-seconds");
    row.lightActivityTimeSeconds = optionalInteger(document, "light-activity-time-seconds");
    row.moderateActivityTimeSeconds = optionalInteger(document, "moderate-activity-time-seconds");
    row.highActivityTimeSeconds = optionalInteger(document, "high-activity-time-seconds");
    row.averageMetMinutes = optionalInteger(document, "average-met-minutes");
    row.equivalentWalkingDistanceMeters = optionalInteger(document, "equivalent-walking-distance-meters");
    row.stepSamples = at(document, "step_samples").isNull() ? QString() : polarStepSamplesText(document["step_samples"]);
    row.zoneSamples = at(document, "zone_samples").isNull() ? QString() : polarZoneSamplesText(document["zone_samples"]);
    return row;
}

}  // namespace

// Writes one "time;steps" item for each sample, joined by commas: 12 steps at 08:00 and 30 at
// 09:00 give "08:00;12,09:00;30".
QString polarStepSamplesText(const Value &stepDocument)
{
    QStringList items;
    for (const Value &sample : provider_json::list(stepDocument, "samples"))
        items << plainText(sample["time"]) + QLatin1Char(';') + plainText(sample["steps"]);
    return items.join(QLatin1Char(','));
}

// Writes one "time;index;inzone" item for each zone, so a sample with two zones gives two items
// with the same time.
QString polarZoneSamplesText(const Value &zoneDocument)
{
    QStringList items;
    for (const Value &sample : provider_json::list(zoneDocument, "samples")) {
        const ValueList &zones = provider_json::list(sample, "activity-zones");
        if (zones.empty()) {
            // A sample without zones leaves an empty item: between two samples with one zone each,
            // it shows as two commas in a row.
            items << QString();
            continue;
        }
        const QString time = plainText(sample["time"]);
        for (const Value &zone : zones)
            items << time + QLatin1Char(';') + plainText(zone["index"]) + QLatin1Char(';') + plainText(zone["inzone"]);
    }
    return items.join(QLatin1Char(','));
}

// Stores a document unless a newer one of the same date is already there. The comparison and the
// write share a transaction, so another save of that day cannot slip in between. A document that
// cannot be read gives a failed future instead of a throw.
QFuture<void> savePolarActivitySummaryJson(ZavorizDatabase &database, const Value &document)
{
    try {
        const PolarActivity row = polarActivityFromJson(document);
        return database.transaction<void>([row](Connection &connection) {
            const std::vector<PolarActivity> stored =
                selectRows(connection, polarActivitySummaryTable(), QStringLiteral("WHERE date = ?"), {row.date});
            if (!stored.empty()) {
                // Several rows can share a date, so the latest creation time decides. With rows
                // from 10:00 and 12:00 stored, a document from 11:00 is ignored and one from 13:00
                // replaces both; one from 12:00 deletes nothing and is upserted on its id.
                QDateTime latest = stored.front().created;
                for (const PolarActivity &other : stored)
                    latest = std::max(latest, other.created);
                if (latest > row.created)
                    return;
                if (row.created > latest)
                    connection.query(QStringLiteral("DELETE FROM polar_activity_summary WHERE date = ?"), {row.date});
            }
            // The id is the row id, which the insert form leaves to SQLite: set it.
            upsert(connection, polarActivitySummaryTable(),
                   PolarActivitySummaryCompanion::insert(row).set(&PolarActivity::id, row.id));
        });
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

QFuture<Result<ValueList>> fetchPolarActivityData(const PolarDailySyncServices &services,
                                                  const std::optional<QString> &token, PolarActivityDocumentSaver save)
{
    // The services, token and callback are captured by value, since the work goes on after this
    // function has returned. The pointers within the services must stay valid until it ends.
    return runWaitingInBackground<Result<ValueList>>(
        [services, token, save = std::move(save)] { return fetchOnWorker(services, token, save); });
}

QFuture<void> syncPolarActivity(const PolarDailySyncServices &services, const std::optional<QString> &token)
{
    ZavorizDatabase *database = services.database;
    // The days are already stored when the continuation runs, since the worker saves them through
    // the callback; what remains is to report the result.
    return thenIn(
        fetchPolarActivityData(
            services, token,
            [database](const Value &document) { return savePolarActivitySummaryJson(*database, document); }),
        uiThread(), [](const Result<ValueList> &fetched) {
            if (fetched.isFailure()) {
                polarActivitySyncLog().error(QStringLiteral("Failed to sync Polar activities: ") + fetched.message());
                // The run shows the step as failed and does not count the range as synced.
                throw FetchFailedError(fetched.message().toStdString());
            }
            // The list holds one document for each date, so the number logged counts days and not
            // the entries fetched.
            QStringList dates;
            for (const Value &document : fetched.value())
                dates << document["date"].toQString();
            polarActivitySyncLog().info(QStringLiteral("Fetched %1 Polar activities for days: %2")
                                            .arg(fetched.value().size())
                                            .arg(dates.join(QStringLiteral(", "))));
        });
}

}  // namespace zavoriz
