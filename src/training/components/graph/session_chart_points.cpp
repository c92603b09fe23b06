/*
 * Flattens the sample maps of a session's laps into one time-ordered list of points and derives
 * the texts, layout numbers and range statistics of the charts from it. prepareSessionChartData
 * lets appendLapPoints merge each lap's seven maps, then restores the order across laps if needed.
 * That order is what pointAt and pointsBetween rely on for their binary searches, and what makes
 * firstMs and lastMs the true bounds. Missing values travel as NaN, which the statistics skip. The
 * formatting helpers are independent of each other and keep no state.
 */
#include "training/components/graph/session_chart_points.h"

#include "training/details_view/training_session_details_controller.h"
#include "utils/util.h"

#include <algorithm>
#include <chrono>

namespace zavoriz {

int sessionVariableIndex(const QString &key) { return int(sessionSampleVariables().indexOf(key)); }

const QString &sessionVariableKey(int index) { return sessionSampleVariables().at(index); }

namespace {

// NaN marks a gap because 0 can be a real reading; SessionChartPoint::hasValue tests for finite
// values and so rejects it.
constexpr double kNoSample = std::numeric_limits<double>::quiet_NaN();

// Adds the instants of one sample map to `times`. Maps that hold exactly the instants already
// collected (the usual case: one record per second feeds every map) add nothing; any other map
// appends its instants and asks for a sort.
template <typename T> void collectSampleTimes(const SampleSeries<T> &series, std::vector<qint64> &times, bool &needsSort)
{
    if (series.isEmpty())
        return;
    const auto &entries = series.entries();
    // The first map that is not empty seeds the list, and later maps are compared with it.
    if (times.empty()) {
        for (const auto &entry : entries)
            times.push_back(entry.first);
        needsSort = !std::is_sorted(times.begin(), times.end());
        return;
    }
    // The comparison only makes sense while the list is still in order. With 0, 1000, 2000
    // collected, a map holding the same three adds nothing; one holding 0 and 2000 is appended
    // whole, and the caller's sort and unique bring the list back to 0, 1000, 2000.
    if (!needsSort && entries.size() == times.size() &&
        std::equal(entries.begin(), entries.end(), times.begin(),
                   [](const auto &entry, qint64 ms) { return entry.first == ms; }))
        return;
    for (const auto &entry : entries)
        times.push_back(entry.first);
    needsSort = true;
}

template <typename T> double chartSampleAt(const SampleSeries<T> &series, qint64 ms)
{
    const T *value = series.find(ms);
    return value ? double(*value) : kNoSample;
}

// Walks an ascending series alongside ascending instants (no lookups); a series out of order
// is looked up instead.
template <typename T> class ChartSampleCursor {
public:
    explicit ChartSampleCursor(const SampleSeries<T> &series) : m_series(series)
    {
        const auto &entries = series.entries();
        m_sorted = std::is_sorted(entries.begin(), entries.end(),
                                  [](const auto &a, const auto &b) { return a.first < b.first; });
    }
    double at(qint64 ms)
    {
        if (!m_sorted)
            return chartSampleAt(m_series, ms);
        const auto &entries = m_series.entries();
        // m_next only moves forward, so calls must come with ascending times. For entries at 1000
        // and 3000, asking for 2000 stops at 3000 and gives NaN, and asking for 3000 next finds
        // its value without stepping back. A whole lap thus costs one pass per series.
        while (m_next < entries.size() && entries[m_next].first < ms)
            ++m_next;
        if (m_next < entries.size() && entries[m_next].first == ms)
            return double(entries[m_next].second);
        return kNoSample;
    }

private:
    // Held by reference, so the lap must outlive the cursor.
    const SampleSeries<T> &m_series;
    size_t m_next = 0;
    bool m_sorted = true;
};

// Appends one point per distinct instant of the lap, in time order, behind the points already in
// the list. The instants are complete and sorted before the cursors start, since those cannot go
// back.
void appendLapPoints(const Lap &lap, int lapIndex, std::vector<SessionChartPoint> &points)
{
    std::vector<qint64> times;
    bool needsSort = false;
    collectSampleTimes(lap.hrSamples, times, needsSort);
    collectSampleTimes(lap.speedSamples, times, needsSort);
    collectSampleTimes(lap.paceSamples, times, needsSort);
    collectSampleTimes(lap.powerSamples, times, needsSort);
    collectSampleTimes(lap.cadenceSamples, times, needsSort);
    collectSampleTimes(lap.distanceSamples, times, needsSort);
    collectSampleTimes(lap.altitudeSamples, times, needsSort);
    if (times.empty())
        return;
    // The points of a lap end up in time order anyway: its distinct instants, sorted.
    if (needsSort) {
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }

    ChartSampleCursor hr(lap.hrSamples);
    ChartSampleCursor speed(lap.speedSamples);
    ChartSampleCursor pace(lap.paceSamples);
    ChartSampleCursor power(lap.powerSamples);
    ChartSampleCursor cadence(lap.cadenceSamples);
    ChartSampleCursor distance(lap.distanceSamples);
    ChartSampleCursor altitude(lap.altitudeSamples);
    for (const qint64 ms : times) {
        SessionChartPoint point;
        point.timestamp = ms;
        point.lapIndex = lapIndex;
        // The order must match the SessionVariable enum, whose values index this array.
        point.values = {hr.at(ms),          speed.at(ms),    pace.at(ms),    power.at(ms),
                        cadence.at(ms),     distance.at(ms), altitude.at(ms)};
        points.push_back(point);
    }
}

bool pointBefore(const SessionChartPoint &a, const SessionChartPoint &b) { return a.timestamp < b.timestamp; }

} // namespace

SessionChartData prepareSessionChartData(const TrainingSession &session)
{
    SessionChartData data;
    const std::vector<const Lap *> laps = sessionLaps(session);
    // The largest map of a lap is the least number of points it can yield. This is only a
    // reservation: laps whose maps differ in their times yield more, and the vector then grows.
    size_t expected = 0;
    for (const Lap *lap : laps)
        expected += std::max({lap->hrSamples.size(), lap->speedSamples.size(), lap->paceSamples.size(),
                              lap->powerSamples.size(), lap->cadenceSamples.size(), lap->distanceSamples.size(),
                              lap->altitudeSamples.size()});
    data.points.reserve(expected);
    int lapIndex = 0;
    // The index counts up for laps without samples too, so lapIndex stays the position in
    // sessionLaps.
    for (const Lap *lap : laps)
        appendLapPoints(*lap, lapIndex++, data.points);
    // Laps usually follow each other; sort only when they overlap or come out of order. The
    // stable sort keeps the earlier lap first for an instant two laps hold.
    if (!std::is_sorted(data.points.begin(), data.points.end(), pointBefore))
        std::stable_sort(data.points.begin(), data.points.end(), pointBefore);
    data.availableVariables = availableSessionVariables(session);
    return data;
}

std::shared_ptr<const SessionChartData> makeSessionChartData(const TrainingSession &session)
{
    return std::make_shared<const SessionChartData>(prepareSessionChartData(session));
}

QStringList availableSessionVariables(const TrainingSession &session)
{
    const std::vector<const Lap *> laps = sessionLaps(session);
    QStringList available;
    // Looping over the keys outside and the laps inside gives the fixed order, whichever lap holds
    // a variable.
    for (const QString &key : sessionSampleVariables())
        if (std::any_of(laps.begin(), laps.end(), [&](const Lap *lap) { return lapHasSamplesOf(*lap, key); }))
            available << key;
    return available;
}

std::span<const SessionChartPoint> SessionChartData::pointsBetween(qint64 fromMs, qint64 toMs) const
{
    if (toMs <= fromMs)
        return {};
    // upper_bound skips points equal to the lower bound, and lower_bound stops before those equal
    // to the upper one. With points at 1000, 2000 and 3000, the range 1000 to 3000 holds just
    // 2000. The span points into `points` and is valid only while that vector lives unchanged.
    const auto first = std::upper_bound(points.begin(), points.end(), fromMs,
                                        [](qint64 ms, const SessionChartPoint &p) { return ms < p.timestamp; });
    const auto last = std::lower_bound(first, points.end(), toMs,
                                       [](const SessionChartPoint &p, qint64 ms) { return p.timestamp < ms; });
    return {points.data() + (first - points.begin()), size_t(last - first)};
}

const SessionChartPoint *SessionChartData::pointAt(qint64 ms) const
{
    // lower_bound lands on the first of several equal times, which is the earlier lap's point. A
    // time between two points finds the later one and fails the equality test.
    const auto it = std::lower_bound(points.begin(), points.end(), ms,
                                     [](const SessionChartPoint &p, qint64 v) { return p.timestamp < v; });
    return it != points.end() && it->timestamp == ms ? &*it : nullptr;
}

QString formatSessionPace(double pace)
{
    if (!std::isfinite(pace))
        return QStringLiteral("-");
    const qint64 totalSeconds = std::llround(pace * 60.0);
    // The sign is split off because the minutes alone can lose it: -0.5 gives -30 seconds, and 30
    // / 60 is 0, so the text "-0:30" needs its own minus.
    const qint64 magnitude = std::llabs(totalSeconds);
    return QStringLiteral("%1%2:%3")
        .arg(totalSeconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

double sessionChartXAxisInterval(qint64 spanMs)
{
    if (spanMs < 0)
        return 1;
    // Whole minutes, cut off: a span of 30 min 59 s counts as 30 and still gets a step of 1.
    const qint64 minutes = spanMs / 60000;
    if (minutes <= 30)
        return 1;
    if (minutes <= 120)
        return 5;
    if (minutes <= 240)
        return 10;
    return 15;
}

double sessionChartXAxisInterval(const SessionChartData &data)
{
    return data.isEmpty() ? 1 : sessionChartXAxisInterval(data.lastMs() - data.firstMs());
}

QString sessionElapsedAxisLabel(qint64 ms, qint64 sessionStartMs)
{
    // Division cuts towards zero, so a time less than a second before the start shows 0:00 without
    // a minus.
    const qint64 elapsedSeconds = (ms - sessionStartMs) / 1000;
    const qint64 magnitude = std::llabs(elapsedSeconds);
    return QStringLiteral("%1%2:%3 (%4)")
        .arg(elapsedSeconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
        .arg(QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss")));
}

QString formatElapsedHms(qint64 elapsedMs)
{
    // The seconds are taken from the magnitude, which keeps the remainders below positive;
    // 3,725,000 ms gives 3725 seconds and "01:02:05".
    const qint64 seconds = std::llabs(elapsedMs) / 1000;
    return QStringLiteral("%1%2:%3:%4")
        .arg(elapsedMs < 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int sessionChartAreaHeight(bool multipleCharts, int visibleVariables)
{
    if (!multipleCharts)
        return 400;
    // No visible variable still gets 200; five would need 1000 and are held at 800.
    return std::clamp(200 * visibleVariables, 200, 800);
}

std::optional<qint64> sessionTimeAtPosition(const SessionChartData &data, double x, double width)
{
    if (data.isEmpty())
        return std::nullopt;
    // The two insets together. At width 450 the plot is 400 wide, so x = 210 gives (210 - 10) /
    // 400 = 0.5, the middle of the session. A chart no wider than the insets gives the start time,
    // which also avoids a division by zero and a clamp with crossed limits.
    const double w = width - 50;
    const double ratio = w <= 0 ? 0.0 : std::clamp(x - 10, 0.0, w) / w;
    return data.firstMs() + std::llround(ratio * double(data.lastMs() - data.firstMs()));
}

QString sessionVariableUnit(const QString &key)
{
    switch (sessionVariableIndex(key)) {
    case int(SessionVariable::Hr): return QStringLiteral("bpm");
    case int(SessionVariable::Speed): return QStringLiteral("km/h");
    case int(SessionVariable::Pace): return QStringLiteral("min/km");
    case int(SessionVariable::Power): return QStringLiteral("W");
    case int(SessionVariable::Cadence): return QStringLiteral("rpm");
    // Both are stored in metres; the range table converts distance to kilometres itself.
    case int(SessionVariable::Distance):
    case int(SessionVariable::Altitude): return QStringLiteral("m");
    default: return {};
    }
}

namespace {

// The summary of one variable over a range of points.
struct RangeSummary {
    int count = 0;
    double sum = 0;
    // Starting from the opposite infinities lets the first value replace both limits without a
    // special case.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double first = kNoSample;
    double last = kNoSample;

    void add(double v)
    {
        if (count == 0)
            first = v;
        last = v;
        ++count;
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    // Needs at least one value; the table builder skips summaries with a count of 0 before asking.
    double mean() const { return sum / count; }
};

QString wholeText(double v) { return QString::number(std::round(v) + 0.0, 'f', 0); }
QString decimalsText(double v, int decimals) { return QString::number(v, 'f', decimals); }

} // namespace

SessionStatisticTable sessionRangeStatistics(std::span<const SessionChartPoint> points,
                                             const QStringList &visibleVariables, qint64 durationMs)
{
    SessionStatisticTable table;
    if (points.empty())
        return table;
    // Flags instead of the given list: a key passed twice counts once, unknown keys drop out, and
    // the table keeps the fixed order.
    std::array<bool, kSessionVariableCount> visible{};
    for (const QString &key : visibleVariables)
        if (const int i = sessionVariableIndex(key); i >= 0)
            visible[size_t(i)] = true;

    std::array<RangeSummary, kSessionVariableCount> summaries;
    for (const SessionChartPoint &point : points)
        for (int i = 0; i < kSessionVariableCount; ++i) {
            const double v = point.values[size_t(i)];
            if (!visible[size_t(i)] || !std::isfinite(v))
                continue;
            // A pace of 0 would win as the minimum and show up as the best pace, besides pulling
            // the average down.
            if (i == int(SessionVariable::Pace) && v <= 0)
                continue;
            summaries[size_t(i)].add(v);
        }

    const auto add = [&table](const char *label, QString value, const char *unit) {
        table.push_back({QString::fromLatin1(label), std::move(value), QString::fromLatin1(unit)});
    };
    for (int i = 0; i < kSessionVariableCount; ++i) {
        const RangeSummary &s = summaries[size_t(i)];
        if (s.count == 0)
            continue;
        switch (SessionVariable(i)) {
        case SessionVariable::Hr:
            add("Avg HR", wholeText(s.mean()), "bpm");
            add("Max HR", wholeText(s.max), "bpm");
            add("Min HR", wholeText(s.min), "bpm");
            break;
        case SessionVariable::Speed:
            add("Avg Speed", decimalsText(s.mean(), 1), "km/h");
            add("Max Speed", decimalsText(s.max, 1), "km/h");
            break;
        case SessionVariable::Pace:
            add("Avg Pace", formatSessionPace(s.mean()), "min/km");
            // Less time per kilometre is faster, so the best pace is the minimum.
            add("Best Pace", formatSessionPace(s.min), "min/km");
            break;
        case SessionVariable::Power:
            add("Avg Power", wholeText(s.mean()), "W");
            add("Max Power", wholeText(s.max), "W");
            break;
        case SessionVariable::Cadence:
            add("Avg Cadence", wholeText(s.mean()), "rpm");
            add("Max Cadence", wholeText(s.max), "rpm");
            break;
        case SessionVariable::Distance:
            // The difference between the last and first reading, not a sum: from 1200 to 3700
            // metres reads "2.50". This takes the points in time order, and a single reading gives
            // "0.00".
            add("Distance", decimalsText((s.last - s.first) / 1000.0, 2), "km");
            break;
        case SessionVariable::Altitude:
            add("Avg Altitude", wholeText(s.mean()), "m");
            add("Max Altitude", wholeText(s.max), "m");
            add("Min Altitude", wholeText(s.min), "m");
            break;
        }
    }
    // Comes from the caller's duration, not from the points, and is added even if no visible
    // variable has a value.
    add("Duration", prettyFormat(std::chrono::milliseconds(durationMs)), "");
    return table;
}

SessionStatisticTable sessionRangeStatistics(const SessionChartData &data, const QStringList &visibleVariables,
                                             const QDateTime &from, const QDateTime &to)
{
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    // The duration is the full distance between the bounds, even where the points cover less of
    // it. Bounds that are equal or reversed select no points and so give an empty table.
    return sessionRangeStatistics(data.pointsBetween(fromMs, toMs), visibleVariables, toMs - fromMs);
}

} // namespace zavoriz
