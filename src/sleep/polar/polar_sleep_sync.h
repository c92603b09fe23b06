#pragma once

#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace zavoriz {

class HttpClient;
class ZavorizDatabase;

// What the Polar sleep fetch is given: the HTTP client, the Polar proxy address
// ("<apiBaseUrl>/api/polar/proxy"), the clock that says what today is, and the pause between
// per-day requests (200 ms; tests pass none).
struct PolarSleepFetchServices {
    HttpClient *http = nullptr;
    QString proxyBaseUrl;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(std::chrono::milliseconds)> pause;
};

// The Polar nights of the days from start to end, each merged with the nightly recharge of its
// date. A range that ends today and starts at most 28 days before uses the two list requests;
// any other goes day by day (a day that fails is logged and skipped). Without a token: Failure
// "No token". A 401, 403 or 429 of the list form or of a day gives Failure with the status's
// user message. Runs on a worker and waits there for the client.
QFuture<Result<ValueList>> fetchPolarSleepForRange(const QDateTime &start, const QDateTime &end,
                                                   const std::optional<QString> &token,
                                                   PolarSleepFetchServices services);

// The merge of nights with recharge records by "date", as the fetch does it.
ValueList mergePolarSleepWithRecharge(const ValueList &nights, const ValueList &recharges);

// One chunk of the Polar run: fetches and saves every night one after the other (a night that
// fails to save is logged and the next follows). A fetch that fails saves nothing and fails the
// chunk with FetchFailedError, carrying the fetch's message for the user (the fetch has logged
// it); a night that could not be saved fails the chunk with DocumentsNotSavedError once the
// others are stored.
QFuture<void> syncPolarSleepForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                     const QString &token, PolarSleepFetchServices services);

} // namespace zavoriz
