#pragma once

#include "activity/activity_model.h"
#include "data/tables/polar_activity.h"

#include <QDateTime>
#include <QFuture>

#include <optional>

namespace zavoriz {

class ZavorizDatabase;

// The Polar activity-summary row of a day built by the archive import: the id is the day's
// milliseconds since the epoch, the duration "PT<s>S" the seconds of all four activity levels.
// `created` is the time of the save.
PolarActivity polarActivityFromDailyActivity(const DailyActivity &activity, const QDateTime &created);

// The heart-rate average, maximum and minimum of a day.
struct PolarHrAverages {
    qint64 average = 0;
    qint64 maximum = 0;
    qint64 minimum = 0;
};

// What saving an archive day did: stored it, or kept the row of that date that the AccessLink
// sync stored under another id (no shouldOverride), so the day of the archive was not written.
enum class PolarDaySave { Stored, KeptStoredDay };

// Stores one day of the archive import: the summary row (a stored row of the same id takes the
// new values and keeps its heart-rate columns) and its step and MET samples as generic periods,
// in one transaction. A row of the same date under another id is replaced only with
// shouldOverride, else the day is skipped. With `heartRate`, the same transaction then sets it
// on the summaries of that date as setPolarHrDataAverages does, so no day is stored without
// it. storePolarDailyActivity gives what it did; savePolarDailyActivity gives the record.
QFuture<PolarDaySave> storePolarDailyActivity(ZavorizDatabase &database, const DailyActivity &activity,
                                              bool shouldOverride = false,
                                              std::optional<PolarHrAverages> heartRate = std::nullopt);
QFuture<DailyActivity> savePolarDailyActivity(ZavorizDatabase &database, const DailyActivity &activity,
                                              bool shouldOverride = false,
                                              std::optional<PolarHrAverages> heartRate = std::nullopt);

// Sets the heart-rate average, maximum and minimum of the stored Polar summaries of that day;
// their other columns stay.
QFuture<void> setPolarHrDataAverages(ZavorizDatabase &database, qint64 average, qint64 maximum, qint64 minimum,
                                     const QDateTime &date);

} // namespace zavoriz
