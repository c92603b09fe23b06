/*
 * Stores days of the Polar archive import and sets heart-rate averages on stored days.
 * storePolarDailyActivity builds the summary row and the list of samples first and then does its
 * database work in one transaction: look for another row of the same date, keep or delete it,
 * upsert the summary, insert the samples and finally set the heart rate. savePolarDailyActivity
 * wraps it for callers that want the record back. setHrAverages is shared by that transaction and
 * by setPolarHrDataAverages, so both update the same columns in the same way.
 */
#include "activity/polar/polar_activity_saver.h"

#include "data/database.h"
#include "core/shared_enums.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"
#include "utils/then_in.h"

namespace zavoriz {

PolarActivity polarActivityFromDailyActivity(const DailyActivity &activity, const QDateTime &created)
{
    PolarActivity row;
    // The id follows from the date alone, so importing the same day again meets the same row and
    // updates it instead of adding a second one.
    row.id = activity.date.toMSecsSinceEpoch();
    row.date = activity.date;
    row.created = created;
    row.calories = activity.caloriesTotal;
    row.activeCalories = activity.caloriesActive;
    // The activity must carry its times in seconds here, since they go into the seconds columns
    // unchanged; records made by polarActivityToDailyActivity hold minutes. Levels of 36000, 7200,
    // 1800 and 600 seconds add up to 45600 and give "PT45600S". An absent level counts as 0 in the
    // sum but stays absent in its own column.
    const qint64 seconds = activity.sedentaryTime.value_or(0) + activity.lowActivityTime.value_or(0) +
                           activity.mediumActivityTime.value_or(0) + activity.highActivityTime.value_or(0);
    row.duration = QStringLiteral("PT%1S").arg(seconds);
    row.activeSteps = activity.steps;
    row.inactivityAlertCount = activity.inactivityAlerts;
    row.sedentaryTimeSeconds = activity.sedentaryTime;
    row.nonWearTimeSeconds = activity.nonWearTime;
    row.lightActivityTimeSeconds = activity.lowActivityTime;
    row.moderateActivityTimeSeconds = activity.mediumActivityTime;
    row.highActivityTimeSeconds = activity.highActivityTime;
    // The column holds whole numbers, so the fraction is dropped: 1.9 is stored as 1. An absent
    // average stays absent.
    if (activity.averageMetMinutes)
        row.averageMetMinutes = qint64(*activity.averageMetMinutes);
    row.equivalentWalkingDistanceMeters = activity.equivalentWalkingDistanceMeters;
    return row;
}

namespace {

// Matches by date and not by id, so it reaches the day's row whether the import or the sync stored
// it. Only the three columns set here change, and a date without a row changes nothing.
void setHrAverages(Connection &c, const PolarHrAverages &heartRate, const QDateTime &date)
{
    Companion<PolarActivity> update;
    update.set(&PolarActivity::averageHeartRate, heartRate.average);
    update.set(&PolarActivity::maxHeartRate, heartRate.maximum);
    update.set(&PolarActivity::minHeartRate, heartRate.minimum);
    updateWhere(c, polarActivitySummaryTable(), update, QStringLiteral("date = ?"), {Value(dateTimeToSeconds(date))});
}

} // namespace

QFuture<PolarDaySave> storePolarDailyActivity(ZavorizDatabase &database, const DailyActivity &activity,
                                              bool shouldOverride, std::optional<PolarHrAverages> heartRate)
{
    const PolarActivity row = polarActivityFromDailyActivity(activity, QDateTime::currentDateTime());
    std::vector<GenericPeriodEntity> samples;
    const qint64 integration = IntegrationTypeConverter().toSql(activity.integration);
    // Steps and MET values go into the same list of generic periods, told apart by their type;
    // step counts become double because both kinds share one value field.
    for (const QMap<QDateTime, qint64> &steps : activity.stepSamples) {
        for (auto it = steps.begin(); it != steps.end(); ++it)
            samples.push_back({it.key(), double(it.value()), GenericPeriodType::Steps, integration});
    }
    for (const QMap<QDateTime, double> &mets : activity.metSamples) {
        for (auto it = mets.begin(); it != mets.end(); ++it)
            samples.push_back({it.key(), it.value(), GenericPeriodType::Met, integration});
    }
    return database.transaction<PolarDaySave>([row, samples = std::move(samples), activity, shouldOverride,
                                               heartRate](Connection &c) {
        // A row of the same day under another id (the AccessLink sync's): replaced only when
        // asked to, else the day is left as it is (but for its heart rate).
        const QString others = QStringLiteral(" FROM polar_activity_summary WHERE date = ? AND id <> ?");
        // The id condition leaves out the row this import would write itself, so a repeated import
        // of a day is not taken for a conflict and needs no shouldOverride.
        if (!c.query(QStringLiteral("SELECT id") + others, {row.date, row.id}).empty()) {
            if (!shouldOverride) {
                if (heartRate)
                    setHrAverages(c, *heartRate, activity.date);
                return PolarDaySave::KeptStoredDay;
            }
            c.query(QStringLiteral("DELETE") + others, {row.date, row.id});
        }
        // The heart-rate columns stay out, so a stored day keeps its averages.
        upsert(c, polarActivitySummaryTable(), Companion<PolarActivity>::insert(row).set(&PolarActivity::id, row.id));
        if (!samples.empty()) {
            // With Replace, a sample that collides with a stored one on a unique key takes its
            // place, so a repeated import does not fail on it.
            RowInserter inserter(c, genericPeriodEntitiesTable(), OnConflict::Replace);
            for (const GenericPeriodEntity &sample : samples)
                insertRow(inserter, genericPeriodEntitiesTable(), sample);
        }
        // This has to follow the upsert: on a new day there is no row to update before it.
        if (heartRate)
            setHrAverages(c, *heartRate, activity.date);
        return PolarDaySave::Stored;
    });
}

QFuture<DailyActivity> savePolarDailyActivity(ZavorizDatabase &database, const DailyActivity &activity,
                                              bool shouldOverride, std::optional<PolarHrAverages> heartRate)
{
    // The record comes back for either outcome, also when the stored day was kept; a caller that
    // must tell them apart uses storePolarDailyActivity.
    return andThen(storePolarDailyActivity(database, activity, shouldOverride, heartRate),
                   [activity](PolarDaySave) { return activity; });
}

QFuture<void> setPolarHrDataAverages(ZavorizDatabase &database, qint64 average, qint64 maximum, qint64 minimum,
                                     const QDateTime &date)
{
    return database.write<void>([heartRate = PolarHrAverages{average, maximum, minimum}, date](Connection &c) {
        setHrAverages(c, heartRate, date);
    });
}

} // namespace zavoriz
