#pragma once

#include "core/zavoriz_querable_metric.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zavoriz {

// The catalogue entries of one Apple Health source: variables "health_<source key>.<domain>.<metric>"
// (appleHealthSourceKey) and descriptions ending in " (from <source name>)", the name as given.
// Only the workout type is categorisable; nothing is intra-day. They touch no database and keep
// no state; any thread.
QList<ZavorizQuerableMetric> generateAppleHealthSleepMetrics(const QString &sourceName);      // 13
QList<ZavorizQuerableMetric> generateAppleHealthWorkoutMetrics(const QString &sourceName);    // 9
QList<ZavorizQuerableMetric> generateAppleHealthActivityMetrics(const QString &sourceName);   // 10
// Four entries (_avg, _max, _min, _count) per data type of the list, in its order; heart_rate
// and resting_heart_rate (any case) give none: the activity and sleep entries carry them.
QList<ZavorizQuerableMetric> generateAppleHealthVitalsMetrics(const QString &sourceName, const QStringList &dataTypes);

// The display name of a vital data type: "Heart Rate Variability" for hrv_sdnn, ...; another
// type word by word with capitals ("VO2_max" gives "VO2 Max").
QString appleHealthVitalsDisplayName(const QString &dataType);

}  // namespace zavoriz
