#pragma once

#include "activity/polar/polar_daily_sync_services.h"
#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

namespace zavoriz {

// The sensing records of the three biosensing lists (body temperature, skin temperature, SpO2,
// in that order, no date range), merged by key: a body-temperature period by its "date" (else
// "start_time", "end_time", ""; an empty "samples" list is skipped), a skin temperature by its
// "sleep_date", an SpO2 test by the local date of its "test_time". A record's "type" is the kind
// that made it. A refused status adds nothing for that kind; a failed request or an unreadable
// list is logged and skips the rest of that kind. Waits on a worker for the client.
QFuture<Result<ValueList>> fetchPolarSensingData(const PolarDailySyncServices &services, const QString &token);

// The records of the three lists' elements, merged as the fetch does (exposed for tests).
// Throws ProviderDocumentError for an element of another shape.
void mergePolarSensingKind(ValueMap &records, QStringList &order, const QString &kind, const ValueList &elements);

// One chunk of the Polar run: fetches the sensing records and upserts each (start and end are
// not used). A failed fetch is logged ("Failed to fetch Polar sensing data <message>"); the
// first failing save fails the future.
QFuture<void> syncPolarSensingForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                       const QDateTime &end, const QString &token);

}  // namespace zavoriz
