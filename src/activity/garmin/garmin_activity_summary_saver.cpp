/*
 * Turns one Garmin daily summary into a table row and upserts it. Checking comes wholly before
 * storing: garminDailyActivityFromJson throws on the first bad field, so a refused summary writes
 * nothing. The save functions then hand the finished row to saveRow, which reads it back, or to
 * storeRow, which does not. The database version delivers a RecordReadError through its future,
 * while the connection versions let it pass to the caller whose connection they use.
 */
#include "activity/garmin/garmin_activity_summary_saver.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <QDate>

namespace zavoriz {

namespace {

// Reads an optional integer. A null gives 0, so the stored row cannot tell a value that was not
// sent from a real 0. A real is refused rather than rounded, and the message names the key.
qint64 garminSummaryInteger(const Value &summary, const char *key)
{
    const Value &v = summary[key];
    if (v.isNull())
        return 0;
    if (!v.isInt())
        throw RecordReadError(
            QStringLiteral("Garmin daily summary: \"%1\" must be an integer").arg(QLatin1String(key)));
    return v.toInt();
}

void storeRow(Connection &connection, const GarminDailyActivity &row)
{
    upsert(connection, garminDailyActivityEntitiesTable(), Companion<GarminDailyActivity>::fromRow(row));
}

GarminDailyActivity saveRow(Connection &connection, const GarminDailyActivity &row)
{
    // The write and the read use the same connection, so the select sees the row just upserted,
    // with the values as the table holds them.
    storeRow(connection, row);
    const std::vector<GarminDailyActivity> stored =
        selectRows(connection, garminDailyActivityEntitiesTable(), QStringLiteral("WHERE summary_id = ?"),
                   {row.summaryId});
    if (stored.empty())
        throw RecordReadError(QStringLiteral("Garmin daily summary was not stored: ") + row.summaryId);
    return stored.front();
}

} // namespace

GarminDailyActivity garminDailyActivityFromJson(const Value &summary)
{
    GarminDailyActivity row;
    const Value &id = summary["summaryId"];
    const Value &date = summary["calendarDate"];
    // Both are required: the id is the key the row is read back by, and the date is what the range
    // reads select on.
    if (!id.isString() || !date.isString())
        throw RecordReadError(
            QStringLiteral("Garmin daily summary: \"summaryId\" and \"calendarDate\" must be texts"));
    const QDate day = QDate::fromString(date.toQString(), Qt::ISODate);
    if (!day.isValid())
        throw RecordReadError(QStringLiteral("Garmin daily summary: \"calendarDate\" is no date: ") +
                              date.toQString());
    row.summaryId = id.toQString();
    // The day is stored as local midnight, so "2024-03-05" becomes 5 March 00:00 local time. Range
    // reads compare against this moment, not against the summary's own start time.
    row.day = QDateTime(day, QTime(0, 0));
    const Value &type = summary["activityType"];
    if (!type.isNull() && !type.isString())
        throw RecordReadError(QStringLiteral("Garmin daily summary: \"activityType\" must be a text"));
    row.activityType = type.toQString();
    row.activeKilocalories = garminSummaryInteger(summary, "activeKilocalories");
    row.bmrKilocalories = garminSummaryInteger(summary, "bmrKilocalories");
    row.steps = garminSummaryInteger(summary, "steps");
    row.stepsGoal = garminSummaryInteger(summary, "stepsGoal");
    const Value &distance = summary["distanceInMeters"];
    if (!distance.isNull() && !distance.isNumber())
        throw RecordReadError(QStringLiteral("Garmin daily summary: \"distanceInMeters\" must be a number"));
    row.distanceInMeters = distance.toDouble();
    row.durationInSeconds = garminSummaryInteger(summary, "durationInSeconds");
    row.activeTimeInSeconds = garminSummaryInteger(summary, "activeTimeInSeconds");
    row.startTimeInSeconds = garminSummaryInteger(summary, "startTimeInSeconds");
    row.startTimeOffsetInSeconds = garminSummaryInteger(summary, "startTimeOffsetInSeconds");
    row.floorsClimbed = garminSummaryInteger(summary, "floorsClimbed");
    row.floorsClimbedGoal = garminSummaryInteger(summary, "floorsClimbedGoal");
    row.minHeartRateInBeatsPerMinute = garminSummaryInteger(summary, "minHeartRateInBeatsPerMinute");
    row.maxHeartRateInBeatsPerMinute = garminSummaryInteger(summary, "maxHeartRateInBeatsPerMinute");
    row.averageHeartRateInBeatsPerMinute = garminSummaryInteger(summary, "averageHeartRateInBeatsPerMinute");
    row.restingHeartRateInBeatsPerMinute = garminSummaryInteger(summary, "restingHeartRateInBeatsPerMinute");
    const Value &samples = summary["timeOffsetHeartRateSamples"];
    // A text (the archive import's) as it is; an object in the map text form "{0: 60, 15: 62}".
    row.timeOffsetHeartRateSamples = samples.isNull()
                                         ? QStringLiteral("{}")
                                         : (samples.isString() ? samples.toQString() : samples.toString());
    row.intensityDurationGoalInSeconds = garminSummaryInteger(summary, "intensityDurationGoalInSeconds");
    row.averageStressLevel = garminSummaryInteger(summary, "averageStressLevel");
    row.maxStressLevel = garminSummaryInteger(summary, "maxStressLevel");
    row.moderateIntensityDurationInSeconds =
        garminSummaryInteger(summary, "moderateIntensityDurationInSeconds");
    row.vigorousIntensityDurationInSeconds =
        garminSummaryInteger(summary, "vigorousIntensityDurationInSeconds");
    row.stressDurationInSeconds = garminSummaryInteger(summary, "stressDurationInSeconds");
    row.restStressDurationInSeconds = garminSummaryInteger(summary, "restStressDurationInSeconds");
    row.activityStressDurationInSeconds = garminSummaryInteger(summary, "activityStressDurationInSeconds");
    row.lowStressDurationInSeconds = garminSummaryInteger(summary, "lowStressDurationInSeconds");
    row.mediumStressDurationInSeconds = garminSummaryInteger(summary, "mediumStressDurationInSeconds");
    const Value &qualifier = summary["stressQualifier"];
    if (!qualifier.isNull() && !qualifier.isString())
        throw RecordReadError(QStringLiteral("Garmin daily summary: \"stressQualifier\" must be a text"));
    // A null qualifier is stored as the text "unknown", the other optional fields with a text
    // check keep their own handling.
    row.stressQualifier = qualifier.isNull() ? QStringLiteral("unknown") : qualifier.toQString();
    return row;
}

QFuture<GarminDailyActivity> saveGarminActivitySummaryJson(ZavorizDatabase &database, const Value &summary)
{
    GarminDailyActivity row;
    // The summary is parsed on the calling thread, before a write is requested. A RecordReadError
    // becomes a failed future here, so callers meet parse and database failures in the same place.
    try {
        row = garminDailyActivityFromJson(summary);
    } catch (const RecordReadError &e) {
        return QtFuture::makeExceptionalFuture<GarminDailyActivity>(std::make_exception_ptr(e));
    }
    // The row is captured by value because the write may run after this function has returned.
    return database.write<GarminDailyActivity>(
        [row](Connection &connection) { return saveRow(connection, row); });
}

GarminDailyActivity saveGarminActivitySummaryJson(Connection &connection, const Value &summary)
{
    // The argument is evaluated first, so a malformed summary throws before any statement runs on
    // the caller's connection.
    return saveRow(connection, garminDailyActivityFromJson(summary));
}

// Leaves out the select that saveRow does after each upsert, which adds up when many days are
// stored in one go.
void storeGarminActivitySummaryJson(Connection &connection, const Value &summary)
{
    storeRow(connection, garminDailyActivityFromJson(summary));
}

} // namespace zavoriz
