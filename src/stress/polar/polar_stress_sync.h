#pragma once

#include "activity/polar/polar_daily_sync_services.h"
#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

namespace zavoriz {

// GET <proxy>/v3/users/cardio-load/date?from=<start's date>&to=<end's date>: the answer's list.
// A status other than 200 gives Failure "Failed to fetch Polar cardio load data"; a failed request
// (transport, status 500 or more) Failure with its user message for Polar; a body that is not a
// list Failure "Failed to fetch Polar cardio load data". Waits on a worker for the client.
QFuture<Result<ValueList>> fetchPolarCardioLoadForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                                        const QDateTime &end, const QString &token);

// One chunk of the Polar run. A chunk starting before today's midnight minus 28 days is asked
// for in two requests (start + 1 day to end, then start to start + 1 day). A refused status is
// logged and that request adds nothing, so the run goes on; any other failed fetch, and the
// first failing save, are logged and fail the future (ApiErrorException for a failed request).
QFuture<void> syncPolarCardioLoadForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                          const QDateTime &end, const QString &token);

}  // namespace zavoriz
