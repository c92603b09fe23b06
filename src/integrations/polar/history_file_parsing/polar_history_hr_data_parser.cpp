/*
 * Turns the per-day sample lists of a heart-rate export into records keyed by absolute time in
 * milliseconds. The text entry point only parses and checks the outer object, then hands over to
 * parseHrData, which walks the days once, filters them by range and converts the offsets.
 * Incomplete days and samples are skipped, while malformed values throw and end the whole call.
 */
#include "integrations/polar/history_file_parsing/polar_history_hr_data_parser.h"

#include "integrations/polar/history_file_parsing/polar_export_values.h"

namespace zavoriz {

using namespace polar_export;

std::vector<ContinuousHrData> PolarHistoryHrDataParser::parseHrDataFromJsonString(const QByteArray &text,
                                                                                  const std::optional<QDateTime> &start,
                                                                                  const std::optional<QDateTime> &end)
{
    const Value object = parseJsonText(text);
    if (!object.isMap())
        throw PolarExportError(QStringLiteral("A 24/7 heart-rate file holds a JSON object"));
    return parseHrData(object, start, end);
}

std::vector<ContinuousHrData> PolarHistoryHrDataParser::parseHrData(const Value &object,
                                                                    const std::optional<QDateTime> &start,
                                                                    const std::optional<QDateTime> &end)
{
    // Seconds beyond this would overflow the sample's instant; no day of an export comes close.
    constexpr qint64 maxSeconds = 1'000'000'000'000;
    std::vector<ContinuousHrData> days;
    const Value &deviceDays = object["deviceDays"];
    if (!deviceDays.isList())
        return days;
    PolarTimes times;
    for (const Value &day : deviceDays.asList()) {
        if (!has(day, "date") || !day["samples"].isList())
            continue;
        const QDateTime date = times.dateTime(requiredText(day, "date"), "date");
        // Both bounds are inclusive and compared as instants, so a start of 10:00 drops a day
        // whose date is that morning's midnight.
        if ((start && date < *start) || (end && date > *end))
            continue;
        // Sample offsets count from the local midnight of the day, whatever time of day the date
        // itself carries. An offset of 3600 lands 3,600,000 ms after it.
        const qint64 midnight = times.midnight(date.toLocalTime().date()).toMSecsSinceEpoch();
        ContinuousHrData hr;
        hr.date = date;
        hr.integration = QStringLiteral("polar");
        for (const Value &sample : day["samples"].asList()) {
            if (!has(sample, "heartRate") || !has(sample, "secondsFromDayStart"))
                continue;
            const qint64 bpm = requiredInteger(sample, "heartRate");
            const qint64 seconds = requiredInteger(sample, "secondsFromDayStart");
            // Second 0 is midnight itself and is kept; a rate below 1 is no reading.
            if (bpm < 1 || seconds < 0)
                continue;
            if (seconds > maxSeconds)
                throw PolarExportError(QStringLiteral("\"secondsFromDayStart\" is out of range"));
            // Elapsed time from midnight: on a day with a clock change later samples shift with it.
            hr.data.set(midnight + seconds * 1000, bpm);
        }
        // Two entries with the same date stay two records; nothing merges them here.
        if (!hr.data.isEmpty())
            days.push_back(std::move(hr));
    }
    return days;
}

} // namespace zavoriz
