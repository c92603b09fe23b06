#pragma once

#include "integrations/provider_sync.h"

#include <exception>

namespace zavoriz {

// The Polar provider steps a run calls per chunk, in this order: sleep, cardio load, training
// (the provider's recent exercises, newest chunk only), sensing, daily activity, 24/7 heart
// rate. A step that fails ends the run.
struct PolarSyncSteps {
    ProviderRangeStep sleep;
    ProviderRangeStep cardioLoad;
    std::function<QFuture<void>()> training;
    ProviderRangeStep sensing;
    std::function<QFuture<void>(const QString &token)> activity;
    ProviderRangeStep hr247;
};

// The Polar run: the range's dates walked backwards in chunks of at most 28 days, newest first,
// each chunk's steps one after another, reported under "polar". Without a token the sleep entry
// reads "No Bearer token found. Please sign in." and the run fails (MissingTokenError). Another
// failure is reported on the sleep entry with a message for the user and passed on. The future
// ends after finishSync.
SyncRun polarBaseSync(PolarSyncSteps steps, ProviderSyncContext context);

// The chunks of a range as (start, end) local midnights, newest first.
std::vector<std::pair<QDateTime, QDateTime>> polarSyncChunks(const SyncDateRange &range);

// The message shown for a failed Polar run.
QString polarUserFriendlyErrorMessage(std::exception_ptr error);

}  // namespace zavoriz
