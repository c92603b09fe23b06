#pragma once

#include "activity/activity_model.h"
#include "data/tables/garmin_daily_activity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The Garmin daily summaries whose day lies in [start, end], in no particular order.
QFuture<std::vector<GarminDailyActivity>> getGarminActivitiesForRange(ZavorizDatabase &database,
                                                                      const QDateTime &start, const QDateTime &end);

// The record of one summary: steps, goal, calories (total = active + BMR), distance, active time.
DailyActivity garminActivityToDailyActivity(const GarminDailyActivity &row);

}  // namespace zavoriz
