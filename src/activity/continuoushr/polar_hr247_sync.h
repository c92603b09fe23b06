#pragma once

#include "activity/continuous_hr_data.h"
#include "activity/polar/polar_daily_sync_services.h"
#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The days of the Polar 24/7 answer as heart-rate records, and each day's rounded average,
// maximum and smallest non-zero rate (days whose rates are all 0 have none; a later day object
// of the same date replaces them). Throws ProviderDocumentError for a malformed day or sample.
struct PolarHr247Days {
    struct Averages {
        QDateTime date;
        qint64 average = 0;
        qint64 maximum = 0;
        qint64 minimum = 0;
    };
    std::vector<ContinuousHrData> records;
    std::vector<Averages> averages;   // dates in the order first recorded
};
PolarHr247Days polarHr247Days(const ValueList &heartRates);

// GET <proxy>/v3/users/continuous-heart-rate?from=<start's date + 1 day>&to=<end's date>: the
// "heart_rates" list. Every failure (transport, status 500 or more, no such list) fails the
// future. Waits on a worker for the client.
QFuture<Result<ValueList>> fetchPolarHr247ForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                                   const QDateTime &end, const QString &token);

// One chunk of the Polar run: fetches, stores every day's samples as heart-rate generic periods
// (0 included) and then sets the days' averages on their Polar activity rows. A failed fetch
// fails the future; a malformed day or a failed save is logged and ends the chunk normally.
QFuture<void> syncPolarHr247ForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                     const QDateTime &end, const QString &token);

}  // namespace zavoriz
