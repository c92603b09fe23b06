#pragma once

#include "activity/polar/polar_daily_sync_services.h"
#include "core/value.h"
#include "data/result.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

class ZavorizDatabase;

// The saver of one activity document; called on the fetch's worker, which waits for it.
using PolarActivityDocumentSaver = std::function<QFuture<void>(const Value &document)>;

// The Polar daily activity of the open AccessLink activity transactions: for the account's Polar
// user, creates a transaction, lists it, reads each listed activity with its step and zone
// samples (a 200 ms pause after every entry), keeps one document per "date" (the later "created";
// the first on a tie), saves the transaction's documents one by one and then commits it; a list
// of 50 or more entries opens another transaction. Gives the documents kept. Failures:
// "No access token provided", "Failed to fetch Polar user ID", "Failed to create transaction",
// "Failed to get activity list from transaction", the user message for Polar of a failed request,
// "Failed to fetch activity data: <error>" for anything else (a failed save included); a
// transaction whose documents were not all saved stays uncommitted, so Polar offers it again.
QFuture<Result<ValueList>> fetchPolarActivityData(const PolarDailySyncServices &services,
                                                  const std::optional<QString> &token, PolarActivityDocumentSaver save);

// The step-sample text ("<time>;<steps>,...") and zone-sample text ("<time>;<index>;<inzone>,...",
// an empty item for a sample without zones) of the documents' "samples" lists. Throw
// ProviderDocumentError for a missing list.
QString polarStepSamplesText(const Value &stepDocument);
QString polarZoneSamplesText(const Value &zoneDocument);

// Stores one activity document for its day, in one transaction: a stored row of that date with a
// later "created" keeps the day unchanged; an earlier one is deleted; then the row is upserted on
// its id (the heart-rate columns keep what they held). Fails with ProviderDocumentError for a
// missing or mistyped value, or the database's error.
QFuture<void> savePolarActivitySummaryJson(ZavorizDatabase &database, const Value &document);

// One chunk of the Polar run: fetches and saves with savePolarActivitySummaryJson, then logs
// "Fetched <n> Polar activities for days: <dates>" or "Failed to sync Polar activities: <message>";
// after the latter it fails with FetchFailedError carrying the message for the user.
QFuture<void> syncPolarActivity(const PolarDailySyncServices &services, const std::optional<QString> &token);

}  // namespace zavoriz
