#pragma once

#include "activity/activity_model.h"
#include "data/tables/oura_activity.h"

#include <QFuture>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The Oura records of the rows whose day lies in [start, end]. With samples every record carries
// the activity classes of its own day and the Oura heart-rate periods of that day (midnight to
// 24 hours later, less a millisecond); without them only the summary columns are read.
QFuture<std::vector<DailyActivity>> getOuraActivitiesForRange(ZavorizDatabase &database, const QDateTime &start,
                                                              const QDateTime &end, bool getSamples);

// The record of one row. With samples the classes come from "class5min": the digit at position i
// is the class of the slot starting i × 5 minutes after the day's local midnight; a character
// that is not a digit leaves its slot out. An absent hrSamples gives an empty list.
DailyActivity ouraSummaryToDailyActivity(const OuraActivity &row, bool getSamples,
                                         const std::optional<ValueList> &hrSamples = std::nullopt);

// The statement of the read without samples (the summary columns only).
const QString &ouraActivitySummaryStatement();

}  // namespace zavoriz
