#pragma once

#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>

namespace zavoriz {

struct ApiError;
class HttpClient;

// What the Oura sleep fetch is given: the HTTP client, the Oura proxy address
// ("<apiBaseUrl>/api/oura/proxy") and who is told of a failed call (the Oura error notice).
struct OuraSleepFetchServices {
    HttpClient *http = nullptr;
    QString proxyBaseUrl;
    std::function<void(const ApiError &)> onOuraError;
};

// The Oura sleep periods of the days from start to end, each merged with its day's daily sleep
// summary ("score" as "sleep_score", "contributors" as "sleep_score_contributors", the summary's
// "id" dropped). A status other than 200 gives Failure with the user message of its code; a 200
// body without a "data" list gives Failure "Failed to fetch Oura sleep data". Runs on a worker
// and waits there for the client, whose answers arrive through the caller's event loop.
QFuture<Result<ValueList>> fetchOuraSleepForRange(const QDateTime &start, const QDateTime &end, const QString &token,
                                                  OuraSleepFetchServices services);

// The merge of periods with summaries by "day", as the fetch does it.
ValueList mergeOuraSleepWithDailySleep(const ValueList &periods, const ValueList &summaries);

} // namespace zavoriz
