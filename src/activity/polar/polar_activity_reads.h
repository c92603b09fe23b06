#pragma once

#include "activity/activity_model.h"
#include "data/tables/polar_activity.h"

#include <QFuture>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The Polar records of the rows whose date lies in [start, end]; with samples each carries the
// MET, step and heart-rate periods of its own day (local midnight to 24 hours later, less a
// millisecond). When integrations is given, not empty and without "polar": an empty list.
QFuture<std::vector<DailyActivity>> getPolarDailyActivityForRange(
    ZavorizDatabase &database, const QDateTime &start, const QDateTime &end, bool getSamples,
    const std::optional<QStringList> &integrations = std::nullopt);

// The record of one row, with the given samples. Seconds become whole minutes; absent counters 0.
DailyActivity polarActivityToDailyActivity(const PolarActivity &row, std::vector<QMap<QDateTime, qint64>> stepSamples = {},
                                           std::vector<QMap<QDateTime, double>> metSamples = {},
                                           ValueList hrSamples = {});

}  // namespace zavoriz
