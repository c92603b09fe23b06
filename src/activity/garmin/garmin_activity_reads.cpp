/*
 * Reads stored Garmin daily summaries by day and turns each row into the activity record that the
 * other integrations' readers also give.
 */
#include "activity/garmin/garmin_activity_reads.h"

#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

QFuture<std::vector<GarminDailyActivity>> getGarminActivitiesForRange(ZavorizDatabase &database,
                                                                      const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, garminDailyActivityEntitiesTable(), QStringLiteral("WHERE day BETWEEN ? AND ?"),
                      {start, end});
}

DailyActivity garminActivityToDailyActivity(const GarminDailyActivity &row)
{
    DailyActivity activity;
    activity.date = row.day;
    activity.integration = QStringLiteral("garmin");
    activity.steps = row.steps;
    activity.stepsTarget = row.stepsGoal;
    activity.caloriesActive = row.activeKilocalories;
    // The row keeps active and resting energy apart, so the total is their sum: 500 active and
    // 1600 BMR give 2100.
    activity.caloriesTotal = row.activeKilocalories + row.bmrKilocalories;
    // Integer division drops the started minute: 3599 seconds give 59.
    activity.activeTimeMinutes = row.activeTimeInSeconds / 60;
    activity.equivalentWalkingDistanceMeters = qint64(row.distanceInMeters);
    return activity;
}

}  // namespace zavoriz
