/*
 * Turns the bytes of a sleep file into one ParsedSleep. The sleep level messages are read first,
 * because the earliest and the latest of them set the window by which the heart rate, HRV, SpO2
 * and stress extractions then filter their timed samples. Each extraction fills a Stats of its
 * own, whose sample map is moved into the result at the end. Times are in milliseconds, phase
 * totals in whole seconds. An error inside one extraction costs just the rest of that extraction,
 * while a standard exception elsewhere means no night.
 */
#include "fit_codec/parsers/sleep_parser.h"

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/profile/profile_overrides.h"
#include "fit_codec/utils/local_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fit_codec {
namespace {

// The two halves are filled separately: extractions write `samples` directly, while add() feeds
// the count, sum, minimum and maximum. An extraction that skips add() therefore has no average. A
// second value of one time replaces the first in the map, yet both count in the figures if both
// were added.
struct Stats {
    std::map<int64_t, int64_t> samples;
    int64_t count = 0;
    int64_t sum = 0;
    std::optional<int64_t> min;
    std::optional<int64_t> max;

    void add(int64_t v)
    {
        ++count;
        sum += v;
        min = min ? std::min(*min, v) : v;
        max = max ? std::max(*max, v) : v;
    }
    std::optional<int64_t> average() const
    {
        // Integer division drops the fraction: 41 and 42 give 83 / 2 = 41. The test of the count
        // keeps an empty Stats from dividing by zero.
        return count ? std::optional<int64_t>(sum / count) : std::nullopt;
    }
};

// Both ends belong to the window, so samples taken exactly at the first or the last sleep level
// count.
struct Window {
    int64_t start = 0;
    int64_t end = 0;
    bool contains(int64_t t) const { return t >= start && t <= end; }
};

// Every value of a field that parsers read as a list, in its place; a value the table marks is
// none there when it is the invalid raw value, so the values after it keep their places (the
// time of a series' reading is its place).
std::vector<std::optional<Value>> listOf(const DataMessage &message, uint8_t number)
{
    const Field *field = message.getField(number);
    if (field == nullptr || field->size() == 0)
        return {};
    // Without the override the field's own decoding decides what each value becomes; just the
    // marked fields need the raw check below.
    if (!hasOverride(message.globalId(), number, OverrideKind::InvalidValuesDropped))
        return field->getValues();
    std::vector<std::optional<Value>> out;
    // Raw values 95, invalid, 96 come out as 95, none, 96: the third keeps index 2, from which the
    // SpO2 extraction works out its time.
    for (const RawValue &raw : field->values())
        out.push_back(field->isInvalidRaw(raw) ? std::nullopt : field->decodeValue(raw));
    return out;
}

// Each extraction gives what it gathered up to an error inside it.
template <typename Fn> void guarded(Fn &&fn)
{
    // What the callable wrote through its captures before throwing stays, and the caller returns
    // it. The rest of the callable is skipped, a fallback source included.
    try {
        fn();
    } catch (const std::exception &) {
    }
}

// Takes heart rate from the monitoring messages and turns to the record messages when none of
// those gave a sample inside the window, so the two sources are not mixed. Fills the samples
// alone.
Stats extractHrData(const FitFile &file, Window w)
{
    Stats s;
    guarded([&] {
        for (const MonitoringMessage *m : file.messagesOf<MonitoringMessage>()) {
            const auto t = m->timestamp();
            const auto hr = m->heartRate();
            if (t && hr && w.contains(*t))
                s.samples[*t] = *hr;
        }
        // Leaves the lambda, not the function: the samples found so far are still returned below.
        if (!s.samples.empty())
            return;
        for (const RecordMessage *m : file.messagesOf<RecordMessage>()) {
            const auto t = m->timestamp();
            const auto hr = m->heartRate();
            if (t && hr && w.contains(*t))
                s.samples[*t] = *hr;
        }
    });
    return s;
}

// A beat interval decoded as thousandths of a second, back in whole milliseconds. The decoded
// seconds are not exact in binary (1001 / 1000 * 1000 is 1000.9999999999999), so the fraction
// is dropped only after that error is taken out.
int64_t wholeMilliseconds(double seconds)
{
    // For 1001 ms the product 1000.9999999999999 plus 1e-6 passes 1001 and floors to 1001, while a
    // real fraction still goes: 0.8125 s is 812.5 and gives 812.
    return int64_t(std::floor(seconds * 1000 + 1e-6));
}

// Prefers the timed HRV values, which give both samples and figures. The fallback reads beat
// intervals, which are taken here without a time: they cannot be held against the window or stored
// as samples, so all of them go into the average, minimum and maximum and the sample map stays
// empty.
Stats extractHrvData(const FitFile &file, Window w)
{
    Stats s;
    guarded([&] {
        for (const HrvValueMessage *m : file.messagesOf<HrvValueMessage>()) {
            const auto t = m->timestamp();
            const auto v = m->value();
            if (t && v && w.contains(*t)) {
                const int64_t ms = int64_t(*v);
                s.samples[*t] = ms;
                s.add(ms);
            }
        }
        // Tests the count, which add() raised once for each value accepted above; mixing beat
        // intervals into those figures would blend two different measures.
        if (s.count > 0)
            return;
        for (const HrvMessage *m : file.messagesOf<HrvMessage>())
            for (const std::optional<Value> &v : listOf(*m, 0))
                if (const auto seconds = valueAsReal(v))
                    s.add(wholeMilliseconds(*seconds));
    });
    return s;
}

// Reads both sources, with no fallback between them. The series are written after the single
// readings, so where both have a value for one time the series' value stays.
Stats extractSpo2Data(const FitFile &file, Window w)
{
    Stats s;
    guarded([&] {
        for (const Spo2DataMessage *m : file.messagesOf<Spo2DataMessage>()) {
            const auto t = m->timestamp();
            const auto v = m->readingSpo2();
            if (t && v && w.contains(*t))
                s.samples[*t] = *v;
        }
        for (const HsaSpo2DataMessage *m : file.messagesOf<HsaSpo2DataMessage>()) {
            const auto t = m->timestamp();
            const std::vector<std::optional<Value>> readings = listOf(*m, 1);
            if (!t || readings.empty())
                continue;
            // A missing interval, or one below 1, counts as one second; a step of 0 would put the
            // whole series on one time, where each reading replaces the one before.
            const auto interval = m->processingInterval();
            const int64_t step = interval && *interval >= 1 ? *interval : 1;
            for (size_t j = 0; j < readings.size(); ++j) {
                // The interval is in seconds and the times in milliseconds: with an interval of 60
                // the reading at index 2 lies 2 * 60 * 1000 = 120000 ms after the message's time.
                // A reading without a value still uses up its place.
                const int64_t at = *t + int64_t(j) * step * 1000;
                const auto v = valueAsInteger(readings[j]);
                if (v && w.contains(at))
                    s.samples[at] = *v;
            }
        }
    });
    return s;
}

// Gives samples and figures from the same accepted values. The time is the message's own stress
// time field, not the common timestamp.
Stats extractStressData(const FitFile &file, Window w)
{
    Stats s;
    guarded([&] {
        for (const StressLevelMessage *m : file.messagesOf<StressLevelMessage>()) {
            const auto t = m->stressLevelTime();
            const auto v = m->stressLevelValue();
            if (t && v && w.contains(*t)) {
                s.samples[*t] = *v;
                s.add(*v);
            }
        }
    });
    return s;
}

// A level other than 1, 2 or 3 counts as awake, unknown numbers included. The result serves both
// as the phase stored for a time and as the index of its total.
ParsedSleepPhase phaseOf(int64_t level)
{
    switch (level) {
    case 1:
        return ParsedSleepPhase::light;
    case 2:
        return ParsedSleepPhase::deep;
    case 3:
        return ParsedSleepPhase::rem;
    default:
        return ParsedSleepPhase::awake;
    }
}

// Makes a total of zero seconds none, so a phase that did not occur is absent from the result and
// not a 0.
std::optional<int64_t> positive(int64_t seconds)
{
    return seconds >= 1 ? std::optional<int64_t>(seconds) : std::nullopt;
}

// A file that cannot be read, or has no FileIdMessage, has no night: `found` stays false.
ParsedSleep parse(std::span<const uint8_t> bytes, bool &found)
{
    std::optional<FitError> failure;
    const FitFile file = FitFile::fromBytes(bytes, failure);
    if (failure || file.messagesOf<FileIdMessage>().empty())
        return {};

    // The level may be missing while the time is known. Such an entry gets no phase, but it still
    // counts for the window's ends and closes the stretch of the entry before it.
    struct Level {
        int64_t time;
        std::optional<int64_t> level;
    };
    std::vector<Level> levels;
    for (const SleepLevelMessage *m : file.messagesOf<SleepLevelMessage>())
        if (const auto t = m->timestamp())
            levels.push_back({*t, m->sleepLevel()});
    ParsedSleep sleep;
    if (levels.empty())
        return sleep;
    // From here on the file has a night, even if none of its timed messages carries a level.
    found = true;
    // Entries of one time keep their file order, so the last one read sets the phase in the map
    // and takes the stretch that follows; those before it last 0 ms.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Level &a, const Level &b) { return a.time < b.time; });

    sleep.startTime = levels.front().time;
    sleep.endTime = levels.back().time;
    // The date comes from the start, so a night begun at 23:00 belongs to the day on which it
    // began.
    sleep.date = local_time::midnightOf(sleep.startTime);
    sleep.duration = sleep.endTime - sleep.startTime;
    for (const Level &l : levels)
        if (l.level)
            sleep.phases[l.time] = phaseOf(*l.level);

    // Indexed by the phase's numeric value, so the enumerators have to stay within 0 to 3.
    int64_t totals[4] = {0, 0, 0, 0};
    // A level lasts until the next entry, and the last entry has no length. Light at 0, deep at
    // 600000 and a final entry at 900000 give 600 s of light and 300 s of deep. Each stretch is
    // cut to whole seconds before it is added.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        if (levels[i].level)
            totals[int(phaseOf(*levels[i].level))] += (levels[i + 1].time - levels[i].time) / 1000;
    sleep.remSeconds = positive(totals[int(ParsedSleepPhase::rem)]);
    sleep.deepSeconds = positive(totals[int(ParsedSleepPhase::deep)]);
    sleep.lightSeconds = positive(totals[int(ParsedSleepPhase::light)]);
    sleep.awakeSeconds = positive(totals[int(ParsedSleepPhase::awake)]);

    const Window window{sleep.startTime, sleep.endTime};
    Stats hr = extractHrData(file, window);
    Stats hrv = extractHrvData(file, window);
    Stats spo2 = extractSpo2Data(file, window);
    Stats stress = extractStressData(file, window);

    // Hour and minute are padded to two digits, so 01:15 and 11:05 never share an id.
    const local_time::Parts start = local_time::partsOf(sleep.startTime);
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", start.hour, start.minute);
    sleep.id = "garmin_sleep_" + local_time::dateText(sleep.startTime) + "_" + hhmm;

    // With no HRV value the average and the maximum become 0, while the minimum stays none; the
    // stress figures below all stay none.
    sleep.hrvAverage = hrv.average().value_or(0);
    sleep.hrvMax = hrv.max.value_or(0);
    sleep.hrvMin = hrv.min;
    sleep.stressMax = stress.max;
    sleep.stressMin = stress.min;
    sleep.stressAverage = stress.average();
    sleep.heartRateSamples = std::move(hr.samples);
    sleep.hrvSamples = std::move(hrv.samples);
    sleep.spo2Samples = std::move(spo2.samples);
    sleep.stressSamples = std::move(stress.samples);

    // When there are several assessments, the last in the list gives all the scores; with none,
    // the score fields keep their defaults.
    const std::vector<const SleepAssessmentMessage *> assessments = file.messagesOf<SleepAssessmentMessage>();
    if (!assessments.empty()) {
        const SleepAssessmentMessage &a = *assessments.back();
        sleep.overallSleepScore = a.overallSleepScore();
        sleep.sleepRecoveryScore = a.sleepRecoveryScore();
        sleep.sleepDurationScore = a.sleepDurationScore();
        sleep.deepSleepScore = a.deepSleepScore();
        sleep.lightSleepScore = a.lightSleepScore();
        sleep.remSleepScore = a.remSleepScore();
        sleep.awakeningsCountScore = a.awakeningsCountScore();
        sleep.sleepRestlessnessScore = a.sleepRestlessnessScore();
        sleep.averageStressDuringSleep = a.averageStressDuringSleep();
    }
    return sleep;
}

} // namespace

std::string_view parsedSleepPhaseText(ParsedSleepPhase phase)
{
    switch (phase) {
    case ParsedSleepPhase::rem:
        return "ParsedSleepPhase.rem";
    case ParsedSleepPhase::deep:
        return "ParsedSleepPhase.deep";
    case ParsedSleepPhase::light:
        return "ParsedSleepPhase.light";
    case ParsedSleepPhase::awake:
        return "ParsedSleepPhase.awake";
    }
    // Reached just by a value outside the four enumerators.
    return "";
}

std::string ParsedSleep::toString() const
{
    return "ParsedSleep(" + id + ", " + local_time::dateTimeText(startTime) + " - " +
           local_time::dateTimeText(endTime) + ")";
}

std::optional<ParsedSleep> parseSleep(std::span<const uint8_t> bytes)
{
    try {
        // parse() returns a default ParsedSleep when there is no night, so this flag is what tells
        // that from a real one.
        bool found = false;
        ParsedSleep sleep = parse(bytes, found);
        if (!found)
            return std::nullopt;
        return sleep;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace fit_codec
