/*
 * Fetches Polar cardio-load documents for a date range and stores them. Both entry points use one
 * blocking worker function, which returns the outcome together with the client's HTTP error, if
 * there was one. The plain fetch hands on just the outcome, while the sync turns errors into
 * exceptions that fail its future. The sync gathers and checks the documents of its ranges on a
 * worker, and only then starts saving from the UI thread.
 */
#include "stress/polar/polar_stress_sync.h"

#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "providers/api_error_handler.h"
#include "stress/polar/polar_stress_entity.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <optional>

namespace zavoriz {

namespace {

Logger polarCardioLoadSyncLog()
{
    return getLogger(QStringLiteral("polar_cardio_load"));
}

const QString failedCardioLoad = QStringLiteral("Failed to fetch Polar cardio load data");

// The fetch's outcome, with the client's HTTP error when there was one.
struct CardioLoadFetch {
    // Begins as a failure, so a path that forgets to set it cannot pass for a successful fetch.
    Result<ValueList> result = Failure{};
    std::optional<ApiError> httpError;
};

// Blocks until the client answers, so it must run on a worker. The query carries calendar dates
// only: the time of day in start and end is dropped.
CardioLoadFetch fetchCardioLoadOnWorker(const PolarDailySyncServices &services, const QDateTime &start,
                                        const QDateTime &end, const QString &token)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The logged size is an integer division, so a range of 36 hours counts as 1 day.
    polarCardioLoadSyncLog().debug(QStringLiteral("Fetching Polar cardio load for range: %1 - %2, date size: %3")
                                       .arg(formatPlainDateTime(start), formatPlainDateTime(end))
                                       .arg(start.secsTo(end) / 86400));
    const HttpResult result = polarRequestOnWorker(
        services, "GET",
        QStringLiteral("/v3/users/cardio-load/date?from=") + start.date().toString(format) + QStringLiteral("&to=") +
            end.date().toString(format),
        token);
    CardioLoadFetch fetch;
    if (!result.isOk()) {
        const ApiError error = parseApiError(result);
        polarCardioLoadSyncLog().error(QStringLiteral("Polar cardio load request failed"),
                                       QString::fromUtf8(error.toJson()));
        // The caller gets the friendly message and the log the full error. Keeping the error in
        // httpError as well lets the sync rethrow it with its code.
        fetch.result = Failure{getUserFriendlyMessage(error.errorCode, QStringLiteral("Polar"))};
        fetch.httpError = error;
        return fetch;
    }
    // The request itself went through here, so there is no client error to keep: httpError stays
    // empty and the message is the fixed one.
    if (result.response().statusCode != 200) {
        fetch.result = Failure{failedCardioLoad};
        return fetch;
    }
    if (!result.response().data.isList()) {
        polarCardioLoadSyncLog().error(QStringLiteral("The Polar cardio load answer is not a list"));
        fetch.result = Failure{failedCardioLoad};
        return fetch;
    }
    fetch.result = Success<ValueList>{result.response().data.asList()};
    return fetch;
}

}  // namespace

QFuture<Result<ValueList>> fetchPolarCardioLoadForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                                        const QDateTime &end, const QString &token)
{
    // The arguments are captured by value because the caller's references may be gone by the time
    // the worker runs.
    return runWaitingInBackground<Result<ValueList>>(
        [services, start, end, token] { return fetchCardioLoadOnWorker(services, start, end, token).result; });
}

QFuture<void> syncPolarCardioLoadForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                          const QDateTime &end, const QString &token)
{
    return thenIn(runWaitingInBackground<ValueList>([services, start, end, token] {
                      // With now at 29 June 15:00 the cutoff is 1 June 00:00. The comparison below
                      // is strict, so a chunk starting exactly then still goes out as one request.
                      const QDateTime cutoff =
                          QDateTime(services.now().date(), QTime(0, 0)).addSecs(-28 * 86400);
                      std::vector<std::pair<QDateTime, QDateTime>> ranges;
                      // A chunk from 1 to 8 May that lies before the cutoff is asked for as 2 to 8
                      // May, then 1 to 2 May. The requests share 2 May, so that day can come back
                      // twice; its row id depends on the date alone, so the second copy overwrites
                      // the first.
                      if (start < cutoff)
                          ranges = {{start.addSecs(86400), end}, {start, start.addSecs(86400)}};
                      else
                          ranges = {{start, end}};
                      ValueList documents;
                      for (const auto &[from, to] : ranges) {
                          const CardioLoadFetch fetch = fetchCardioLoadOnWorker(services, from, to, token);
                          if (fetch.result.isSuccess()) {
                              documents.insert(documents.end(), fetch.result.value().begin(),
                                               fetch.result.value().end());
                              continue;
                          }
                          polarCardioLoadSyncLog().error(
                              QStringLiteral("Failed to sync Polar cardio load: ") + fetch.result.message());
                          // Throws the whole client error and not just its text, so whoever waits
                          // on the future can still read the error code.
                          if (fetch.httpError)
                              throw ApiErrorException(*fetch.httpError);
                          throw ProviderDocumentError(fetch.result.message().toStdString());
                      }
                      // Checks the whole list before the first save, so one entry of the wrong
                      // kind stops the chunk with nothing written.
                      for (const Value &document : documents)
                          if (!document.isMap())
                              throw ProviderDocumentError("a Polar cardio load document is not an object");
                      return documents;
                  }),
                  uiThread(), [database = services.database](const ValueList &documents) {
                      return saveAllInOrder(documents, [database](const Value &document) {
                          return savePolarCardioLoadEntityJson(*database, document);
                      });
                  });
}

}  // namespace zavoriz
