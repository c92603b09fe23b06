/*
 * Turns one Polar activity file into a DailyActivity. Text goes through
 * parseActivityFromJsonString to parseActivity, which wraps read(); the helpers report bad data by
 * throwing, and the two outer methods turn that into a log entry, an error text and an empty
 * result. read() fills the day's totals from "summary" and the time series from "samples", and
 * then decides whether the day is worth keeping. An empty result therefore has two meanings: with
 * an error set the file was bad, without one it held no date or no activity.
 */
#include "integrations/polar/history_file_parsing/polar_history_activity_parser.h"

#include "integrations/polar/history_file_parsing/polar_export_values.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"

#include "utils/logging/zavoriz_logger.h"

#include <QStringList>

namespace zavoriz {

using namespace polar_export;

namespace {

Logger activityParserLog()
{
    return getLogger(QStringLiteral("polar_history_import"));
}

// "HH:mm:ss[.fff]" on the day; none for a time of fewer than three parts.
std::optional<QDateTime> sampleTime(PolarTimes &times, const QDate &day, const QString &localTime)
{
    const QStringList parts = localTime.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return std::nullopt;
    bool okHour = false, okMinute = false, okSecond = false;
    const int hour = parts[0].toInt(&okHour);
    const int minute = parts[1].toInt(&okMinute);
    const int second = parts[2].section(QLatin1Char('.'), 0, 0).toInt(&okSecond);
    // Text that is no number fails the whole file, while a time with too few parts only loses its
    // sample.
    if (!okHour || !okMinute || !okSecond)
        throw PolarExportError(QStringLiteral("\"localTime\" is no time: ") + localTime.left(20));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw PolarExportError(QStringLiteral("\"localTime\" is out of range: ") + localTime.left(20));
    // The fraction was cut off above, so "10:15:30.250" and "10:15:30.750" give the same time, and
    // in the maps of read() the later sample replaces the earlier.
    return times.cache().localDateTime(day, hour, minute, second);
}

} // namespace

std::optional<DailyActivity> PolarHistoryActivityParser::parseActivityFromJsonString(const QByteArray &text, QString *error)
{
    Value object;
    try {
        object = parseJsonText(text);
        if (!object.isMap())
            throw PolarExportError(QStringLiteral("An activity file holds a JSON object"));
    } catch (const std::exception &e) {
        const QString message = QStringLiteral("Error parsing activity data: ") + QString::fromUtf8(e.what());
        activityParserLog().error(message);
        if (error)
            *error = message;
        return std::nullopt;
    }
    // Outside the try, because parseActivity catches and logs its own failures; each failure is
    // reported once.
    return parseActivity(object, error);
}

std::optional<DailyActivity> PolarHistoryActivityParser::parseActivity(const Value &object, QString *error)
{
    try {
        return read(object);
    } catch (const std::exception &e) {
        const QString message = QStringLiteral("Error parsing activity: ") + QString::fromUtf8(e.what());
        activityParserLog().error(message);
        if (error)
            *error = message;
        return std::nullopt;
    }
}

// May throw; parseActivity is the place that catches. A missing date gives none and leaves the
// error text untouched, so a caller that tells the two cases apart must pass in an empty text.
std::optional<DailyActivity> PolarHistoryActivityParser::read(const Value &object)
{
    if (!has(object, "date"))
        return std::nullopt;
    PolarTimes times;
    const QDate day = times.date(requiredText(object, "date"), "date");
    DailyActivity activity;
    activity.date = times.midnight(day);
    activity.integration = QStringLiteral("polar");

    // May be null when the file has no summary; the reads below then find no keys and the totals
    // become 0.
    const Value &summary = optionalObject(object, "summary");
    activity.steps = optionalInteger(summary, "stepCount").value_or(0);
    activity.caloriesTotal = optionalInteger(summary, "calories").value_or(0);
    activity.inactivityAlerts = optionalInteger(summary, "inactivityAlertCount").value_or(0);
    const double dailyMetMinutes = PolarHistoryDataParser::parseNumeric(summary["dailyMetMinutes"]);
    // The file's distance is scaled by 1000 to metres and rounded: 5.4321 gives 5432.
    activity.equivalentWalkingDistanceMeters =
        roundedInteger(PolarHistoryDataParser::parseNumeric(summary["stepsDistance"]) * 1000.0, "\"stepsDistance\"");

    // The archive's day gives every time: a level it does not list took none.
    qint64 nonWear = 0, sedentary = 0, light = 0, sleep = 0, moderate = 0, vigorous = 0;
    if (const Value &levels = summary["activityLevels"]; !levels.isNull()) {
        if (!levels.isList())
            throw PolarExportError(QStringLiteral("\"activityLevels\" must be a list"));
        for (const Value &level : levels.asList()) {
            if (!level.isMap())
                throw PolarExportError(QStringLiteral("an activity level must be an object"));
            // A level without a name or a duration is skipped, but one of the wrong type throws in
            // requiredText.
            if (!has(level, "level") || !has(level, "duration"))
                continue;
            const QString name = requiredText(level, "level");
            // The count is divided by a million to get whole seconds; a count of 90500000 gives
            // 90, the rest is dropped.
            const qint64 seconds = PolarHistoryDataParser::parseDuration(requiredText(level, "duration")).count() / 1'000'000;
            // The single names assign, so a repeated one keeps its last value. Moderate and
            // vigorous each gather two names and must add: 600 s continuous and 300 s intermittent
            // give 900. Names are compared exactly as spelled here, and an unknown one is ignored.
            if (name == QLatin1String("NON_WEAR"))
                nonWear = seconds;
            else if (name == QLatin1String("SEDENTARY"))
                sedentary = seconds;
            else if (name == QLatin1String("LIGHT"))
                light = seconds;
            else if (name == QLatin1String("SLEEP"))
                sleep = seconds;
            else if (name == QLatin1String("CONTINUOS_MODERATE") || name == QLatin1String("INTERMITTENT_MODERATE"))
                moderate += seconds;
            else if (name == QLatin1String("CONTINUOS_VIGOROUS") || name == QLatin1String("INTERMITTENT_VIGOROUS"))
                vigorous += seconds;
        }
    }
    activity.nonWearTime = nonWear;
    activity.sedentaryTime = sedentary;
    activity.lowActivityTime = light;
    activity.restingTime = sleep;
    activity.mediumActivityTime = moderate;
    activity.highActivityTime = vigorous;
    activity.activeTimeMinutes = light + moderate + vigorous;

    const Value &samples = optionalObject(object, "samples");
    QMap<QDateTime, double> mets;
    // Samples that are not a list are passed over, unlike "activityLevels", where a wrong type
    // fails the file.
    if (const Value &list = samples["mets"]; list.isList()) {
        for (const Value &sample : list.asList()) {
            if (!has(sample, "localTime"))
                continue;
            const double value = PolarHistoryDataParser::parseNumeric(sample["value"]);
            // Comparing for equality works here because 0.875 is 7/8, which a double holds
            // exactly. Skipped samples also stay out of the average below.
            if (value == 0.875)   // the resting value the export fills empty minutes with
                continue;
            if (const std::optional<QDateTime> at = sampleTime(times, day, requiredText(sample, "localTime")))
                mets.insert(*at, value);
        }
    }
    QMap<QDateTime, qint64> steps;
    if (const Value &list = samples["steps"]; list.isList()) {
        for (const Value &sample : list.asList()) {
            const qint64 value = optionalInteger(sample, "value").value_or(0);
            // Zero steps are left out, so a day of zeros leaves the map empty and does not count
            // as activity.
            if (!has(sample, "localTime") || value == 0)
                continue;
            if (const std::optional<QDateTime> at = sampleTime(times, day, requiredText(sample, "localTime")))
                steps.insert(*at, value);
        }
    }
    double averageMetMinutes = dailyMetMinutes;
    // Used only when the summary gives no daily value: the mean of the kept samples, so 0.875, 2
    // and 4 give 3. The isEmpty test also prevents a division by zero.
    if (dailyMetMinutes == 0 && !mets.isEmpty()) {
        double sum = 0;
        for (const double value : mets)
            sum += value;
        averageMetMinutes = sum / double(mets.size());
    }
    // Called only for its exception: a value that does not fit a 64-bit integer fails the file.
    // The result is dropped and the unrounded number is assigned below.
    truncatedInteger(averageMetMinutes, "\"dailyMetMinutes\""); // stored as whole minutes
    activity.averageMetMinutes = averageMetMinutes;
    // A series is added only when it has samples, so the emptiness tests below can stand for "has
    // samples". They must read the activity, as the local maps have been moved from.
    if (!steps.isEmpty())
        activity.stepSamples.push_back(std::move(steps));
    if (!mets.isEmpty())
        activity.metSamples.push_back(std::move(mets));

    // Sleep, sedentary and non-wear time do not count, nor do distance and inactivity alerts: a
    // day with only those gives none.
    const bool anyActivity = activity.steps != 0 || activity.caloriesTotal != 0 || light != 0 ||
                             moderate != 0 || vigorous != 0 || !activity.stepSamples.empty() ||
                             !activity.metSamples.empty();
    if (!anyActivity)
        return std::nullopt;
    return activity;
}

} // namespace zavoriz
