#include "training/fit/import/fit_parser.h"

#include "training/fit/import/fit_import_support.h"

#include <algorithm>
#include <limits>
#include <map>

// The samples of the laps (each record given to its laps) and the figures the laps and
// sub-sessions take from them.

namespace zavoriz {

using fit_import::averageOf;
using fit_import::largerOf;
using fit_import::maxOf;
using fit_import::minOf;
using fit_import::optionalAverageOf;
using fit_import::optionalMaxOf;
using fit_import::optionalPaceOf;
using fit_import::paceOf;
using fit_import::RecordValues;
using fit_import::valuesOf;
using fit_import::wholeOf;

namespace {

// Finds, for one instant, the laps that take its record: every lap that contains it (both ends
// included), or when none does, every lap nearest to it. Laps are indexed by start once, so a
// lookup costs a binary search plus the laps it returns.
class LapIndex {
public:
    explicit LapIndex(const std::vector<Lap> &laps)
    {
        m_spans.reserve(laps.size());
        m_maxEnd.reserve(laps.size());
        for (size_t i = 0; i < laps.size(); ++i)
            m_spans.push_back({epochMSecs(laps[i].startTime), epochMSecs(laps[i].endTime), i});
        // Laps mostly come in time order: sorted already, they stay as a stable sort leaves them.
        const auto earlier = [](const Span &a, const Span &b) { return a.start < b.start; };
        if (!std::is_sorted(m_spans.begin(), m_spans.end(), earlier))
            std::stable_sort(m_spans.begin(), m_spans.end(), earlier);
        qint64 running = std::numeric_limits<qint64>::min();
        for (const Span &s : m_spans) {
            running = std::max(running, s.end);
            m_maxEnd.push_back(running);
        }
    }

    void lapsFor(qint64 t, std::vector<size_t> &out)
    {
        out.clear();
        if (m_spans.empty())
            return;
        // Records come in time order, mostly many to one lap. The laps of t are those of spans
        // [0, upper(t)) that end at or after t. When the instant before, s <= t, found one span
        // alone and no span starts in (s, t], upper(t) is upper(s) and the laps of t are those of s
        // that still end at or after t: that span, when it does.
        if (m_single != kNone && t >= m_singleFrom &&
            (m_singleUpper == m_spans.size() || t < m_spans[m_singleUpper].start) &&
            t <= m_spans[m_single].end) {
            out.push_back(m_spans[m_single].lap);
            return;
        }
        m_single = kNone;
        // Spans [0, upper) start at or before t.
        const size_t upper = size_t(std::upper_bound(m_spans.begin(), m_spans.end(), t,
                                                     [](qint64 v, const Span &s) { return v < s.start; }) -
                                    m_spans.begin());
        size_t found = kNone;
        for (size_t j = upper; j-- > 0 && m_maxEnd[j] >= t;)
            if (m_spans[j].end >= t) {
                out.push_back(m_spans[j].lap);
                found = j;
            }
        if (!out.empty()) {
            if (out.size() == 1) {
                m_single = found;
                m_singleFrom = t;
                m_singleUpper = upper;
            }
            std::sort(out.begin(), out.end());
            return;
        }
        // Not inside any lap: the nearest ones, before or after.
        const qint64 before = upper > 0 ? t - m_maxEnd[upper - 1] : std::numeric_limits<qint64>::max();
        const qint64 after =
            upper < m_spans.size() ? m_spans[upper].start - t : std::numeric_limits<qint64>::max();
        const qint64 best = std::min(before, after);
        if (before == best)
            for (size_t j = upper; j-- > 0 && m_maxEnd[j] == m_maxEnd[upper - 1];)
                if (m_spans[j].end == m_maxEnd[upper - 1])
                    out.push_back(m_spans[j].lap);
        if (after == best)
            for (size_t j = upper; j < m_spans.size() && m_spans[j].start == m_spans[upper].start; ++j)
                out.push_back(m_spans[j].lap);
        std::sort(out.begin(), out.end());
    }

private:
    struct Span {
        qint64 start;
        qint64 end;
        size_t lap;
    };
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<Span> m_spans;
    std::vector<qint64> m_maxEnd; // largest end among spans [0, i]
    // The span found alone for the instant m_singleFrom, with upper(m_singleFrom); kNone: none.
    size_t m_single = kNone;
    qint64 m_singleFrom = 0;
    size_t m_singleUpper = 0;
};

void addSamples(Lap &lap, const RecordValues &r)
{
    if (r.hr)
        lap.hrSamples.set(r.ms, *r.hr);
    if (r.power)
        lap.powerSamples.set(r.ms, *r.power);
    if (r.altitude)
        lap.altitudeSamples.set(r.ms, *r.altitude);
    if (r.position)
        lap.positionSamples.set(r.ms, *r.position);
    if (r.distance)
        lap.distanceSamples.set(r.ms, *r.distance);
    if (r.speed)
        lap.speedSamples.set(r.ms, *r.speed);
    if (r.cadence)
        lap.cadenceSamples.set(r.ms, *r.cadence);
}

void fillLapFigures(Lap &lap)
{
    lap.paceSamples.reserve(lap.paceSamples.size() + lap.speedSamples.size());
    for (size_t i = 0; i < lap.speedSamples.size(); ++i) {
        const auto &[time, speed] = lap.speedSamples.entries()[i];
        lap.paceSamples.set(time, speed == 0 ? std::numeric_limits<double>::infinity() : 60.0 / speed);
    }
    if (lap.altitudeAverage == 0 && !lap.altitudeSamples.isEmpty()) {
        const auto altitudes = valuesOf(lap.altitudeSamples);
        lap.altitudeAverage = averageOf(altitudes);
        lap.altitudeMax = maxOf(altitudes);
        lap.altitudeMin = minOf(altitudes);
    } else {
        lap.altitudeAverage = lap.altitudeMax = lap.altitudeMin = 0;
    }
    const auto paces = valuesOf(lap.paceSamples);
    lap.paceAverage = averageOf(paces);
    lap.paceMax = maxOf(paces);
    lap.paceMin = minOf(paces);
}

// A lap whose message gives no heart rate takes it from its samples (other figures keep what the
// lap message says), and its pace is its time over its distance.
void fillLapFromSamples(Lap &lap)
{
    if (lap.hrAverage == 0 && !lap.hrSamples.isEmpty())
        lap.hrAverage = qint64(averageOf(valuesOf(lap.hrSamples)));
    if (lap.hrMax == 0 && !lap.hrSamples.isEmpty())
        lap.hrMax = qint64(maxOf(valuesOf(lap.hrSamples)));
    if (const double pace = paceOf(lap.duration, lap.totalDistance); pace > 0)
        lap.paceAverage = pace;
}

// Hands `use` the samples of a sub-session's laps as a range of numbers, each instant once (a
// record on a lap boundary lies in both). In time order; of an instant in several laps, the value
// of the last. A plain sorted list, not a tree: a sub-session of millions of samples costs two
// numbers for each; and a sub-session of one lap in time order (most) is read in place.
template <typename T, typename Use>
void withSamplesOf(const TrainingSubSession &sub, SampleSeries<T> Lap::*series, Use &&use)
{
    const auto earlier = [](const auto &a, const auto &b) { return a.first < b.first; };
    // A series holds each instant once: in time order, it is the list itself.
    if (sub.laps.size() == 1) {
        const SampleSeries<T> &only = sub.laps.front().*series;
        if (std::is_sorted(only.begin(), only.end(), earlier)) {
            use(valuesOf(only));
            return;
        }
    }
    std::vector<std::pair<qint64, double>> byTime;
    size_t count = 0;
    for (const Lap &lap : sub.laps)
        count += (lap.*series).size();
    byTime.reserve(count);
    for (const Lap &lap : sub.laps)
        for (const auto &[time, value] : lap.*series)
            byTime.emplace_back(time, double(value));
    // Laps that follow each other give their samples in time order already: sorted, the list is
    // as a stable sort leaves it.
    if (!std::is_sorted(byTime.begin(), byTime.end(), earlier))
        std::stable_sort(byTime.begin(), byTime.end(), earlier);
    // The last of each instant, moved down in place.
    size_t kept = 0;
    for (size_t i = 0; i < byTime.size(); ++i)
        if (i + 1 == byTime.size() || byTime[i + 1].first != byTime[i].first)
            byTime[kept++] = byTime[i];
    byTime.resize(kept);
    use(fit_import::ValuesOf<double>(byTime));
}

} // namespace

void fit_import::fillLapsFromRecords(std::vector<Lap> &laps, const RecordSource &records)
{
    // What placing a record needs, behind one pointer: the callback then fits in the function
    // object's own space.
    struct Placing {
        LapIndex index;
        std::vector<Lap> &laps;
        std::vector<size_t> targets;
    } placing{LapIndex(laps), laps, {}};
    records([p = &placing](const RecordValues &r) {
        // A record without a time has no place on the time line: its values would be dated
        // 1970 in the first lap and counted in its figures.
        if (r.ms == 0)
            return;
        p->index.lapsFor(r.ms, p->targets);
        for (size_t lapIndex : p->targets)
            addSamples(p->laps[lapIndex], r);
    });
    for (Lap &lap : laps) {
        fillLapFigures(lap);
        fillLapFromSamples(lap);
    }
}

void fit_import::countBothFeet(TrainingSubSession &sub)
{
    auto twice = [](std::optional<double> &v) {
        if (v)
            *v *= 2;
    };
    twice(sub.cadenceAverage);
    twice(sub.cadenceMax);
    for (Lap &lap : sub.laps) {
        lap.cadenceAverage *= 2;
        lap.cadenceMax *= 2;
        lap.cadenceSamples.transformValues([](double perFoot) { return perFoot * 2; });
    }
}

void fit_import::fillSubSessionFromSamples(TrainingSubSession &sub)
{
    if (!sub.hrAverage || !sub.hrMax)
        withSamplesOf(sub, &Lap::hrSamples, [&sub](const auto &hr) {
            if (!sub.hrAverage)
                sub.hrAverage = wholeOf(optionalAverageOf(hr));
            if (!sub.hrMax)
                sub.hrMax = wholeOf(optionalMaxOf(hr));
        });
    if (!sub.cadenceAverage)
        withSamplesOf(sub, &Lap::cadenceSamples, [&sub](const auto &cadence) {
            sub.cadenceAverage = optionalAverageOf(cadence);
            sub.cadenceMax = largerOf(sub.cadenceMax, optionalMaxOf(cadence));
        });
    if (!sub.powerAverage)
        withSamplesOf(sub, &Lap::powerSamples, [&sub](const auto &power) {
            sub.powerAverage = optionalAverageOf(power);
            sub.powerMax = largerOf(sub.powerMax, optionalMaxOf(power));
        });
    if (!sub.speedMax)
        withSamplesOf(sub, &Lap::speedSamples,
                      [&sub](const auto &speed) { sub.speedMax = optionalMaxOf(speed); });
    // Speed and pace over the sub-session's duration, its elapsed time: the message's own average
    // speed is over the moving or timer time.
    if (const std::optional<double> speed = optionalSpeedOf(sub.duration, sub.totalDistance.value_or(0)))
        sub.speedAvg = speed;
    sub.paceAverage = optionalPaceOf(sub.duration, sub.totalDistance.value_or(0));
}

} // namespace zavoriz
