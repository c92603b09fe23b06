#pragma once

#include "activity/oura/oura_activity_sync.h"
#include "core/value.h"
#include "data/result.h"

namespace zavoriz {

// The daily resilience and daily stress documents of [start, end], merged per "day" (the stress
// document's entries over the resilience one's). A missing "data" list counts as empty. A
// refused status gives Failure with the user message of that answer's code (and tells
// onOuraError); so does a failed request.
QFuture<Result<ValueList>> fetchOuraStressForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                   const QDateTime &end, const QString &token);

// Upserts one merged stress object; the day keeps only this row (a row of that date under
// another id is replaced in the same transaction). Fails with the object's or database's error.
QFuture<void> saveOuraStressEntityJson(ZavorizDatabase &database, const Value &merged);

// Fetches and saves each merged day in order. Fails with the fetch's failure message or the
// first failing save (the days before it stay saved).
QFuture<void> syncOuraStressForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                     const QDateTime &end, const QString &token);

}  // namespace zavoriz
