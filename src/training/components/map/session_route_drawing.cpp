/*
 * Turns a session's laps into what the map draws: coloured route lines, lap-end markers, tooltips
 * and bounds, and finds the time of the sample nearest a point. The functions keep no state of
 * their own and read the session passed in, sorting only copies of its series. For a coloured
 * route, buildRoutePolylines takes the source's range over the whole session, looks up each
 * position's value in its lap's sorted samples, scales it to 0 to 1 and picks a gradient colour.
 * The selected stretch is added after the route's own lines.
 */
#include "training/components/map/session_route_drawing.h"

#include "training/details_view/training_session_details_controller.h"
#include "training/routes/geo_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

namespace {

using PositionEntry = SampleSeries<GeoPosition>::Entry;

LatLng latLngOf(const GeoPosition &p) { return {p.lat, p.lng}; }

// A lap's positions in time order (the series keeps them in arrival order).
std::vector<PositionEntry> positionsByTime(const Lap &lap)
{
    // Works on a copy, so the lap keeps its arrival order.
    std::vector<PositionEntry> entries = lap.positionSamples.entries();
    // The check spares the sort for a series already in order. The stable sort keeps positions
    // with equal times in arrival order.
    if (!std::is_sorted(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; }))
        std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return entries;
}

// A series of one source as (msecs, value) pairs in time order.
std::vector<std::pair<qint64, double>> sortedValues(IntensitySource source, const Lap &lap)
{
    // Values become doubles whatever the series holds, so lookup and scaling need only one form.
    std::vector<std::pair<qint64, double>> values;
    auto take = [&values](const auto &series) {
        values.reserve(series.size());
        for (const auto &[msecs, value] : series)
            values.emplace_back(msecs, double(value));
    };
    switch (source) {
    case IntensitySource::HeartRate: take(lap.hrSamples); break;
    case IntensitySource::Power: take(lap.powerSamples); break;
    case IntensitySource::Speed: take(lap.speedSamples); break;
    case IntensitySource::Pace: take(lap.paceSamples); break;
    case IntensitySource::Cadence: take(lap.cadenceSamples); break;
    case IntensitySource::Altitude: take(lap.altitudeSamples); break;
    // None leaves the list empty, which valueAt answers with no value and rangeOf with any left
    // false.
    case IntensitySource::None: break;
    }
    if (!std::is_sorted(values.begin(), values.end(), [](const auto &a, const auto &b) { return a.first < b.first; }))
        std::stable_sort(values.begin(), values.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return values;
}

// Needs values sorted by time, since it searches by halves. With samples at 1000 and 2000, time
// 1400 takes the first one's value; 1500 is 500 from both, so the strict comparison at the end
// takes the later one.
std::optional<double> valueAt(const std::vector<std::pair<qint64, double>> &values, qint64 msecs)
{
    if (values.empty())
        return std::nullopt;
    // Finds the first entry not earlier than msecs, so of several samples at exactly that time the
    // first to arrive is used.
    const auto after = std::lower_bound(values.begin(), values.end(), msecs,
                                        [](const auto &entry, qint64 t) { return entry.first < t; });
    if (after != values.end() && after->first == msecs)
        return after->second;
    // A time before the first sample takes the first value. This must be settled before std::prev,
    // which has nothing to step back to at the beginning.
    if (after == values.begin())
        return after->second;
    const auto before = std::prev(after);
    // A time after the last sample takes the last value, however far away it is.
    if (after == values.end())
        return before->second;
    return (msecs - before->first) < (after->first - msecs) ? before->second : after->second;
}

// The flag any tells a source without samples from one whose values are all 0.
struct IntensityRange {
    double minimum = 0;
    double maximum = 0;
    bool any = false;
};

// One range covers all laps, so a colour stands for the same intensity in every lap.
IntensityRange rangeOf(IntensitySource source, const TrainingSession &session)
{
    IntensityRange range;
    for (const Lap *lap : sessionLaps(session))
        for (const auto &[msecs, value] : sortedValues(source, *lap)) {
            // The first value sets both ends. Starting from the default 0 instead would stretch
            // heart rates of 120 to 160 into a range of 0 to 160.
            if (!range.any) {
                range.minimum = range.maximum = value;
                range.any = true;
            }
            range.minimum = std::min(range.minimum, value);
            range.maximum = std::max(range.maximum, value);
        }
    return range;
}

// A value of 150 in a range of 120 to 180 gives 0.5. A pace of 4.5 in a range of 4 to 6 gives
// 0.25, then 0.75 after the reversal.
double normalizeWithin(IntensitySource source, const IntensityRange &range, double value)
{
    // Equal ends would divide by zero, so a constant series gets the middle of the gradient.
    if (!range.any || range.maximum == range.minimum)
        return 0.5;
    double t = (value - range.minimum) / (range.maximum - range.minimum);
    if (source == IntensitySource::Pace)
        t = 1.0 - t;
    // Values from outside the session's samples can fall beyond the range and are held at its
    // ends.
    return std::clamp(t, 0.0, 1.0);
}

// Expects t from 0 to 1, which keeps each channel between those of a and b. Channels are rounded,
// not cut: from 0 to 255 at 0.5 gives 128. Alpha is blended as well.
QColor mix(const QColor &a, const QColor &b, double t)
{
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// The gap is cut to whole seconds before comparing: with a limit of 60, 59,999 ms counts as 59 and
// passes, while 60,000 ms does not. The order of the times doesn't matter, so overlapping laps are
// measured too. An invalid time is never close.
bool lessThanWholeSecondsApart(const QDateTime &a, const QDateTime &b, qint64 seconds)
{
    if (!a.isValid() || !b.isValid())
        return false;
    return std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) / 1000 < seconds;
}

QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

QString intensitySourceLabel(IntensitySource source)
{
    switch (source) {
    case IntensitySource::HeartRate: return QStringLiteral("Heart Rate");
    case IntensitySource::Power: return QStringLiteral("Power");
    case IntensitySource::Speed: return QStringLiteral("Speed");
    case IntensitySource::Pace: return QStringLiteral("Pace");
    case IntensitySource::Cadence: return QStringLiteral("Cadence");
    case IntensitySource::Altitude: return QStringLiteral("Altitude");
    case IntensitySource::None: return QStringLiteral("None");
    }
    // Reached only by a value outside the enumerators, which a cast from int can produce.
    return QStringLiteral("None");
}

QString tileStyleLabel(TileStyle style) { return style == TileStyle::Light ? QStringLiteral("Light") : QStringLiteral("Dark"); }

// Gives at least two colours even when middle is empty; colorForNormalizedIntensity relies on that
// when it divides by the number of stops less one.
std::vector<QColor> IntensityColorGradient::stops() const
{
    std::vector<QColor> all{low};
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back(high);
    return all;
}

const IntensityColorGradient &unifiedIntensityGradient()
{
    // Built once on first use and kept until the program ends, so callers may hold the reference.
    static const IntensityColorGradient gradient{QColor(0xFF2196F3u), {QColor(0xFF4CAF50u), QColor(0xFFFF9800u)},
                                                 QColor(0xFFD32F2Fu)};
    return gradient;
}

const std::map<IntensitySource, IntensityColorGradient> &defaultIntensityColorGradients()
{
    // None has no entry, so a lookup must rule it out first, as buildRoutePolylines does.
    static const std::map<IntensitySource, IntensityColorGradient> gradients = [] {
        std::map<IntensitySource, IntensityColorGradient> all;
        for (IntensitySource s : {IntensitySource::HeartRate, IntensitySource::Power, IntensitySource::Speed,
                                  IntensitySource::Pace, IntensitySource::Cadence, IntensitySource::Altitude})
            all.emplace(s, unifiedIntensityGradient());
        return all;
    }();
    return gradients;
}

std::vector<IntensitySource> offeredIntensitySources(const TrainingSession &session)
{
    std::vector<IntensitySource> sources{IntensitySource::None};
    // The order of this array is the order of the menu after None.
    const std::pair<IntensitySource, bool> offered[] = {
        {IntensitySource::HeartRate, session.hasHrSamples()}, {IntensitySource::Power, session.hasPowerSamples()},
        {IntensitySource::Speed, session.hasSpeedSamples()},  {IntensitySource::Pace, session.hasPaceSamples()},
        {IntensitySource::Cadence, session.hasCadenceSamples()}, {IntensitySource::Altitude, session.hasAltitudeSamples()}};
    for (const auto &[source, has] : offered)
        if (has)
            sources.push_back(source);
    return sources;
}

// Copies the lap's series on each call. To look up many times in one lap, build the sorted list
// once and call valueAt, as buildRoutePolylines does.
std::optional<double> intensityAtTime(qint64 msecs, IntensitySource source, const Lap &lap)
{
    return valueAt(sortedValues(source, lap), msecs);
}

// Scans the source's samples in every lap on each call, so loops should take the range once and
// use normalizeWithin.
double normalizeIntensity(IntensitySource source, const TrainingSession &session, double value)
{
    return normalizeWithin(source, rangeOf(source, session), value);
}

// Splits 0 to 1 into equal sections between neighbouring stops. With four stops each section is a
// third wide: t = 0.5 falls in section 1, halfway along, so the second and third stops are mixed
// evenly.
QColor colorForNormalizedIntensity(const IntensityColorGradient &gradient, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const std::vector<QColor> stops = gradient.stops();
    const int n = int(stops.size());
    if (n == 2)
        return mix(stops[0], stops[1], t);
    const double width = 1.0 / (n - 1);
    // At t = 1 the division gives n - 1, one past the last section. The clamp keeps it in the last
    // one, where local becomes 1 and yields the high colour.
    const int part = std::clamp(int(t / width), 0, n - 2);
    const double local = std::clamp((t - part * width) / width, 0.0, 1.0);
    return mix(stops[size_t(part)], stops[size_t(part + 1)], local);
}

std::vector<MapPolyline> buildRoutePolylines(const TrainingSession &session, const RouteDrawingOptions &options)
{
    std::vector<MapPolyline> lines;
    const std::vector<const Lap *> laps = sessionLaps(session);
    if (options.source == IntensitySource::None) {
        // Until lap colours exist the plain route is left out, but a selection is still drawn
        // below. The lines take their colour from the theme, not from the laps.
        if (!laps.empty() && options.hasLapColors) {
            QColor colour = options.darkTheme ? QColor(Qt::white) : QColor(0, 0, 0);
            if (!options.darkTheme)
                colour.setAlphaF(0.87f);
            for (size_t i = 0; i < laps.size(); ++i) {
                const auto points = positionsByTime(*laps[i]);
                // A lap without positions also skips the connector step, so the laps on either
                // side of it are not joined.
                if (points.empty())
                    continue;
                MapPolyline line{{}, colour, 4};
                line.points.reserve(points.size());
                for (const auto &entry : points)
                    line.points.push_back(latLngOf(entry.second));
                lines.push_back(std::move(line));
                // Joins the last position of this lap to the first of the next, both by time. A
                // pause of a minute or more, or an invalid lap time, leaves a visible gap.
                if (i + 1 < laps.size() && !laps[i + 1]->positionSamples.isEmpty()
                    && lessThanWholeSecondsApart(laps[i + 1]->startTime, laps[i]->endTime, 60)) {
                    const auto next = positionsByTime(*laps[i + 1]);
                    lines.push_back(MapPolyline{{latLngOf(points.back().second), latLngOf(next.front().second)}, colour, 3});
                }
            }
        }
    } else {
        // Every source except None has a gradient, and None is handled above, so the result is
        // used without checking for end().
        const auto gradient = defaultIntensityColorGradients().find(options.source);
        // Taken once for all segments, since finding it reads the whole session.
        const IntensityRange range = rangeOf(options.source, session);
        for (const Lap *lap : laps) {
            const auto points = positionsByTime(*lap);
            // A segment needs two positions. Laps are not connected in this mode.
            if (points.size() < 2)
                continue;
            const auto values = sortedValues(options.source, *lap);
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                // A segment takes the value at its first position's time, so the lap's last
                // position sets no colour.
                const std::optional<double> value = valueAt(values, points[i].first);
                // Grey marks a lap that has no samples of the source at all; with even one sample
                // valueAt finds a value.
                const QColor colour = !value ? QColor(0xFF9E9E9Eu)
                                             : colorForNormalizedIntensity(gradient->second,
                                                                           normalizeWithin(options.source, range, *value));
                // Neighbouring segments of one colour are one line.
                if (!lines.empty() && lines.back().color == colour && lines.back().points.back() == latLngOf(points[i].second)) {
                    // Only the far end is added, as the near end is already the line's last point:
                    // A-B, B-C and C-D in one colour become one line of four points. Comparing the
                    // points as well as the colour keeps separate laps from being joined across a
                    // gap.
                    lines.back().points.push_back(latLngOf(points[i + 1].second));
                    continue;
                }
                lines.push_back(MapPolyline{{latLngOf(points[i].second), latLngOf(points[i + 1].second)}, colour, 4});
            }
        }
    }
    if (options.selectionStart && options.selectionEnd) {
        // Samples exactly at the two ends are excluded, so a selection between neighbouring
        // samples finds nothing and adds no line.
        std::vector<LatLng> inside = positionsBetween(session, *options.selectionStart, *options.selectionEnd);
        if (!inside.empty()) {
            QColor colour = options.primary;
            colour.setAlphaF(0.8f);
            QColor border(Qt::white);
            border.setAlphaF(0.9f);
            lines.push_back(MapPolyline{std::move(inside), colour, 6, border, 2});
        }
    }
    return lines;
}

std::vector<LatLng> sessionPositions(const TrainingSession &session)
{
    std::vector<LatLng> points;
    for (const Lap *lap : sessionLaps(session))
        for (const auto &[msecs, position] : lap->positionSamples)
            points.push_back(latLngOf(position));
    return points;
}

// An interval whose start is not before its end gives an empty list.
std::vector<LatLng> positionsBetween(const TrainingSession &session, qint64 start, qint64 end)
{
    std::vector<LatLng> points;
    for (const Lap *lap : sessionLaps(session))
        for (const auto &[msecs, position] : lap->positionSamples)
            if (msecs > start && msecs < end)
                points.push_back(latLngOf(position));
    return points;
}

LatLng routeStartPosition(const TrainingSession &session)
{
    // Looks only at the first lap of each sub-session and takes its first stored position, which
    // is not the earliest when samples arrived out of order.
    for (const TrainingSubSession &sub : session.sessions)
        if (!sub.laps.empty() && !sub.laps.front().positionSamples.isEmpty())
            return latLngOf(sub.laps.front().positionSamples.entries().front().second);
    return {0, 0};
}

LatLng routeEndPosition(const TrainingSession &session)
{
    // Walks the sub-sessions backwards and looks only at the last lap of each, taking its last
    // stored position.
    for (auto sub = session.sessions.rbegin(); sub != session.sessions.rend(); ++sub)
        if (!sub->laps.empty() && !sub->laps.back().positionSamples.isEmpty())
            return latLngOf(sub->laps.back().positionSamples.entries().back().second);
    return {0, 0};
}

std::optional<qint64> findTimeAtPosition(const TrainingSession &session, const LatLng &point)
{
    std::vector<PositionEntry> all;
    for (const Lap *lap : sessionLaps(session))
        all.insert(all.end(), lap->positionSamples.begin(), lap->positionSamples.end());
    if (all.empty())
        return std::nullopt;
    // With the samples of all laps in time order, the strict comparisons below keep the earliest
    // of equally near ones.
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // A cheap planar estimate first; the exact geodesic distance only for the samples whose
    // estimate is close to the best one (the estimate is within a few per cent at map scales).
    const double cosLat = std::cos(point.lat * M_PI / 180.0);
    std::vector<double> estimates(all.size());
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < all.size(); ++i) {
        const double dLat = all[i].second.lat - point.lat;
        double dLng = std::abs(all[i].second.lng - point.lng);
        // Goes the short way round the globe: longitudes 179.9 and -179.9 differ by 0.2 degrees,
        // not 359.8.
        dLng = std::min(dLng, 360.0 - dLng);
        estimates[i] = std::hypot(dLat, dLng * cosLat) * 111195.0;
        best = std::min(best, estimates[i]);
    }
    // Leaves room for the estimate's error: a best estimate of 100 m admits samples up to 160 m.
    // The fixed 50 m keeps close rivals in when the best is almost 0.
    const double limit = best * 1.1 + 50.0;
    std::optional<qint64> time;
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < all.size(); ++i) {
        if (estimates[i] > limit)
            continue;
        const double metres = geodesicDistance({point.lat, point.lng}, {all[i].second.lat, all[i].second.lng});
        if (metres < nearest) {
            nearest = metres;
            time = all[i].first;
        }
    }
    if (!time) // far beyond the estimate's reach (near the poles): every sample exactly
        for (const auto &[msecs, position] : all) {
            const double metres = geodesicDistance({point.lat, point.lng}, {position.lat, position.lng});
            if (metres < nearest) {
                nearest = metres;
                time = msecs;
            }
        }
    return time;
}

// The last lap gets no marker, as no lap follows it. Numbers are places in the full lap list, so
// if the second of four laps has no positions, the markers are 1 and 3.
std::vector<LapChangeMarker> lapChangeMarkers(const TrainingSession &session)
{
    std::vector<LapChangeMarker> markers;
    const std::vector<const Lap *> laps = sessionLaps(session);
    if (laps.size() < 2)
        return markers;
    for (size_t i = 0; i + 1 < laps.size(); ++i) {
        const auto points = positionsByTime(*laps[i]);
        if (points.empty())
            continue;
        const int number = int(i) + 1;
        markers.push_back({latLngOf(points.back().second), number, lapChangeTooltip(*laps[i], number)});
    }
    return markers;
}

QString lapChangeTooltip(const Lap &lap, int lapNumber)
{
    // Fractions of a second are dropped, so 59.9 s shows as 0:59.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(lap.duration).count();
    QString pace = QStringLiteral("N/A");
    if (lap.paceAverage > 0) {
        // The pace is in decimal minutes: 4.87 gives 4 minutes and 0.87 * 60 = 52.2, shown as
        // 4:52/km.
        qint64 minutes = qint64(std::floor(lap.paceAverage));
        qint64 paceSeconds = std::lround((lap.paceAverage - double(minutes)) * 60.0);
        if (paceSeconds == 60) { // 4.999 is 5:00, not 4:60
            ++minutes;
            paceSeconds = 0;
        }
        pace = QStringLiteral("%1:%2/km").arg(minutes).arg(twoDigits(paceSeconds));
    }
    const QString hr = lap.hrAverage < 1 ? QStringLiteral("N/A") : QStringLiteral("%1 bpm").arg(lap.hrAverage);
    const QString distance = lap.totalDistance > 0 ? QStringLiteral("%1 km").arg(lap.totalDistance / 1000.0, 0, 'f', 2)
                                                   : QStringLiteral("N/A");
    // Minutes are not carried into hours: 3907 s reads 65:07. Each arg call fills the lowest place
    // numbers still open, so the calls must stay in the order of the numbers.
    return QStringLiteral("Lap %1\nTime: %2:%3\nPace: %4\nHR: %5\nDistance: %6")
        .arg(lapNumber)
        .arg(seconds / 60)
        .arg(twoDigits(seconds % 60), pace, hr, distance);
}

// An empty list gives no bounds, which is how selectionCamera notices that a selection holds no
// positions.
std::optional<LatLngBounds> boundsOf(const std::vector<LatLng> &points)
{
    if (points.empty())
        return std::nullopt;
    LatLngBounds bounds;
    for (const LatLng &p : points)
        bounds.extend(p);
    return bounds;
}

} // namespace zavoriz
