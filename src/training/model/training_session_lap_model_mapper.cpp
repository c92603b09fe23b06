/*
 * Turns a stored lap row into a Lap, and a list of parsed position values into crumb trail
 * locations. Both fromEntityLap overloads wrap their source of sample columns in an accessor
 * struct and hand it to the lapFromRow template, so the text and the byte form go through the same
 * steps. Those steps parse the series, derive pace from speed, add up the time in zones, then copy
 * the row's summary values and compute some that are zero from the samples. Malformed samples are
 * logged and dropped, while a missing start or end time fails the whole lap.
 */
#include "training/model/training_session_lap_model_mapper.h"

#include "data/tables/session_lap.h"
#include "training/model/sample_text.h"
#include "training/training_log.h"
#include "training/util/zone_calculator.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// Seven skipped items give five lines and then "Skipped 2 more". An empty list logs nothing, so
// callers needn't check it first.
void logSkipped(const SessionLap &row, const char *column, const QStringList &skipped)
{
    // One line per skipped item, but a broken column of thousands of items logs a few and a count.
    constexpr qsizetype maxLines = 5;
    // All three values go into one arg() call, so a "%1" inside the skipped item's own text is not
    // taken for a placeholder.
    for (qsizetype i = 0; i < std::min(skipped.size(), maxLines); ++i)
        training_log::warning(QStringLiteral("Skipping malformed sample in %1 of lap %2: %3")
                                  .arg(QLatin1String(column), row.id, skipped[i]));
    if (skipped.size() > maxLines)
        training_log::warning(QStringLiteral("Skipped %1 more malformed samples in %2 of lap %3")
                                  .arg(skipped.size() - maxLines)
                                  .arg(QLatin1String(column), row.id));
}

// The view points into the optional's own string, so the row must outlive it. A column without a
// value becomes an empty view, which the parsers read as an empty series.
QStringView columnText(const std::optional<QString> &column)
{
    return column ? QStringView(*column) : QStringView();
}

std::string_view columnText(const std::optional<std::string> &column)
{
    return column ? std::string_view(*column) : std::string_view();
}

// The type of Column picks the columnText overload and through it the QStringView or the
// std::string_view parser, so one body serves both accessor structs.
template <typename Column>
void parseReal(const SessionLap &row, const Column &column, const char *name, SampleSeries<double> &out)
{
    QStringList skipped;
    parseRealColumnSkipping(columnText(column), out, &skipped);
    logSkipped(row, name, skipped);
}

// The columns of the row itself.
struct RowColumns {
    // Held by reference: the struct must not outlive the row it was made from. Its accessor names
    // have to match those of ByteColumns, because lapFromRow calls them on either type.
    const SessionLap &row;
    const std::optional<QString> &altitude() const { return row.altitudeSamples; }
    const std::optional<QString> &distance() const { return row.distanceSamples; }
    const std::optional<QString> &position() const { return row.positionSamples; }
    const std::optional<QString> &speed() const { return row.speedSamples; }
    const std::optional<QString> &cadence() const { return row.cadenceSamples; }
    const std::optional<QString> &power() const { return row.powerSamples; }
    const std::optional<QString> &hr() const { return row.hrSamples; }
};

// The columns read as bytes.
struct ByteColumns {
    const LapSampleTexts &texts;
    const std::optional<std::string> &altitude() const { return texts.altitude; }
    const std::optional<std::string> &distance() const { return texts.distance; }
    const std::optional<std::string> &position() const { return texts.position; }
    const std::optional<std::string> &speed() const { return texts.speed; }
    const std::optional<std::string> &cadence() const { return texts.cadence; }
    const std::optional<std::string> &power() const { return texts.power; }
    const std::optional<std::string> &hr() const { return texts.hr; }
};

// Mean and maximum of a series; the maximum keeps the later value unless the kept one is
// greater, so a NaN sample replaces it and a later number replaces a kept NaN.
void meanAndMax(const SampleSeries<double> &series, double &mean, double &max)
{
    // The series must not be empty: the mean would be 0/0, a NaN, and max would stay unset.
    // Callers check isEmpty() first. What max holds on entry is ignored, since the first sample
    // replaces it.
    double sum = 0;
    bool first = true;
    for (const auto &[time, v] : series) {
        sum += v;
        if (first || !(max > v))
            max = v;
        first = false;
    }
    mean = sum / double(series.size());
}

// Averages the finite values and gives 0 when there are none. Pace can overflow to infinity for a
// minute positive speed, and one such sample would otherwise make the whole mean infinite. Zero
// paces do count: 5, 0 and 7 give 4.
double finiteMean(const SampleSeries<double> &series)
{
    double sum = 0;
    int count = 0;
    for (const auto &[time, v] : series)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    return count ? sum / count : 0;
}

// Rates outside the zones are clamped to the end zones. With zones 100-120 and 130-150, 90 gives
// the first, 160 the second, and 125 falls in the gap and gives nullptr. The zone list must not be
// empty, which the caller checks.
const HrZoneBounds *hrZoneFor(qint64 hr, const std::vector<HrZoneBounds> &zones)
{
    const HrZoneBounds &lowest = lowestBoundaryZone(zones);
    if (hr <= lowest.lowerBound)
        return &lowest;
    const HrZoneBounds &highest = highestBoundaryZone(zones);
    if (hr >= highest.upperBound)
        return &highest;
    // Both bounds are inclusive, so a rate on a bound shared by two zones goes to the one listed
    // first.
    for (const HrZoneBounds &z : zones)
        if (z.lowerBound <= hr && hr <= z.upperBound)
            return &z;
    return nullptr;
}

template <typename Columns>
std::optional<Lap> lapFromRow(const SessionLap &row, const Columns &columns,
                              const std::vector<HrZoneBounds> &heartRateZones,
                              const std::vector<PaceZoneBounds> &paceZones, QString *error)
{
    Lap lap;
    // Zones start at zero so that a zone no sample falls in still has an entry in the result.
    for (const HrZoneBounds &z : heartRateZones)
        lap.hrDurationInZones.set(z.name, TrainingDuration(0));
    for (const PaceZoneBounds &z : paceZones)
        lap.paceDurationInZones.set(z.name, TrainingDuration(0));

    parseReal(row, columns.altitude(), "altitude_samples", lap.altitudeSamples);
    parseReal(row, columns.distance(), "distance_samples", lap.distanceSamples);
    {
        QStringList skipped;
        parsePositionColumnSkipping(columnText(columns.position()), lap.positionSamples, &skipped);
        logSkipped(row, "position_samples", skipped);
    }
    // Speed has to be parsed before the loop below, which builds the pace series from it.
    parseReal(row, columns.speed(), "speed_samples", lap.speedSamples);
    parseReal(row, columns.cadence(), "cadence_samples", lap.cadenceSamples);
    parseReal(row, columns.power(), "power_samples", lap.powerSamples);

    // Pace from speed (km/h -> min/km).
    lap.paceSamples.reserve(lap.speedSamples.size());
    double paceMax = 0;
    for (size_t i = 0; i < lap.speedSamples.size(); ++i) {
        const auto &[time, speed] = lap.speedSamples.entries()[i];
        // 12 km/h gives 5 min/km. A zero, negative or NaN speed fails the test and gives pace 0,
        // which avoids a division by zero and keeps NaN out of the pace series.
        const double pace = speed > 0 ? 60.0 / speed : 0.0;
        lap.paceSamples.set(time, pace);
        if (pace > paceMax)
            paceMax = pace;
    }

    // Heart rate in column order; the time to the next good item counts for the earlier one.
    std::optional<std::pair<qint64, qint64>> previous; // (msecs, bpm)
    // With 142 at 05:30:15 and 143 at 05:30:16, one second goes to the zone of 142. The last item
    // has no successor and adds no time.
    forEachHeartRateItem(columnText(columns.hr()), [&](qint64 msecs, qint64 hr) {
        lap.hrSamples.set(msecs, hr);
        if (!heartRateZones.empty() && previous) {
            if (const HrZoneBounds *zone = hrZoneFor(previous->second, heartRateZones))
                lap.hrDurationInZones.add(zone->name, std::chrono::milliseconds(msecs - previous->first));
        }
        // Set even when no zone matched, so time spent in a gap between zones is left out and not
        // credited to an earlier sample.
        previous = std::make_pair(msecs, hr);
    });

    // Pace zones over the pace instants in ascending order; no boundary rule here.
    if (!lap.paceSamples.isEmpty() && !paceZones.empty()) {
        std::vector<std::pair<qint64, double>> byTime;
        byTime.reserve(lap.paceSamples.size());
        for (size_t i = 0; i < lap.paceSamples.size(); ++i)
            byTime.emplace_back(lap.paceSamples.msecsAt(i), lap.paceSamples.entries()[i].second);
        std::sort(byTime.begin(), byTime.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        // Stops one short of the end because the last instant has no following one to measure to.
        for (size_t i = 0; i + 1 < byTime.size(); ++i) {
            const double pace = byTime[i].second;
            // A faster pace is a smaller number, so a zone's upperBound is the smaller value: with
            // upperBound 4.5 and lowerBound 5.5, a pace of 5 matches. The first match wins, and a
            // pace outside all zones adds no time.
            for (const PaceZoneBounds &z : paceZones)
                if (z.upperBound <= pace && pace <= z.lowerBound) {
                    lap.paceDurationInZones.add(
                        z.name, std::chrono::milliseconds(byTime[i + 1].first - byTime[i].first));
                    break;
                }
        }
    }

    // Checked after parsing, so the malformed samples of a rejected row have been logged by now.
    // The error pointer may be null.
    if (!row.startTime || !row.endTime) {
        if (error)
            *error = QStringLiteral("lap %1 has no start or end time").arg(row.id);
        return std::nullopt;
    }

    lap.id = row.id;
    lap.sessionId = row.sessionId;
    lap.subSessionId = row.subSessionId;
    lap.startTime = *row.startTime;
    lap.endTime = *row.endTime;
    // The stored duration is used as it is, not the difference between start and end, and a
    // missing one becomes zero.
    lap.duration = std::chrono::seconds(row.durationSeconds.value_or(0));
    lap.type = row.type.value_or(QString()).toLower();
    lap.notes = row.notes.value_or(QString());
    lap.triggerMethod = row.triggerMethod.value_or(QString());
    lap.caloriesTotal = row.caloriesTotal.value_or(0);
    lap.hrAverage = row.hrAverage.value_or(0);
    lap.hrMax = row.hrMax.value_or(0);
    lap.totalDistance = row.totalDistance.value_or(0);
    lap.speedAvg = row.speedAvg.value_or(0);
    lap.altitudeAverage = row.altitudeAverage.value_or(0);
    lap.altitudeMax = row.altitudeMax.value_or(0);
    lap.altitudeMin = row.altitudeMin.value_or(0);
    lap.ascentTotal = row.ascentTotal.value_or(0);
    lap.descentTotal = row.descentTotal.value_or(0);

    lap.cadenceAverage = row.cadenceAverage.value_or(0);
    lap.cadenceMax = row.cadenceMax.value_or(0);
    // A zero average, stored or missing, means the values are computed from the samples, and the
    // stored maximum is then replaced too. A stored average of 0 and maximum of 95 with samples 80
    // and 90 become 85 and 90. Power below follows the same rule.
    if (lap.cadenceAverage == 0 && !lap.cadenceSamples.isEmpty())
        meanAndMax(lap.cadenceSamples, lap.cadenceAverage, lap.cadenceMax);
    lap.powerAverage = row.powerAverage.value_or(0);
    lap.powerMax = row.powerMax.value_or(0);
    if (lap.powerAverage == 0 && !lap.powerSamples.isEmpty())
        meanAndMax(lap.powerSamples, lap.powerAverage, lap.powerMax);
    lap.paceAverage = row.paceAverage.value_or(0);
    if (lap.paceAverage == 0 && !lap.paceSamples.isEmpty())
        lap.paceAverage = finiteMean(lap.paceSamples);
    // Comes after the fallback so that it also covers an infinite average stored in the row.
    if (std::isinf(lap.paceAverage) && lap.paceAverage > 0)
        lap.paceAverage = 0;
    lap.speedMax = row.speedMax.value_or(0);
    // The mean is needed just for the call and is dropped; speedAvg keeps the row's value.
    if (lap.speedMax == 0 && !lap.speedSamples.isEmpty()) {
        double mean = 0;
        meanAndMax(lap.speedSamples, mean, lap.speedMax);
    }
    // The largest pace value, hence the slowest: speeds of 12 and 6 km/h give 10. It comes from
    // the samples alone and is 0 without them.
    lap.paceMax = paceMax;
    lap.paceMin = 0;
    return lap;
}

} // namespace

std::optional<Lap> fromEntityLap(const SessionLap &row, const std::vector<HrZoneBounds> &heartRateZones,
                                 const std::vector<PaceZoneBounds> &paceZones, QString *error)
{
    return lapFromRow(row, RowColumns{row}, heartRateZones, paceZones, error);
}

// Series come from the byte texts alone and the row's own sample columns are not read here, so
// both arguments must describe the same lap.
std::optional<Lap> fromEntityLap(const SessionLap &row, const LapSampleTexts &samples,
                                 const std::vector<HrZoneBounds> &heartRateZones,
                                 const std::vector<PaceZoneBounds> &paceZones, QString *error)
{
    return lapFromRow(row, ByteColumns{samples}, heartRateZones, paceZones, error);
}

std::vector<CrumbTrailLocation> createCrumbTrailLocationsFromParsedSamples(ValueList &samples)
{
    std::vector<CrumbTrailLocation> out;
    if (samples.empty())
        return out;
    // Sorts the caller's list in place, so its order changes for the caller as well. The stable
    // sort keeps entries with equal timestamps in their given order.
    std::stable_sort(samples.begin(), samples.end(), [](const Value &a, const Value &b) {
        return a["timestamp"].toInt(0) < b["timestamp"].toInt(0);
    });
    out.reserve(samples.size());
    for (const Value &s : samples) {
        const Value &ts = s["timestamp"];
        const Value &lat = s["latitude"];
        const Value &lng = s["longitude"];
        // The timestamp must be an integer, in milliseconds since the epoch, and both coordinates
        // doubles. Other entries are logged and left out, so the result can be shorter than the
        // input.
        if (ts.isInt() && lat.isDouble() && lng.isDouble()) {
            out.push_back({lat.toDouble(), lng.toDouble(), QDateTime::fromMSecsSinceEpoch(ts.toInt())});
        } else {
            training_log::warning(
                QStringLiteral("Skipping malformed sample in createCrumbTrailLocationsFromParsedSamples: ") +
                s.toString());
        }
    }
    return out;
}

} // namespace zavoriz
