/*
 * Reads a list that mixes nightly summaries with sample series and files both under the local date
 * of the night. It goes over the list twice: summaries first, with the range applied, then the
 * series, which add a bare point where a night has none. Each element is parsed inside its own try
 * block, so a bad one costs only itself. The statistics are worked out from the stored series at
 * each call and are not cached.
 */
#include "integrations/polar/history_file_parsing/polar_history_nightly_recovery_parser.h"

#include "integrations/polar/history_file_parsing/polar_export_values.h"

#include <cmath>
#include <limits>

namespace zavoriz {

using namespace polar_export;

// Zeros count in the mean but not in hrvMin: samples 0, 40 and 50 give an average of 30, a minimum
// of 40 and a maximum of 50.
qint64 PolarNightlyRecoverySampleDataPoint::hrvAvg() const
{
    if (hrvSamples.isEmpty())
        return 0;
    double sum = 0;
    for (const auto &[ms, value] : hrvSamples)
        sum += value;
    return roundedInteger(sum / double(hrvSamples.size()), "an HRV average");
}

qint64 PolarNightlyRecoverySampleDataPoint::hrvMin() const
{
    // Infinity stands for "no value above 0 yet". It is still there after the loop for an empty
    // series and for one with only zeros or negatives, and both give 0.
    double smallest = std::numeric_limits<double>::infinity();
    for (const auto &[ms, value] : hrvSamples) {
        if (value > 0 && value < smallest)
            smallest = value;
    }
    return std::isinf(smallest) ? 0 : roundedInteger(smallest, "an HRV value");
}

qint64 PolarNightlyRecoverySampleDataPoint::hrvMax() const
{
    if (hrvSamples.isEmpty())
        return 0;
    // Starting below every number lets a series of only negative values report its true largest
    // one. The check for an empty series above keeps the infinity from reaching the rounding.
    double largest = -std::numeric_limits<double>::infinity();
    for (const auto &[ms, value] : hrvSamples)
        largest = std::max(largest, value);
    return roundedInteger(largest, "an HRV value");
}

PolarNightlyRecoveryMaps PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(
    const QByteArray &text, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    PolarNightlyRecoveryMaps maps;
    QString error;
    const std::optional<Value> parsed = Value::parseJson(text, &error);
    if (!parsed || !parsed->isList())
        return maps;
    PolarTimes times;
    for (const Value &entry : parsed->asList()) {
        if (!entry.isMap() || !entry.contains(QStringLiteral("night")))
            continue;
        const std::optional<PolarNightlyRecoveryDataPoint> point = parseSummaryEntry(entry);
        if (!point || (start && point->night < *start) || (end && point->night > *end))
            continue;
        // A later summary for the same date replaces the earlier one.
        maps.recoveryDataPoints[point->night.date()] = *point;
    }
    // An element can hold a summary and series at once, so this pass looks at all of them again. A
    // night that the range kept out can come back here as a point without an RMSSD.
    for (const Value &entry : parsed->asList()) {
        if (entry.isMap() && (entry.contains(QStringLiteral("hrvData")) || entry.contains(QStringLiteral("breathingRateData"))))
            parseTimeSeriesDataToMap(entry, maps);
    }
    return maps;
}

std::optional<PolarNightlyRecoveryDataPoint> PolarHistoryNightlyRecoveryParser::parseSummaryEntry(const Value &entry)
{
    // Any wrong type or bad date below throws and ends here as an empty result, so the caller
    // skips this entry and goes on with the next.
    try {
        PolarTimes times;
        PolarNightlyRecoveryDataPoint point;
        const QDate night = times.date(requiredText(entry, "night"), "night");
        point.night = times.midnight(night);
        point.meanNightlyRecoveryRmssd = optionalInteger(entry, "meanNightlyRecoveryRmssd");
        // Read only to refuse an entry whose values have the wrong types.
        for (const char *key : {"recoveryIndicator", "recoveryIndicatorSubLevel", "ansRate", "meanNightlyRecoveryRri",
                                "meanNightlyRecoveryRespirationInterval", "meanBaselineRri", "sdBaselineRri",
                                "meanBaselineRmssd", "sdBaselineRmssd", "meanBaselineRespirationInterval",
                                "sdBaselineRespirationInterval"})
            optionalInteger(entry, key);
        for (const char *key : {"sleepTip", "vitalityTip", "exerciseTip"})
            optionalText(entry, key);
        // Unlike the integer fields above, this one may be any number, fractions included.
        if (const Value &ans = entry["ansStatus"]; !ans.isNull() && !ans.isNumber())
            return std::nullopt;
        return point;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void PolarHistoryNightlyRecoveryParser::parseTimeSeriesDataToMap(const Value &entry, PolarNightlyRecoveryMaps &maps)
{
    // Both series are read into locals and the maps are touched only at the end, so an element
    // that throws halfway leaves no partial night behind.
    try {
        PolarTimes times;
        SampleSeries<double> hrv;
        SampleSeries<double> breathing;
        std::optional<QDate> night;
        // Appends every part of one series to the given target and notes the night it belongs to.
        // The last part read decides the night, and breathing is read after HRV. The night is the
        // local date of that part's start, so a part starting at 00:10 belongs to the new day.
        const auto readSeries = [&](const char *key, qint64 defaultInterval, SampleSeries<double> &into) {
            const Value &series = entry[key];
            if (series.isNull())
                return;
            if (!series.isList())
                throw PolarExportError(QStringLiteral("a series is no list"));
            for (const Value &part : series.asList()) {
                if (!has(part, "startTime") || !has(part, "samples"))
                    continue;
                const QDateTime startTime = times.dateTime(requiredText(part, "startTime"), "startTime");
                const qint64 interval = optionalInteger(part, "samplingIntervalInMillis").value_or(defaultInterval);
                // One day either way keeps the product of index and interval small. Negative
                // intervals are accepted and run backwards from the start time.
                if (interval < -86'400'000 || interval > 86'400'000)
                    throw PolarExportError(QStringLiteral("\"samplingIntervalInMillis\" is out of range"));
                const qint64 startMs = startTime.toMSecsSinceEpoch();
                qint64 k = 0;
                for (const Value &sample : requiredList(part, "samples")) {
                    if (!sample.isNumber())
                        throw PolarExportError(QStringLiteral("a series sample is no number"));
                    // With an interval of 300,000 the third sample has k = 2 and lies 600,000 ms
                    // after the start.
                    into.set(startMs + k * interval, sample.toDouble());
                    ++k;
                }
                night = startTime.toLocalTime().date();
            }
        };
        readSeries("hrvData", 301'000, hrv);
        readSeries("breathingRateData", 300'000, breathing);
        if (!night || (hrv.isEmpty() && breathing.isEmpty()))
            return;
        // A summary already stored keeps its values; only a missing night gets a point. For the
        // series it is the other way round: a later element with HRV replaces the earlier series
        // of that night and does not extend it.
        if (!maps.recoveryDataPoints.contains(*night))
            maps.recoveryDataPoints[*night] = PolarNightlyRecoveryDataPoint{times.midnight(*night), std::nullopt};
        // A breathing-only series marks the night but never empties the HRV another element gave it.
        if (!hrv.isEmpty() || !maps.recoverySamples.contains(*night))
            maps.recoverySamples[*night] = PolarNightlyRecoverySampleDataPoint{std::move(hrv)};
    } catch (const std::exception &) {
        // A malformed element is dropped whole.
    }
}

} // namespace zavoriz
