/*
 * Reads stored Polar days for a date range and converts them into the DailyActivity records shared
 * with other integrations. getPolarDailyActivityForRange selects the rows and, when samples are
 * wanted, builds one time window for each row and loads the samples for all windows in one call.
 * Rows, windows and sample sets are matched by index alone, so their order must not change between
 * these steps. polarActivityToDailyActivity then converts each row, turning stored seconds into
 * minutes, and takes over the samples it is given.
 */
#include "activity/polar/polar_activity_reads.h"

#include "activity/activity_samples.h"
#include "data/database.h"
#include "data/table.h"
#include "data/table_statements.h"
#include "utils/time_utils.h"

namespace zavoriz {

namespace {

// Whole minutes of a stored number of seconds; none when the day does not hold it.
std::optional<qint64> polarMinutesOf(const std::optional<qint64> &seconds)
{
    // The division drops the rest: 119 seconds give 1 minute and 59 give 0. An absent value stays
    // absent, so it can be told apart from a stored 0.
    return seconds ? std::optional<qint64>(*seconds / 60) : std::nullopt;
}

}  // namespace

DailyActivity polarActivityToDailyActivity(const PolarActivity &row, std::vector<QMap<QDateTime, qint64>> stepSamples,
                                           std::vector<QMap<QDateTime, double>> metSamples, ValueList hrSamples)
{
    DailyActivity activity;
    activity.date = row.date;
    activity.integration = QStringLiteral("polar");
    activity.steps = row.activeSteps;
    activity.caloriesActive = row.activeCalories;
    activity.caloriesTotal = row.calories;
    // What the day does not hold stays absent (the active time counts it as none).
    const std::optional<qint64> sedentary = polarMinutesOf(row.sedentaryTimeSeconds);
    activity.sedentaryMetMinutes = sedentary;
    activity.restingTime = sedentary;
    activity.sedentaryTime = sedentary;
    activity.nonWearTime = polarMinutesOf(row.nonWearTimeSeconds);
    activity.mediumActivityTime = polarMinutesOf(row.moderateActivityTimeSeconds);
    activity.highActivityTime = polarMinutesOf(row.highActivityTimeSeconds);
    activity.lowActivityTime = polarMinutesOf(row.lightActivityTimeSeconds);
    // An empty duration falls back to the sum of the activity minutes; text that holds no hours,
    // minutes or seconds reads as none.
    if (row.duration.isEmpty()) {
        // This adds minutes that are already cut to whole ones: 90 seconds at each of the three
        // levels give 1 + 1 + 1 = 3, although 270 seconds together would give 4. Sedentary and
        // non-wear time are not part of the sum.
        activity.activeTimeMinutes = activity.mediumActivityTime.value_or(0) +
                                     activity.lowActivityTime.value_or(0) +
                                     activity.highActivityTime.value_or(0);
    } else {
        // The parsed duration counts milliseconds, hence 60000 for a minute: "PT5400S" is 5400000
        // ms and gives 90, and "PT90S" gives 1.
        const auto duration = parseDuration(row.duration);
        activity.activeTimeMinutes = duration ? qint64(duration->count() / 60000) : 0;
    }
    activity.inactivityAlerts = row.inactivityAlertCount;
    activity.equivalentWalkingDistanceMeters = row.equivalentWalkingDistanceMeters;
    if (row.averageMetMinutes)
        activity.averageMetMinutes = double(*row.averageMetMinutes);
    else
        activity.averageMetMinutes.reset();
    // The samples were passed by value, so they can be moved into the record without a further
    // copy.
    activity.stepSamples = std::move(stepSamples);
    activity.metSamples = std::move(metSamples);
    activity.hrSamples = std::move(hrSamples);
    return activity;
}

QFuture<std::vector<DailyActivity>> getPolarDailyActivityForRange(ZavorizDatabase &database, const QDateTime &start,
                                                                  const QDateTime &end, bool getSamples,
                                                                  const std::optional<QStringList> &integrations)
{
    // An absent or empty list means no filter, so the query runs in both cases; a list naming only
    // other integrations returns without touching the database.
    if (integrations && !integrations->isEmpty() && !integrations->contains(QStringLiteral("polar")))
        return QtFuture::makeReadyFuture(std::vector<DailyActivity>{});
    return database.read<std::vector<DailyActivity>>([start, end, getSamples](Connection &connection) {
        // BETWEEN includes both ends, so a row dated exactly at start or end is returned. The
        // statement sets no order, and callers should not rely on one.
        const std::vector<PolarActivity> rows = selectRows(connection, polarActivitySummaryTable(),
                                                           QStringLiteral("WHERE date BETWEEN ? AND ?"), {start, end});
        std::vector<DailyActivity> activities;
        activities.reserve(rows.size());
        // Without samples the rows are converted directly, which saves the sample query.
        if (!getSamples) {
            for (const PolarActivity &row : rows)
                activities.push_back(polarActivityToDailyActivity(row));
            return activities;
        }
        // Each day's samples lie from its local midnight to the last millisecond before the next.
        std::vector<std::pair<qint64, qint64>> windows;
        // One window is added for each row, in row order, because the result below is read by the
        // same index. Ending a millisecond early keeps the next midnight out of the day.
        windows.reserve(rows.size());
        for (const PolarActivity &row : rows) {
            const QDateTime from = activityLocalMidnight(row.date);
            windows.emplace_back(dateTimeToSeconds(from), dateTimeToSeconds(from.addMSecs(86400000 - 1)));
        }
        std::vector<activity_samples::DaySamples> samples =
            activity_samples::ofDays(connection, windows, activity_samples::polarCode, QStringLiteral("polar"));
        for (size_t i = 0; i < rows.size(); ++i)
            activities.push_back(polarActivityToDailyActivity(rows[i], std::move(samples[i].steps),
                                                              std::move(samples[i].met),
                                                              std::move(samples[i].heartRate)));
        return activities;
    });
}

}  // namespace zavoriz
