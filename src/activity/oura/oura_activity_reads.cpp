/*
 * Reads stored Oura activity days from the database and turns each into the integration-neutral
 * DailyActivity record. A read takes one of two paths: without samples, a fixed SELECT of summary
 * columns is mapped by hand into an OuraActivity; with samples, whole rows come through the table
 * description and a heart-rate query is added for each row. Both paths end in the same conversion
 * function, so the summary fields are filled alike whichever way the row was loaded. The statement
 * and the hand-written mapper form a pair: columns are looked up by name, so a change to one needs
 * the matching change in the other.
 */
#include "activity/oura/oura_activity_reads.h"

#include "activity/activity_samples.h"
#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

namespace {

// Fills only what the summary statement selects. class5min is not among those columns and stays as
// OuraActivity initialises it, so the result should be converted with getSamples false.
OuraActivity ouraActivityFromSummaryRow(const ValueMap &row)
{
    const auto integer = [&row](const char *column) { return row.value(QString::fromLatin1(column)).toInt(); };
    OuraActivity activity;
    activity.id = row.value(QStringLiteral("id")).toQString();
    activity.sedentaryMetMinutes = integer("sedentary_met_minutes");
    activity.restingTime = integer("resting_time");
    activity.nonWearTime = integer("non_wear_time");
    activity.metersToTarget = integer("meters_to_target");
    activity.mediumActivityTime = integer("medium_activity_time");
    activity.mediumActivityMetMinutes = integer("medium_activity_met_minutes");
    activity.highActivityMetMinutes = integer("high_activity_met_minutes");
    activity.highActivityTime = integer("high_activity_time");
    activity.lowActivityTime = integer("low_activity_time");
    activity.lowActivityMetMinutes = integer("low_activity_met_minutes");
    activity.inactivityAlerts = integer("inactivity_alerts");
    activity.equivalentWalkingDistanceMeters = integer("equivalent_walking_distance_meters");
    activity.targetMeters = integer("target_meters");
    activity.averageMetMinutes = row.value(QStringLiteral("average_met_minutes")).toDouble();
    activity.score = integer("score");
    activity.steps = integer("steps");
    activity.activeCalories = integer("active_calories");
    activity.targetCalories = integer("target_calories");
    activity.totalCalories = integer("total_calories");
    activity.sedentaryTime = integer("sedentary_time");
    activity.contributionMeetDailyTargets = integer("contribution_meet_daily_targets");
    activity.contributionMoveEveryHour = integer("contribution_move_every_hour");
    activity.contributionRecoveryTime = integer("contribution_recovery_time");
    activity.contributionStayActive = integer("contribution_stay_active");
    activity.contributionTrainingFrequency = integer("contribution_training_frequency");
    activity.contributionTrainingVolume = integer("contribution_training_volume");
    // The day column holds a number of seconds, not text, hence the conversion to a QDateTime
    // here.
    activity.day = dateTimeFromSeconds(row.value(QStringLiteral("day")).toInt());
    // No timestamp is selected on this path, so the field gets a fixed value: midnight of 1
    // January 1970 in local time, which is not second 0 of the epoch unless the local offset was
    // zero then.
    activity.metSampleTimeStamp = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    return activity;
}

}  // namespace

// Built once on first use; the returned reference stays valid until the program ends. The two
// placeholders take start, then end, and BETWEEN includes both bounds. There is no ORDER BY, so
// callers can't rely on the order of the rows.
const QString &ouraActivitySummaryStatement()
{
    static const QString statement = QStringLiteral(
        "      SELECT \n"
        "        id, sedentary_met_minutes, resting_time, non_wear_time, \n"
        "        meters_to_target, medium_activity_time, medium_activity_met_minutes, \n"
        "        high_activity_met_minutes, high_activity_time, low_activity_time, \n"
        "        low_activity_met_minutes, inactivity_alerts, \n"
        "        equivalent_walking_distance_meters, target_meters, average_met_minutes, \n"
        "        score, steps, active_calories, target_calories, total_calories, \n"
        "        sedentary_time, contribution_meet_daily_targets, \n"
        "        contribution_move_every_hour, contribution_recovery_time, \n"
        "        contribution_stay_active, contribution_training_frequency, \n"
        "        contribution_training_volume, day\n"
        "      FROM oura_activity_summary\n"
        "      WHERE day BETWEEN ? AND ?\n"
        "      ");
    return statement;
}

// getSamples governs only the activity classes; hrSamples is copied whatever its value. In the
// result, an absent list and an empty one look the same.
DailyActivity ouraSummaryToDailyActivity(const OuraActivity &row, bool getSamples,
                                         const std::optional<ValueList> &hrSamples)
{
    DailyActivity activity;
    if (getSamples) {
        const QDateTime midnight = activityLocalMidnight(row.day);
        for (qsizetype i = 0; i < row.class5min.size(); ++i) {
            const QChar c = row.class5min.at(i);
            // Skipping still advances i, so later characters keep their own time: in "12-4" the 4
            // is at i = 3 and lands on 00:15. The explicit range also rejects non-ASCII digits,
            // for which subtracting '0' would not give 0 to 9.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                continue;
            // 300000 ms is five minutes, so a full 24 hours takes 288 characters. The character
            // '4' has code 52, and 52 - 48 stores the number 4.
            activity.activityClasses.insert(midnight.addMSecs(i * 300000), qint64(c.unicode() - '0'));
        }
    }
    activity.date = row.day;
    activity.integration = QStringLiteral("oura");
    activity.steps = row.steps;
    activity.stepsTarget = row.targetMeters;
    activity.caloriesActive = row.activeCalories;
    activity.caloriesTotal = row.totalCalories;
    activity.caloriesTarget = row.targetCalories;
    activity.sedentaryMetMinutes = row.sedentaryMetMinutes;
    activity.restingTime = row.restingTime;
    activity.nonWearTime = row.nonWearTime;
    activity.mediumActivityTime = row.mediumActivityTime;
    activity.mediumActivityMetMinutes = row.mediumActivityMetMinutes;
    activity.highActivityMetMinutes = row.highActivityMetMinutes;
    activity.highActivityTime = row.highActivityTime;
    activity.lowActivityTime = row.lowActivityTime;
    activity.lowActivityMetMinutes = row.lowActivityMetMinutes;
    activity.activeTimeMinutes = row.lowActivityTime + row.mediumActivityTime + row.highActivityTime;
    activity.inactivityAlerts = row.inactivityAlerts;
    activity.equivalentWalkingDistanceMeters = row.equivalentWalkingDistanceMeters;
    activity.targetMeters = row.targetMeters;
    activity.sedentaryTime = row.sedentaryTime;
    activity.averageMetMinutes = row.averageMetMinutes;
    activity.score = row.score;
    activity.hrSamples = hrSamples.value_or(ValueList{});
    return activity;
}

QFuture<std::vector<DailyActivity>> getOuraActivitiesForRange(ZavorizDatabase &database, const QDateTime &start,
                                                              const QDateTime &end, bool getSamples)
{
    // The values are captured by copy because the result is delivered through a future, and the
    // caller's start and end may be gone before the work is done.
    return database.read<std::vector<DailyActivity>>([start, end, getSamples](Connection &connection) {
        std::vector<DailyActivity> activities;
        if (!getSamples) {
            for (const ValueMap &row : connection.query(ouraActivitySummaryStatement(), {start, end}))
                activities.push_back(ouraSummaryToDailyActivity(ouraActivityFromSummaryRow(row), false));
            return activities;
        }
        const std::vector<OuraActivity> rows =
            selectRows(connection, ouraActivitySummaryTable(), QStringLiteral("WHERE day BETWEEN ? AND ?"), {start, end});
        activities.reserve(rows.size());
        for (const OuraActivity &row : rows) {
            // Each record carries the heart rate of its own day, not of the whole range.
            const QDateTime midnight = activityLocalMidnight(row.day);
            // Runs once per row, so a range with 30 stored days makes 30 heart-rate reads. The
            // upper bound is 23:59:59.999 on a 24-hour day, which keeps a sample at the next
            // midnight out of this day's list.
            const ValueList hr = activity_samples::heartRate(connection, midnight, midnight.addMSecs(86400000 - 1),
                                                             activity_samples::ouraCode, QStringLiteral("oura"));
            activities.push_back(ouraSummaryToDailyActivity(row, true, hr));
        }
        return activities;
    });
}

}  // namespace zavoriz
