#pragma once

#include "activity/oura/oura_activity_sync.h"
#include "core/value.h"
#include "data/result.h"

namespace zavoriz {

// The daily cardiovascular-age, SpO2 and VO2max documents of [start, end], merged per "day"
// (later sources over earlier ones). A source whose request fails or is refused is left out;
// Failure "Failed to fetch any Oura sensing data" when none came. Fails when a document is no
// object or its "day" no text.
QFuture<Result<ValueList>> fetchOuraSensingForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                    const QDateTime &end, const QString &token);

// Upserts one merged sensing object on its timestamp (its "timestamp", else its "day"); values
// the object lacks never overwrite stored ones. The day keeps only this row: a row of that date
// under another timestamp gives the values the object lacks and is replaced.
QFuture<void> saveOuraSensingEntityJson(ZavorizDatabase &database, const Value &merged);

// Fetches and saves each merged day in order. A fetch Failure is logged and the sync completes;
// a failing save ends it with its error.
QFuture<void> syncOuraSensingForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                      const QDateTime &end, const QString &token);

}  // namespace zavoriz
