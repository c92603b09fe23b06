/*
 * Fetches Oura heart-rate samples over HTTP, groups them into one record per day and saves them.
 * syncOuraContinuousHrForRange() chains the three steps, with the answers handled on the UI
 * thread. Inside the fetch, a bad answer is a Failure value; the sync step turns it into an
 * exception so that its future fails. The onOuraError callback hears of failed requests and
 * unexpected statuses, but not of answers with the wrong shape.
 */
#include "activity/continuoushr/oura_continuous_hr_sync.h"

#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QHash>
#include <QUrl>

namespace zavoriz {

namespace {

Logger ouraHrSyncLog()
{
    return getLogger(QStringLiteral("oura_hr"));
}

// The quoted T is copied literally, and the text carries no offset: 08:30 local time on 5 March
// 2024 gives "2024-03-05T08:30:00".
QString ouraHrTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).replace(QLatin1Char('+'),
                                                                                         QStringLiteral("%2B"));
}

// The callback is optional and gets the full error, while the caller gets only the user message
// for its code.
Result<ValueList> ouraHrFailure(const OuraDailySyncServices &services, const ApiError &error)
{
    if (services.onOuraError)
        services.onOuraError(error);
    return Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Oura"))};
}

}  // namespace

QFuture<Result<ValueList>> fetchOuraContinuousHrForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                         const QDateTime &end, const QString &token)
{
    // The start is moved back to local midnight and the end is left alone. A start of 15:20 on 5
    // March asks from 00:00 that day, so samples from earlier in the day are fetched again.
    const QDateTime startOfDay(start.toLocalTime().date(), QTime(0, 0));
    const QUrl url(services.proxyBaseUrl + QStringLiteral("/v2/usercollection/heartrate?start_datetime=") +
                       ouraHrTimeText(startOfDay) + QStringLiteral("&end_datetime=") + ouraHrTimeText(end),
                   QUrl::TolerantMode);
    // The continuation holds its own copy of services, because the caller's reference may be gone
    // when the answer arrives.
    return thenIn(
        services.http->send(
            providerGet(*services.http, url, token, QStringLiteral("Oura"), ProviderAnswerKind::Records)),
        uiThread(), [services](const HttpResult &result) -> Result<ValueList> {
            if (!result.isOk()) {
                const ApiError error = parseApiError(result);
                ouraHrSyncLog().error(QStringLiteral("Oura continuous HR request failed"),
                                      QString::fromUtf8(error.toJson()));
                return ouraHrFailure(services, error);
            }
            const HttpResponse &response = result.response();
            // Only 200 counts as success; another 2xx status such as 204 is treated as a failure
            // too.
            if (response.statusCode != 200) {
                const ApiError error{errorCodeForStatus(response.statusCode),
                                     QStringLiteral("Oura continuous HR sync failed"), std::nullopt, response.statusCode};
                ouraHrSyncLog().warning(QStringLiteral("Oura continuous HR sync failed"),
                                        QString::fromUtf8(error.toJson()));
                return ouraHrFailure(services, error);
            }
            if (!response.data.isMap()) {
                ouraHrSyncLog().error(QStringLiteral("Oura heart rate answer is not an object"));
                return Failure{QStringLiteral("Failed to fetch Oura heart rate data")};
            }
            const Value &data = response.data["data"];
            if (data.isNull()) {
                ouraHrSyncLog().warning(QStringLiteral("Oura heart rate answer without a data list"));
                // This is a success with no samples, so the sync step saves nothing and its future
                // doesn't fail, unlike with the malformed answers around it.
                return Success<ValueList>{{}};
            }
            if (!data.isList()) {
                ouraHrSyncLog().error(QStringLiteral("Oura heart rate answer: \"data\" is not a list"));
                return Failure{QStringLiteral("Failed to fetch Oura heart rate data")};
            }
            return Success<ValueList>{data.asList()};
        });
}

std::vector<ContinuousHrData> convertOuraHrDataToContinuousHrData(const ValueList &samples)
{
    std::vector<ContinuousHrData> records;
    // Maps a day to an index into records and not to a pointer, because push_back may move the
    // records in memory.
    QHash<QString, size_t> indexByDay;
    int skipped = 0;
    for (const Value &sample : samples) {
        const Value &stamp = sample["timestamp"];
        const Value &bpm = sample["bpm"];
        // A timestamp that isn't a string becomes an invalid QDateTime, so it takes the same skip
        // path below as text that doesn't parse.
        const QDateTime time = stamp.isString() ? QDateTime::fromString(stamp.toQString(), Qt::ISODateWithMs)
                                                : QDateTime();
        if (!time.isValid() || !bpm.isInt()) {
            ++skipped;
            continue;
        }
        // Text without a zone parses as local time and keeps its own date.
        // "2024-03-05T23:30:00-02:00" is 01:30 UTC on the next day, so it goes into the record of
        // 6 March.
        const QDate day = time.timeSpec() == Qt::LocalTime ? time.date() : time.toUTC().date();
        const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
        auto it = indexByDay.find(key);
        if (it == indexByDay.end()) {
            it = indexByDay.insert(key, records.size());
            // The record's date is local midnight of that calendar day, even where the day was
            // taken from UTC.
            records.push_back({{}, QDateTime(day, QTime(0, 0)), QStringLiteral("oura")});
        }
        records[*it].data.set(time.toMSecsSinceEpoch(), bpm.toInt());
    }
    // Skipped samples are counted and reported in one line, so a bad answer with thousands of them
    // doesn't flood the log.
    if (skipped > 0)
        ouraHrSyncLog().warning(QStringLiteral("Skipped %1 Oura heart rate samples without a readable timestamp or bpm")
                                    .arg(skipped));
    return records;
}

QFuture<void> syncOuraContinuousHrForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                           const QDateTime &end, const QString &token)
{
    // The pointer is copied out so that the continuation doesn't depend on the caller's services
    // object. The database itself must live until the save is done.
    ZavorizDatabase *database = services.database;
    return thenIn(fetchOuraContinuousHrForRange(services, start, end, token), uiThread(),
                  [database](const Result<ValueList> &fetched) {
                      if (fetched.isFailure()) {
                          ouraHrSyncLog().error(QStringLiteral("Failed to fetch Oura heart rate data: ") +
                                                fetched.message());
                          // Nothing of the chunk was fetched: the run must not count it as synced.
                          throw FetchFailedError(fetched.message().toStdString());
                      }
                      // Returning the save's future makes the whole chain finish only when the
                      // samples are stored, and passes on a save error.
                      return saveContinuousHrData(*database,
                                                  convertOuraHrDataToContinuousHrData(fetched.value()));
                  });
}

}  // namespace zavoriz
