/*
 * Makes one flat record map for each day object of a daily-summary export. The streaming form
 * drives the work: it reads the list item by item, hands each object to parseUdsRecord and passes
 * the result to the caller's callback; the list form is the same run with a callback that
 * collects. Failures are contained at three depths: trouble inside the stress list costs only
 * stress figures, a wrong-typed value elsewhere in the day costs that day, and a list that cannot
 * be read ends the run without a result.
 */
#include "integrations/garmin/history_file_parsing/garmin_uds_parser.h"

#include "integrations/garmin/history_file_parsing/garmin_export_json.h"
#include "utils/logging/zavoriz_logger.h"

#include <cmath>
#include <utility>

namespace zavoriz {

using namespace garmin_export;

namespace {

Logger garminUdsLog()
{
    return getLogger(QStringLiteral("garmin_uds"));
}

// The stress figures of one day. The zeros are what the record gets when the day has no stress
// object, no list or no TOTAL entry.
struct UdsStress {
    qint64 averageStressLevel = 0;
    qint64 maxStressLevel = 0;
    qint64 stressDuration = 0;
    qint64 restDuration = 0;
    qint64 activityDuration = 0;
    qint64 lowDuration = 0;
    qint64 mediumDuration = 0;
};

// Looks through the aggregator list for the entry that covers the whole day. A std::exception
// raised on the way ends here as a warning, so bad stress figures do not make parseUdsRecord lose
// the day.
UdsStress parseStressData(const Value &stress)
{
    UdsStress values;
    if (!stress.isMap())
        return values;
    try {
        const Value &list = stress["aggregatorList"];
        if (list.isNull())
            return values;
        if (!list.isList())
            throw ExportValueError(QStringLiteral("\"aggregatorList\" must be a list"));
        for (const Value &item : list.asList()) {
            if (!item.isMap() || item["type"].toQString() != QLatin1String("TOTAL"))
                continue;
            // Assigned one by one into the result: when a read throws part-way, the figures
            // already taken stay and the later ones remain 0. A throw at maxStressLevel, for
            // instance, keeps averageStressLevel and leaves the durations at 0.
            values.averageStressLevel = integerOr(item, "averageStressLevel", 0);
            values.maxStressLevel = integerOr(item, "maxStressLevel", 0);
            values.stressDuration = integerOr(item, "stressDuration", 0);
            values.restDuration = integerOr(item, "restDuration", 0);
            values.activityDuration = integerOr(item, "activityDuration", 0);
            values.lowDuration = integerOr(item, "lowDuration", 0);
            values.mediumDuration = integerOr(item, "mediumDuration", 0);
            // The first TOTAL entry wins; a second one is not looked at.
            break;
        }
    } catch (const std::exception &e) {
        garminUdsLog().warning(QStringLiteral("Failed to parse UDS stress data"),
                               QString::fromUtf8(e.what()));
    }
    return values;
}

} // namespace

// Dividing by 2.0 keeps the half for llround: 48 and 165 give 213 / 2.0 = 106.5, stored as 107. A
// missing rate arrives here as 0, so a day with only one of the two gets no average instead of
// half of the other.
qint64 calculateAverageHeartRate(qint64 minimum, qint64 maximum)
{
    if (minimum <= 0 || maximum <= 0)
        return 0;
    return qint64(std::llround(double(minimum + maximum) / 2.0));
}

// Builds the stored map of one day. Without a calendarDate there is no id to store it under, so
// the day gives nullopt; a wrong-typed value throws instead, and the caller decides what that
// costs.
std::optional<Value> parseUdsRecord(const Value &day)
{
    const std::optional<QString> date = optionalText(day, "calendarDate");
    if (!date) {
        garminUdsLog().warning(QStringLiteral("UDS record without calendarDate"));
        return std::nullopt;
    }
    const Value &stressObject = day["allDayStress"];
    // Stricter than what lies inside the object: an allDayStress of another type throws and drops
    // the day, while parseStressData only warns about a bad list. Null is allowed and gives zero
    // stress.
    if (!stressObject.isNull() && !stressObject.isMap())
        throw ExportValueError(QStringLiteral("\"allDayStress\" must be an object"));
    // Stays 0 when the start is missing or its text cannot be read as a time; the day is kept
    // either way.
    qint64 startTime = 0;
    if (const std::optional<QString> start = optionalText(day, "wellnessStartTimeLocal")) {
        if (const std::optional<qint64> seconds = epochSeconds(*start, true))
            startTime = *seconds;
        else
            garminUdsLog().warning(QStringLiteral("Failed to parse wellnessStartTimeLocal: %1").arg(*start));
    }
    const qint64 minHeartRate = integerOr(day, "minHeartRate", 0);
    const qint64 maxHeartRate = integerOr(day, "maxHeartRate", 0);
    const std::optional<qint64> intensityGoal = optionalInteger(day, "userIntensityMinutesGoal");
    const UdsStress stress = parseStressData(stressObject);

    ValueMap record;
    // Room for the 30 entries inserted below.
    record.reserve(30);
    // Built from the date alone, so the same day gives the same id on every import.
    record.insert(QStringLiteral("summaryId"), QStringLiteral("garmin_uds_") + *date);
    record.insert(QStringLiteral("calendarDate"), *date);
    record.insert(QStringLiteral("activityType"), QStringLiteral("DAILY_UDS"));
    record.insert(QStringLiteral("activeKilocalories"), integerOr(day, "activeKilocalories", 0));
    record.insert(QStringLiteral("bmrKilocalories"), integerOr(day, "bmrKilocalories", 0));
    record.insert(QStringLiteral("steps"), integerOr(day, "totalSteps", 0));
    record.insert(QStringLiteral("stepsGoal"), integerOr(day, "dailyStepGoal", 0));
    record.insert(QStringLiteral("distanceInMeters"), realOr(day, "totalDistanceMeters", 0.0));
    record.insert(QStringLiteral("durationInSeconds"), qint64(86400));
    record.insert(QStringLiteral("activeTimeInSeconds"), integerOr(day, "activeSeconds", 0));
    record.insert(QStringLiteral("startTimeInSeconds"), startTime);
    record.insert(QStringLiteral("startTimeOffsetInSeconds"), qint64(0));
    // The export counts intensity in minutes and the record in seconds: 25 minutes become 1500.
    record.insert(QStringLiteral("moderateIntensityDurationInSeconds"),
                  integerOr(day, "moderateIntensityMinutes", 0) * 60);
    record.insert(QStringLiteral("vigorousIntensityDurationInSeconds"),
                  integerOr(day, "vigorousIntensityMinutes", 0) * 60);
    record.insert(QStringLiteral("floorsClimbed"), integerOr(day, "floorsAscendedInMeters", 0));
    record.insert(QStringLiteral("floorsClimbedGoal"), integerOr(day, "userFloorsAscendedGoal", 10));
    record.insert(QStringLiteral("minHeartRateInBeatsPerMinute"), minHeartRate);
    record.insert(QStringLiteral("maxHeartRateInBeatsPerMinute"), maxHeartRate);
    record.insert(QStringLiteral("averageHeartRateInBeatsPerMinute"),
                  calculateAverageHeartRate(minHeartRate, maxHeartRate));
    record.insert(QStringLiteral("restingHeartRateInBeatsPerMinute"), integerOr(day, "restingHeartRate", 0));
    // The text "{}", not an empty map: no samples are read from the daily summary.
    record.insert(QStringLiteral("timeOffsetHeartRateSamples"), QStringLiteral("{}"));
    // A day without a goal gets 150 minutes, stored as 150 * 60 = 9000 seconds. A goal of 0 in the
    // file is kept as 0.
    record.insert(QStringLiteral("intensityDurationGoalInSeconds"), intensityGoal.value_or(150) * 60);
    record.insert(QStringLiteral("averageStressLevel"), stress.averageStressLevel);
    record.insert(QStringLiteral("maxStressLevel"), stress.maxStressLevel);
    record.insert(QStringLiteral("stressDurationInSeconds"), stress.stressDuration);
    record.insert(QStringLiteral("restStressDurationInSeconds"), stress.restDuration);
    record.insert(QStringLiteral("activityStressDurationInSeconds"), stress.activityDuration);
    record.insert(QStringLiteral("lowStressDurationInSeconds"), stress.lowDuration);
    record.insert(QStringLiteral("mediumStressDurationInSeconds"), stress.mediumDuration);
    record.insert(QStringLiteral("stressQualifier"), QStringLiteral("uds_parsed"));
    return Value(std::move(record));
}

std::optional<qsizetype> parseGarminUdsJsonData(const QString &path, const std::function<void(Value)> &each)
{
    qsizetype records = 0;
    // Each day is made from its item as the file is read: the file's days are never all held.
    const auto day = [&](const Value &read) {
        // List items that are not objects are passed over without a log line and are not counted.
        if (!read.isMap())
            return;
        std::optional<Value> record;
        try {
            record = parseUdsRecord(read);
        } catch (const std::exception &e) {
            // Returning here lets the reader go on to the next item, so one bad day does not end
            // the file.
            garminUdsLog().error(QStringLiteral("Failed to parse UDS record in %1").arg(path),
                                 QString::fromUtf8(e.what()));
            return;
        }
        if (!record)
            return;
        ++records;
        // Called outside the try above, so an exception from the caller's own code is not logged
        // as a bad day.
        each(std::move(*record));
    };
    try {
        forEachJsonListItem(path, day);
    } catch (const ExportValueError &e) {
        garminUdsLog().error(QStringLiteral("Failed to parse UDS JSON file: %1").arg(path),
                             QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    garminUdsLog().info(QStringLiteral("Successfully parsed %1 UDS records from %2").arg(records).arg(path));
    // A readable file that yields no day counts as no result, the same as an unreadable one.
    if (records == 0)
        return std::nullopt;
    return records;
}

std::optional<ValueList> parseGarminUdsJsonData(const QString &path)
{
    ValueList records;
    // Only the return value tells success: on nullopt the days collected so far are dropped with
    // the local list.
    if (!parseGarminUdsJsonData(path, [&records](Value record) { records.push_back(std::move(record)); }))
        return std::nullopt;
    return records;
}

} // namespace zavoriz
