/*
 * Turns one Oura daily activity document into a table row and stores it. ouraActivityFromJson
 * reads the document key by key through the provider_json helpers and throws at the first key that
 * does not fit. saveOuraActivitySummaryJson calls it before it asks the database for anything, so
 * a document that cannot be read writes nothing, and then passes the finished row to a single
 * write. Errors of both steps reach the caller through the returned future.
 */
#include "activity/oura/oura_activity_summary_entity.h"

#include "activity/provider_json.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <QStringList>

namespace zavoriz {

OuraActivity ouraActivityFromJson(const Value &document)
{
    using namespace provider_json;
    OuraActivity row;
    row.id = text(document, "id");
    row.activeCalories = integer(document, "active_calories");
    // The score and the contributor values below fall back to 0 when the document leaves them out,
    // whereas a missing key read with integer, real or text fails the whole document.
    row.score = integerOr(document, "score", 0);
    row.equivalentWalkingDistanceMeters = integer(document, "equivalent_walking_distance");
    row.averageMetMinutes = real(document, "average_met_minutes");
    row.highActivityMetMinutes = integer(document, "high_activity_met_minutes");
    row.highActivityTime = integer(document, "high_activity_time");
    row.inactivityAlerts = integer(document, "inactivity_alerts");
    row.lowActivityTime = integer(document, "low_activity_time");
    row.lowActivityMetMinutes = integer(document, "low_activity_met_minutes");
    row.mediumActivityTime = integer(document, "medium_activity_time");
    row.mediumActivityMetMinutes = integer(document, "medium_activity_met_minutes");
    row.metersToTarget = integer(document, "meters_to_target");
    row.nonWearTime = integer(document, "non_wear_time");
    row.restingTime = integer(document, "resting_time");
    row.sedentaryMetMinutes = integer(document, "sedentary_met_minutes");
    row.sedentaryTime = integer(document, "sedentary_time");
    row.targetCalories = integer(document, "target_calories");
    row.totalCalories = integer(document, "total_calories");
    row.targetMeters = integer(document, "target_meters");
    row.steps = integer(document, "steps");
    row.day = dateTime(document, "day");
    const Value &contributors = object(document, "contributors");
    row.contributionMeetDailyTargets = integerOr(contributors, "meet_daily_targets", 0);
    row.contributionMoveEveryHour = integerOr(contributors, "move_every_hour", 0);
    row.contributionRecoveryTime = integerOr(contributors, "recovery_time", 0);
    row.contributionStayActive = integerOr(contributors, "stay_active", 0);
    row.contributionTrainingFrequency = integerOr(contributors, "training_frequency", 0);
    row.contributionTrainingVolume = integerOr(contributors, "training_volume", 0);
    row.class5min = text(document, "class_5_min");
    const Value &met = object(document, "met");
    QStringList items;
    // The samples become one comma-separated text in list order: three items give two commas, and
    // an empty list gives an empty text.
    for (const Value &item : list(met, "items"))
        items << item.toString();
    row.metSamples = items.join(QLatin1Char(','));
    // The interval is a number of seconds: 60 and 60.0 alike.
    row.metSampleInterval = met["interval"].isNumber() ? met["interval"].toDouble() : 0.0;
    row.metSampleTimeStamp = dateTime(met, "timestamp");
    return row;
}

QFuture<void> saveOuraActivitySummaryJson(ZavorizDatabase &database, const Value &document)
{
    // Reading the document can throw before there is a future to carry the error, so the catch
    // below turns it into a failed future and callers have one place to handle errors.
    try {
        const OuraActivity row = ouraActivityFromJson(document);
        // The row is captured by value because the write may run after this function has returned.
        return database.write<void>([row](Connection &connection) {
            upsert(connection, ouraActivitySummaryTable(), OuraActivitySummaryCompanion::insert(row));
        });
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

}  // namespace zavoriz
