#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zavoriz {

class ZavorizDatabase;

// The metric queries of the stored Apple Health data: the variable strings
// "health_<source key>.<domain>.<metric>" (domains sleep, training, activity, sensing). Each
// gives query rows {"date", "domainType", "integration": "apple_health", <variable>: value...}
// holding the asked variables a row can answer (an answered variable may hold null); rows that
// answer none are left out. The range's end is widened by one day. Database errors reach the
// caller. The selects and the row work run on a reader of the database.

// The rows of every asked domain, sleep, training, activity and sensing in this order.
QFuture<ValueList> queryAppleHealthData(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                        const QStringList &variables);
// The domain words of the "health_" variables with at least two parts.
QSet<QString> getAppleHealthDataTypesFromVariables(const QStringList &variables);

// One stored sleep a row, latest first, dated at the local midnight of its start. Its
// resting_heart_rate_avg/max/min/count are the day's RESTING_HEART_RATE vitals of its source.
QFuture<ValueList> queryAppleHealthSleep(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                         const QStringList &variables);
// One workout a row, latest first.
QFuture<ValueList> queryAppleHealthWorkouts(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                            const QStringList &variables);
// One day of one source a row (rows without a source name are never returned), oldest first.
// heart_rate_avg/max/min/count are the day's HEART_RATE vitals of its source.
QFuture<ValueList> queryAppleHealthActivities(ZavorizDatabase &database, const QDateTime &start,
                                              const QDateTime &end, const QStringList &variables);
// One row per local day, source and data type of the stored vitals, in the order of their first
// measurement: <type>_avg, _max, _min and _count of that day's values.
QFuture<ValueList> queryAppleHealthVitals(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                          const QStringList &variables);

}  // namespace zavoriz
