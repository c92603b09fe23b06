#pragma once

#include "activity/activity_model.h"

#include <QFuture>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The records of the given integrations (repeats dropped; default "oura", "polar", "garmin")
// whose stored day lies in [start, end], one integration after another, each in its reader's
// order. Other names are skipped. Fails with the first failing statement.
QFuture<std::vector<DailyActivity>> getDailyActivitySummariesForRange(
    ZavorizDatabase &database, const QDateTime &start, const QDateTime &end, bool getSamples = true,
    const std::optional<QStringList> &integrations = std::nullopt);

// The records of the calendar day of date (local midnight to 23:59:59), with samples, of one
// integration ("oura", "polar", "garmin") or, for anything else, of all three in that order.
// Records are never merged: a day stored twice gives two records.
QFuture<std::vector<DailyActivity>> getDailyActivitySummaryForDate(
    ZavorizDatabase &database, const QDateTime &date, const std::optional<QString> &integration = std::nullopt);

}  // namespace zavoriz
