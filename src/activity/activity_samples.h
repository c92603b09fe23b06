#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <utility>
#include <vector>

namespace zavoriz {

class Connection;

// The day samples kept as generic periods, read on a database connection. Integration codes:
// 0 Polar, 1 Oura. Both bounds are included, compared in whole seconds.
namespace activity_samples {

inline constexpr qint64 polarCode = 0;
inline constexpr qint64 ouraCode = 1;

// One map per heart-rate period: {"time", "<integration>.activity.hr_samples"}.
ValueList heartRate(Connection &connection, const QDateTime &from, const QDateTime &to, qint64 integrationCode,
                    const QString &integration);
// No rows: an empty list; otherwise one map of time to value (steps cut toward zero).
std::vector<QMap<QDateTime, qint64>> steps(Connection &connection, const QDateTime &from, const QDateTime &to,
                                           qint64 integrationCode);
std::vector<QMap<QDateTime, double>> met(Connection &connection, const QDateTime &from, const QDateTime &to,
                                         qint64 integrationCode);

// The samples of many days in one pass: one statement per kind for the whole span instead of
// three per day. `windows` are the days' bounds in whole seconds, both included (they may
// overlap); the result has one entry per window, in the shapes of the reads above.
struct DaySamples {
    ValueList heartRate;
    std::vector<QMap<QDateTime, qint64>> steps;
    std::vector<QMap<QDateTime, double>> met;
};
std::vector<DaySamples> ofDays(Connection &connection, const std::vector<std::pair<qint64, qint64>> &windows,
                               qint64 integrationCode, const QString &integration);

}  // namespace activity_samples

// The local midnight of the calendar day of a time.
QDateTime activityLocalMidnight(const QDateTime &time);

}  // namespace zavoriz
