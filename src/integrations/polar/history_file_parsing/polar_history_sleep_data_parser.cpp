/*
 * Builds one sleep record per night from a sleep-result list, joined with optional score entries,
 * heart-rate points and nightly-recovery maps. Both text entry points pair each night with its
 * score, or with none, and pass the pairs on; the last method does the work for a single night.
 * There the hypnogram is expanded first, because the phase times may have to be derived from it,
 * and the phase times then feed the estimated scores. The shared inputs are only read. A night
 * outside the range is skipped, but an exception from any night leaves the whole call without a
 * result.
 */
#include "integrations/polar/history_file_parsing/polar_history_sleep_data_parser.h"

#include "integrations/polar/history_file_parsing/polar_export_values.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <algorithm>
#include <cstdio>

namespace zavoriz {

using namespace polar_export;

namespace {

// A hypnogram longer than this is no night: filling its gaps every 30 seconds would only use up
// memory. Nights of real exports have a few thousand entries.
constexpr qint64 maxHypnogramGapSeconds = 48 * 3600;
// A single gap of 48 hours adds at most 5,759 fill entries, so the limit per gap alone would not
// stop a long list of wide gaps. This one caps the sum.
constexpr size_t maxHypnogramEntries = 200'000;

// Drops the fraction instead of rounding: "PT1H30M15.5S" gives 5415. An empty text gives 0, which
// callers use for missing durations.
qint64 wholeSeconds(const QString &duration)
{
    return PolarHistoryDataParser::parseDuration(duration).count() / 1'000'000;
}

// Null counts as 0, but a number spelled as text throws. PolarHistoryDataParser::parseNumeric is
// the lenient counterpart.
double optionalNumber(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return 0.0;
    if (!v.isNumber())
        throw PolarExportError(QStringLiteral("\"%1\" must be a number").arg(QString::fromUtf8(key)));
    return v.toDouble();
}

SleepPhase mapPolarSleepState(const QString &state)
{
    if (state == QLatin1String("REM"))
        return SleepPhase::rem;
    if (state == QLatin1String("NONREM1") || state == QLatin1String("NONREM2"))
        return SleepPhase::light;
    if (state == QLatin1String("NONREM3") || state == QLatin1String("NONREM4"))
        return SleepPhase::deep;
    return SleepPhase::awake; // "WAKE" and anything unknown
}

// Maps the rating to 5 for the best down to 1 for the worst. 0 means no rating or an unknown one,
// so it must not be read as a bad night.
qint64 mapRatingToScore(const QString &rating)
{
    static const std::pair<const char *, qint64> ratings[] = {{"SLEPT_VERY_WELL", 5},
                                                              {"SLEPT_QUITE_WELL", 4},
                                                              {"SLEPT_NORMALLY", 3},
                                                              {"SLEPT_QUITE_BAD", 2},
                                                              {"SLEPT_VERY_BAD", 1}};
    for (const auto &[text, score] : ratings) {
        if (rating == QLatin1String(text))
            return score;
    }
    return 0;
}

// Expands the list of state changes into a series with an entry at least every 30 seconds between
// two changes. Changes at 0 s and 95 s give entries at 0, 30, 60 and 90 s with the first phase,
// then one at 95 s with the second. The last change has no successor and gets a single entry.
SampleSeries<SleepPhase> parseHypnogram(const ValueList &changes, qint64 startMs)
{
    SampleSeries<SleepPhase> hypnogram;
    for (size_t i = 0; i < changes.size(); ++i) {
        const Value &change = changes[i];
        if (!change.isMap())
            throw PolarExportError(QStringLiteral("a sleep state change must be an object"));
        const auto offset = PolarHistoryDataParser::parseDuration(requiredText(change, "offsetFromStart"));
        const SleepPhase phase = mapPolarSleepState(requiredText(change, "state"));
        // Offsets are microseconds and the series is keyed in milliseconds, hence the division by
        // 1000.
        const qint64 at = startMs + offset.count() / 1000;
        hypnogram.set(at, phase);
        if (i + 1 < changes.size()) {
            const qint64 next = wholeSeconds(requiredText(changes[i + 1], "offsetFromStart"));
            // The gap is counted in whole seconds on both sides. If the next change is not later
            // than this one, the gap is zero or negative and the loop below adds nothing.
            const qint64 gap = next - offset.count() / 1'000'000;
            if (gap > maxHypnogramGapSeconds)
                throw PolarExportError(
                    QStringLiteral("two sleep state changes lie more than 48 hours apart"));
            // Stopping short of the gap keeps the fill entries before the next change, so they
            // cannot take the place of its phase.
            for (qint64 s = 30; s < gap; s += 30)
                hypnogram.set(at + s * 1000, phase);
        }
        // Checked after each change, not once at the end, so that memory use stops growing soon
        // after the limit is passed.
        if (hypnogram.size() > maxHypnogramEntries)
            throw PolarExportError(QStringLiteral("the hypnogram is too long for one night"));
    }
    return hypnogram;
}

struct PhaseSeconds {
    qint64 awake = 0, rem = 0, light = 0, deep = 0;
};

// Adds up the time per phase when the export gives no totals. Each entry lasts until the next one:
// light at 0, 30 and 60 s followed by deep at 90 s makes 90 s of light and 30 s of deep.
PhaseSeconds calculatePhaseDurations(const SampleSeries<SleepPhase> &hypnogram)
{
    std::vector<std::pair<qint64, SleepPhase>> entries = hypnogram.entries();
    // The differences below are only meaningful in time order.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    PhaseSeconds seconds;
    auto add = [&seconds](SleepPhase phase, qint64 s) {
        switch (phase) {
        case SleepPhase::awake:
            seconds.awake += s;
            break;
        case SleepPhase::rem:
            seconds.rem += s;
            break;
        case SleepPhase::light:
            seconds.light += s;
            break;
        case SleepPhase::deep:
            seconds.deep += s;
            break;
        }
    };
    // Both times are cut to whole seconds before subtracting, so the parts add up exactly to the
    // distance between the first and last entry; subtracting first could lose a second per entry.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        add(entries[i].second, entries[i + 1].first / 1000 - entries[i].first / 1000);
    // Nothing follows the last entry, so it counts for one fill step of 30 seconds.
    if (!entries.empty())
        add(entries.back().second, 30);
    return seconds;
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// Takes Qt's day numbers, 1 for Monday to 7 for Sunday. The names are fixed English and do not
// follow the locale. The clamp keeps the index valid for 0, which Qt returns for an invalid date.
QString englishWeekday(int dayOfWeek)
{
    static const char *names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                  "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(names[std::clamp(dayOfWeek, 1, 7) - 1]);
}

} // namespace

namespace {

// The nights of a sleep-result file, each with its score entry when `scores` are given.
std::vector<PolarHistorySleepDataParser::Pair> sleepPairs(const QByteArray &text,
                                                          const PolarSleepScores *scores)
{
    const Value list = parseJsonText(text);
    if (!list.isList())
        throw PolarExportError(QStringLiteral("A sleep-result file holds a JSON list"));
    std::vector<PolarHistorySleepDataParser::Pair> pairs;
    for (const Value &entry : list.asList()) {
        if (!entry.isMap() || !entry.contains(QStringLiteral("night")))
            continue;
        std::optional<Value> score;
        // Without a score map the night's text is not even looked up here. With one, a night
        // missing from the map keeps an empty score and is estimated later.
        if (scores) {
            // Joined by the night's text exactly as the export writes it.
            if (const auto it = scores->find(requiredText(entry, "night")); it != scores->end())
                score = it->second;
        }
        pairs.emplace_back(entry, std::move(score));
    }
    return pairs;
}

} // namespace

// Ignores inputs.scores even when it is set, so every night gets estimated scores.
std::vector<Sleep>
PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(const QByteArray &text,
                                                                            const PolarSleepInputs &inputs)
{
    return parseSleepEntriesFromFileWithScoresAndHr(sleepPairs(text, nullptr), inputs);
}

std::vector<Sleep>
PolarHistorySleepDataParser::parseSleepEntriesWithScoresMapAndHrFromJsonString(const QByteArray &text,
                                                                               const PolarSleepInputs &inputs)
{
    // An empty map stands in for absent scores: each lookup misses and the nights are estimated.
    // It is static because only its address is passed on.
    static const PolarSleepScores none;
    return parseSleepEntriesFromFileWithScoresAndHr(
        sleepPairs(text, inputs.scores ? inputs.scores.get() : &none), inputs);
}

// Keeps the order of the pairs and leaves out the nights for which the single-night parser returns
// nothing.
std::vector<Sleep>
PolarHistorySleepDataParser::parseSleepEntriesFromFileWithScoresAndHr(const std::vector<Pair> &pairs,
                                                                      const PolarSleepInputs &inputs)
{
    std::vector<Sleep> sleeps;
    for (const auto &[entry, score] : pairs) {
        if (std::optional<Sleep> sleep = parseSleepEntryWithScoreAndHr(entry, score, inputs))
            sleeps.push_back(std::move(*sleep));
    }
    // The points are shared by every file's task and never used up, so all of them remain.
    if (inputs.hrPoints && !inputs.hrPoints->empty())
        getLogger(QStringLiteral("polar_history_import"))
            .info(QStringLiteral("Processed all sleep entries. Remaining HR data points: %1")
                      .arg(inputs.hrPoints->size()));
    return sleeps;
}

std::optional<Sleep> PolarHistorySleepDataParser::parseSleepEntryWithScoreAndHr(
    const Value &entry, const std::optional<Value> &score, const PolarSleepInputs &inputs)
{
    PolarTimes times;
    const QDate night = times.date(requiredText(entry, "night"), "night");
    // Compares local dates, so a start at 18:00 still admits the night of that same day. The test
    // comes before the other fields are read, so a malformed night outside the range cannot fail
    // the file.
    if ((inputs.start && night < inputs.start->toLocalTime().date()) ||
        (inputs.end && night > inputs.end->toLocalTime().date()))
        return std::nullopt;

    const Value &evaluation = requiredObject(entry, "evaluation");
    const QString sleepType = requiredText(evaluation, "sleepType");
    const qint64 spanSeconds = wholeSeconds(requiredText(evaluation, "sleepSpan"));
    const std::optional<QString> asleep = optionalText(evaluation, "asleepDuration");

    const Value &result = requiredObject(entry, "sleepResult");
    const Value &hypnogramObject = requiredObject(result, "hypnogram");
    const QDateTime start = times.dateTime(requiredText(hypnogramObject, "sleepStart"), "sleepStart");
    const QDateTime end = times.dateTime(requiredText(hypnogramObject, "sleepEnd"), "sleepEnd");
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    SampleSeries<SleepPhase> hypnogram =
        parseHypnogram(requiredList(hypnogramObject, "sleepStateChanges"), startMs);

    PhaseSeconds phases;
    // Totals from the export win over the hypnogram, but only as a set: if the object is there,
    // all four texts must be too.
    if (const Value &durations = optionalObject(evaluation, "phaseDurations"); !durations.isNull()) {
        phases.rem = wholeSeconds(requiredText(durations, "rem"));
        phases.deep = wholeSeconds(requiredText(durations, "deep"));
        phases.light = wholeSeconds(requiredText(durations, "light"));
        phases.awake = wholeSeconds(requiredText(durations, "wake"));
    } else {
        phases = calculatePhaseDurations(hypnogram);
    }

    const Value &analysis = optionalObject(evaluation, "analysis");
    // Accepts a number or a text and falls back to 0, whereas the continuity index below must be a
    // real number if present.
    const double efficiency = PolarHistoryDataParser::parseNumeric(analysis["efficiencyPercent"]);
    optionalText(hypnogramObject, "deviceId"); // only its type is checked
    const QDateTime startLocal = start.toLocalTime();
    const QDateTime endLocal = end.toLocalTime();
    // Start and end are each measured from the midnight of their own local date, so the end is
    // often the smaller: sleep from 23:30 to 07:00 gives 84,600 and 25,200. This is elapsed time,
    // so a clock change in between shifts it.
    const qint64 startFromMidnight = times.midnight(startLocal.date()).secsTo(startLocal);
    const qint64 endFromMidnight = times.midnight(endLocal.date()).secsTo(endLocal);
    // Without a goal in the export, 8 hours (28,800 s) is assumed, which also drives the estimated
    // duration score.
    const qint64 sleepGoal =
        wholeSeconds(optionalText(hypnogramObject, "sleepGoal").value_or(QStringLiteral("PT8H")));
    const qint64 rating = mapRatingToScore(optionalText(hypnogramObject, "rating").value_or(QString()));
    qint64 cycles = 0;
    if (const Value &models = result["sleepCycles"]["cycles"]["sleepCycleModels"]; !models.isNull()) {
        if (!models.isList())
            throw PolarExportError(QStringLiteral("\"sleepCycleModels\" must be a list"));
        cycles = qint64(models.size());
    }
    const double continuity = optionalNumber(analysis, "continuityIndex");
    const qint64 continuityClass = optionalInteger(analysis, "continuityClass").value_or(0);
    const Value &interruptions = optionalObject(evaluation, "interruptions");
    const qint64 totalInterruptions =
        wholeSeconds(optionalText(interruptions, "totalDuration").value_or(QString()));
    const qint64 shortInterruptions =
        wholeSeconds(optionalText(interruptions, "shortDuration").value_or(QString()));
    const qint64 longInterruptions =
        wholeSeconds(optionalText(interruptions, "longDuration").value_or(QString()));

    // Scores: the night's score entry, or an estimate from the night itself.
    double sleepScore = 0, durationScore = 0, solidityScore = 0, efficiencyScore = efficiency,
           regenerationScore = 0;
    double remScore = 0, deepScore = 0, continuityScore = 0, longInterruptionsScore = 0;
    // Decides between the two branches below for the night as a whole; has_score_data records the
    // choice for readers of the result.
    const bool hasScore = score && score->isMap() && score->contains(QStringLiteral("sleepScoreResult"));
    if (hasScore) {
        // A missing field in a score entry becomes 0 and is not estimated. Efficiency is the
        // exception: without its own key it keeps the percentage from the evaluation.
        const Value &scores = (*score)["sleepScoreResult"];
        sleepScore = optionalNumber(scores, "sleepScore");
        durationScore = optionalNumber(scores, "groupDurationScore");
        solidityScore = optionalNumber(scores, "groupSolidityScore");
        regenerationScore = optionalNumber(scores, "groupRefreshScore");
        remScore = optionalNumber(scores, "remScore");
        deepScore = optionalNumber(scores, "n3Score");
        continuityScore = optionalNumber(scores, "continuityScore");
        longInterruptionsScore = optionalNumber(scores, "longInterruptionsScore");
        if (scores.contains(QStringLiteral("efficiencyScore")))
            efficiencyScore = optionalNumber(scores, "efficiencyScore");
    } else {
        // Share of the goal reached, capped at 100: 7 hours against a goal of 8 gives 87.5. A goal
        // below one second gives 0 and avoids dividing by zero.
        durationScore = sleepGoal < 1 ? 0.0 : clamp01(double(spanSeconds) / double(sleepGoal)) * 100.0;
        // Scales the continuity index from a range of 0 to 5 up to 0 to 100, so 3.5 becomes 70.
        solidityScore = clamp01(continuity / 5.0) * 100.0;
        const double asleepPhases = double(phases.deep + phases.light + phases.rem);
        // Shares are taken of the time asleep, without the awake phase. With no such time the
        // three scores stay 0 and nothing is divided by zero.
        if (asleepPhases >= 1) {
            const double deepShare = double(phases.deep) / asleepPhases * 100.0;
            const double remShare = double(phases.rem) / asleepPhases * 100.0;
            // With 10 percent deep and 20 percent REM sleep this gives 6 + 8 = 14.
            regenerationScore = 0.6 * deepShare + 0.4 * remShare;
            deepScore = deepShare * 7.0;
            remScore = remShare * 5.0;
        }
        // Plain mean of four parts: 87.5, 70, an efficiency of 90 and 14 give 65.375, stored as 65
        // after the rounding further down.
        sleepScore = (durationScore + solidityScore + efficiency + regenerationScore) / 4.0;
    }

    // Heart rate: every one-minute point that overlaps the sleep.
    qint64 hrAvg = 0, hrMax = 0, hrMin = 0;
    SampleSeries<qint64> hrSamples;
    if (inputs.hrPoints && !inputs.hrPoints->empty()) {
        const PolarHrPoints &points = *inputs.hrPoints;
        // A point covers the minute that begins at its time. Finding the first one later than the
        // start minus 60,000 ms keeps a point 59 s before the sleep and drops one exactly 60 s
        // before it. The binary search needs the points sorted by time.
        auto it =
            std::upper_bound(points.begin(), points.end(), startMs - 60'000,
                             [](qint64 ms, const std::pair<qint64, double> &p) { return ms < p.first; });
        double sum = 0;
        qint64 positives = 0;
        qint64 smallest = 0;
        for (; it != points.end() && it->first < endMs; ++it) {
            // Fractions are cut off, so 61.9 counts as 61 in the samples and in all three
            // statistics.
            const qint64 value = qint64(it->second);
            if (value > 0) {
                sum += double(value);
                ++positives;
            }
            hrMax = std::max(hrMax, value);
            // The minimum ignores values of 300 and above as well as those that are not positive.
            // 0 means none found yet, and it remains the result if none qualifies.
            if (value > 0 && value < 300 && (smallest == 0 || value < smallest))
                smallest = value;
            hrSamples.set(it->first, value);
        }
        hrAvg = positives == 0 ? 0 : roundedInteger(sum / double(positives), "a heart-rate average");
        hrMin = smallest;
    }

    // HRV of the night of the sleep's start.
    qint64 hrvAvg = 0, hrvMax = 0, hrvMin = 0;
    SampleSeries<qint64> hrvSamples;
    if (inputs.recovery &&
        (!inputs.recovery->recoveryDataPoints.empty() || !inputs.recovery->recoverySamples.empty())) {
        // The recovery maps are keyed by local date, and the lookup uses the date on which the
        // sleep began, not the night named in the entry. A sleep that begins at 00:30 therefore
        // looks under the new day.
        const QDate key = startLocal.date();
        if (const auto point = inputs.recovery->recoveryDataPoints.find(key);
            point != inputs.recovery->recoveryDataPoints.end())
            hrvAvg = point->second.meanNightlyRecoveryRmssd.value_or(0);
        if (const auto samples = inputs.recovery->recoverySamples.find(key);
            samples != inputs.recovery->recoverySamples.end()) {
            const PolarNightlyRecoverySampleDataPoint &sample = samples->second;
            // Maximum and minimum come from the whole series of that night, including samples
            // outside the sleep.
            hrvMax = sample.hrvMax();
            hrvMin = sample.hrvMin();
            // The summary's RMSSD is preferred; the mean of the series steps in when it is missing
            // or 0.
            if (hrvAvg == 0)
                hrvAvg = sample.hrvAvg();
            for (const auto &[ms, value] : sample.hrvSamples) {
                if (ms > startMs && ms < endMs)
                    hrvSamples.set(ms, roundedInteger(value, "an HRV sample"));
            }
            // If no sample falls strictly between start and end, those dated the day after the
            // start are used instead, so the night still has a curve to show.
            if (hrvSamples.isEmpty()) {
                const QDate nextDay = key.addDays(1);
                for (const auto &[ms, value] : sample.hrvSamples) {
                    if (times.cache().fields(ms).date() == nextDay)
                        hrvSamples.set(ms, roundedInteger(value, "an HRV sample"));
                }
            }
        }
    }

    // Values without a field of their own in Sleep travel in this map under fixed text keys. The
    // group scores keep their fractions here, while the overall score is rounded to an integer.
    ValueMap extras;
    extras.insert(QStringLiteral("continuity"), continuity);
    extras.insert(QStringLiteral("continuity_class"), continuityClass);
    extras.insert(QStringLiteral("total_interruption_duration"), totalInterruptions);
    extras.insert(QStringLiteral("short_interruption_duration"), shortInterruptions);
    extras.insert(QStringLiteral("long_interruption_duration"), longInterruptions);
    extras.insert(QStringLiteral("sleep_charge"), 0);
    extras.insert(QStringLiteral("sleep_goal"), sleepGoal);
    extras.insert(QStringLiteral("sleep_rating"), rating);
    extras.insert(QStringLiteral("sleep_cycles"), cycles);
    extras.insert(QStringLiteral("group_duration_score"), durationScore);
    extras.insert(QStringLiteral("group_solidity_score"), solidityScore);
    extras.insert(QStringLiteral("group_efficiency_score"), efficiencyScore);
    extras.insert(QStringLiteral("group_regeneration_score"), regenerationScore);
    extras.insert(QStringLiteral("sleep_type"), sleepType);
    extras.insert(QStringLiteral("rem_score"), remScore);
    extras.insert(QStringLiteral("deep_score"), deepScore);
    extras.insert(QStringLiteral("continuity_score"), continuityScore);
    extras.insert(QStringLiteral("long_interruptions_score"), longInterruptionsScore);
    extras.insert(QStringLiteral("has_score_data"), hasScore);
    extras.insert(QStringLiteral("hr_min"), hrMin);
    // No samples is written as null, not as an empty map, so readers must expect both a null and a
    // map under this key.
    if (hrvSamples.isEmpty()) {
        extras.insert(QStringLiteral("hrv_samples"), Value());
    } else {
        ValueMap byTime;
        for (const auto &[ms, value] : hrvSamples)
            byTime.insert(formatIsoDateTime(QDateTime::fromMSecsSinceEpoch(ms)), value);
        extras.insert(QStringLiteral("hrv_samples"), Value(std::move(byTime)));
    }

    Sleep sleep;
    sleep.data = entry;
    sleep.integration = QStringLiteral("polar");
    // The id depends on the night alone, so importing the same night again yields the same id, and
    // two entries for one night share it.
    sleep.id = QStringLiteral("polar_") + night.toString(QStringLiteral("yyyy-MM-dd"));
    sleep.type = sleepType;
    sleep.date = times.midnight(night);
    sleep.startTime = start;
    sleep.endTime = end;
    // Time asleep if the export states it, otherwise the full span, which includes time awake.
    sleep.duration = asleep ? wholeSeconds(*asleep) : spanSeconds;
    sleep.remDuration = phases.rem;
    sleep.deepSleepDuration = phases.deep;
    sleep.lightSleepDuration = phases.light;
    sleep.awakeDuration = phases.awake;
    sleep.hrAvg = hrAvg;
    sleep.hrMax = hrMax;
    sleep.hrMin = hrMin;
    sleep.hrSamples = std::move(hrSamples);
    sleep.hrvAvg = hrvAvg;
    sleep.hrvMax = hrvMax;
    sleep.hrvMin = hrvMin;
    sleep.hrvSamples = std::move(hrvSamples);
    sleep.sleepScore = roundedInteger(sleepScore, "\"sleepScore\"");
    sleep.hypnogram = std::move(hypnogram);
    sleep.breathingAvg.reset(); // the export gives no breathing rate
    sleep.unrecognizedSleepDuration = 0;
    // The weekday follows the local date of the start, while sleep.date follows the night of the
    // entry, so the two can name different days.
    sleep.weekday = englishWeekday(startLocal.date().dayOfWeek());
    sleep.weekdayNumber = startLocal.date().dayOfWeek();
    // Whole minutes, cut off: 84,630 s gives 1410.
    sleep.startTimeFromMidnightMinutes = startFromMidnight / 60;
    sleep.startTimeFromMidnightSeconds = startFromMidnight;
    sleep.endTimeFromMidnightMinutes = endFromMidnight / 60;
    sleep.endTimeFromMidnightSeconds = endFromMidnight;
    sleep.integrationData = std::move(extras);
    return sleep;
}

} // namespace zavoriz
