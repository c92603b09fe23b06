/*
 * Fetches a range of Oura daily activities with one request and stores the documents one after
 * another. The answer passes through checks in a fixed order: transport error, status, presence of
 * the data list, and its type; only then does saveEachInOrder hand each document to
 * saveOuraActivitySummaryJson. A document that fails does not stop the ones after it. The save and
 * error callbacks run while the list is worked through, and a last step on the UI thread turns the
 * shared failure count into the outcome of the whole call.
 */
#include "activity/oura/oura_activity_sync.h"

#include "providers/provider_request.h"
#include "activity/oura/oura_activity_summary_entity.h"
#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

#include <memory>

namespace zavoriz {

namespace {

Logger ouraActivitySyncLog()
{
    return getLogger(QStringLiteral("oura_activity"));
}

}  // namespace

QFuture<void> syncOuraActivitySummaries(const OuraDailySyncServices &services, const QDateTime &start,
                                        const QDateTime &end, const QString &token)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // Only the calendar dates go into the query, without a change of time zone: a start of 1 March
    // 23:30 is sent as 2024-03-01 if the year is 2024, and its time of day has no effect.
    const QUrl url(services.proxyBaseUrl + QStringLiteral("/v2/usercollection/daily_activity?start_date=") +
                   start.date().toString(format) + QStringLiteral("&end_date=") + end.date().toString(format));
    // The continuations run after this function has returned, when the services reference may no
    // longer be valid, so they capture the database pointer by value. The database itself must
    // outlive the sync.
    ZavorizDatabase *database = services.database;
    return thenIn(services.http->send(providerGet(*services.http, url, token, QStringLiteral("Oura"),
                                                  ProviderAnswerKind::Records)),
                  uiThread(), [database](const HttpResult &result) {
                      if (!result.isOk())
                          throw ProviderDocumentError(
                              ("Oura activity request failed: " + result.error().message).toStdString());
                      const HttpResponse &response = result.response();
                      // Both ends are accepted: 200 and 399 go on to the data check, while 199 and
                      // 400 fail the call.
                      if (response.statusCode < 200 || response.statusCode > 399) {
                          ouraActivitySyncLog().warning(
                              QStringLiteral("Oura activity sync received invalid status code: ") +
                              QString::number(response.statusCode));
                          // Nothing of the range was saved: the run must not count it as synced.
                          throw FetchFailedError(
                              getUserFriendlyMessage(errorCodeForStatus(response.statusCode),
                                                     QStringLiteral("Oura"))
                                  .toStdString());
                      }
                      const Value &data = provider_json::at(response.data, "data");
                      if (data.isNull()) {
                          ouraActivitySyncLog().warning(
                              QStringLiteral("Oura activity answer without a data list"));
                          return QtFuture::makeReadyFuture();
                      }
                      if (!data.isList())
                          throw ProviderDocumentError("Oura activity answer: \"data\" is not a list");
                      // Every document that can be saved is; the ones that cannot are logged and
                      // counted, and the count fails the call once the others are stored, so the run
                      // does not report the range as synced.
                      auto failed = std::make_shared<int>(0);
                      // The total is taken now and captured by value, as the last step runs after
                      // the saves and should not depend on the answer still being there.
                      const qsizetype total = data.asList().size();
                      return thenIn(saveEachInOrder(
                                        data.asList(),
                                        [database](const Value &document) {
                                            return saveOuraActivitySummaryJson(*database, document);
                                        },
                                        [failed](const Value &document, const QString &error) {
                                            // The error callback and the last step hold the same
                                            // counter through the shared pointer. With 7 documents
                                            // of which 2 fail, it ends at 2, five rows are stored
                                            // and the call fails with "2 of 7 activity summaries
                                            // were not saved".
                                            ++*failed;
                                            ouraActivitySyncLog().error(
                                                QStringLiteral("Failed to save activity summary: ") +
                                                    document["id"].toString(),
                                                error);
                                        }),
                                    uiThread(), [failed, total] {
                                        if (*failed > 0)
                                            throw DocumentsNotSavedError(
                                                QStringLiteral("%1 of %2 activity summaries were not saved")
                                                    .arg(*failed)
                                                    .arg(total)
                                                    .toStdString());
                                    });
                  });
}

}  // namespace zavoriz
