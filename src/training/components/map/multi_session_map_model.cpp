/*
 * Turns a list of sessions into what a map of them draws: route groups, colours, lines, markers
 * and a camera. The groups decide the colours and the colours go into the lines, while lines and
 * markers carry the session's index back to whoever handles a pointer event. Groups, colours and
 * emphasis must therefore all refer to the same list in the same order. Distance helpers find the
 * route next to a point, and light route records can be made into sessions that the other
 * functions accept. Nothing is kept between calls.
 */
#include "training/components/map/multi_session_map_model.h"

#include "common_components/color_utils.h"
#include "training/routes/generate_hash_for_training_session_route.h"
#include "training/routes/geo_point.h"
#include "training/routes/training_session_db_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

namespace {

// Hues in degrees. generateSessionColors wraps its index with a literal 9 for the first table and
// 10 for the second, so a change in length must be made there too.
constexpr double typeHues[] = {0, 15, 30, 45, 315, 270, 240, 210, 195};
constexpr double generatedHues[] = {0, 15, 30, 45, 330, 315, 270, 240, 210, 195};

// QColor takes the hue as a fraction of the circle, so 270 degrees becomes 0.75.
QColor hueColor(double degrees) { return QColor::fromHslF(float(degrees / 360.0), 0.7f, 0.5f); }

bool hasPositions(const TrainingSessionWithTags &s) { return s.trainingSession.hasPositionSamples(); }

// The pointers lead into `session`, so they hold only while it lives and its lap vectors stay
// unchanged.
std::vector<const Lap *> lapsOf(const TrainingSession &session)
{
    std::vector<const Lap *> laps;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            laps.push_back(&lap);
    return laps;
}

// Sorts a copy, so the lap keeps its stored order; samples with equal times stay in that order.
std::vector<LatLng> lapPointsByTime(const Lap &lap)
{
    auto entries = lap.positionSamples.entries();
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<LatLng> points;
    points.reserve(entries.size());
    for (const auto &[msecs, p] : entries)
        points.push_back({p.lat, p.lng});
    return points;
}

// The integer division drops part seconds: a gap of 59,999 ms gives 59 and passes, 60,000 ms gives
// 60 and does not. The sign is ignored, so a lap that starts shortly before the other ends counts
// as well. An invalid time never passes.
bool lessThanAMinuteApart(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) / 1000 < 60;
}

// Treats longitude and latitude as plain x and y and returns degrees. The point is projected onto
// the line through a and b, and clamping t keeps the foot on the segment: with a at x 0, b at x 10
// and p at x 12 on the same line, t is 1.2, becomes 1, and the distance is 2.
double pointSegmentDistance(const LatLng &p, const GeoPosition &a, const GeoPosition &b)
{
    const double dx = b.lng - a.lng;
    const double dy = b.lat - a.lat;
    const double length2 = dx * dx + dy * dy;
    // Two equal ends would make t a division by zero, so the distance to that one point is used.
    if (length2 == 0)
        return std::hypot(p.lng - a.lng, p.lat - a.lat);
    const double t = std::clamp(((p.lng - a.lng) * dx + (p.lat - a.lat) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.lng - (a.lng + t * dx), p.lat - (a.lat + t * dy));
}

// Looks at the first lap of each sub-session in turn and takes its first sample in stored order,
// not by time; 0, 0 when none has one.
LatLng firstPosition(const TrainingSession &session)
{
    for (const TrainingSubSession &sub : session.sessions)
        if (!sub.laps.empty() && !sub.laps.front().positionSamples.isEmpty()) {
            const GeoPosition &p = sub.laps.front().positionSamples.entries().front().second;
            return {p.lat, p.lng};
        }
    return {0, 0};
}

// Mirrors firstPosition from the back: last sub-session first, its last lap, the last stored
// sample.
LatLng lastPosition(const TrainingSession &session)
{
    for (auto sub = session.sessions.rbegin(); sub != session.sessions.rend(); ++sub)
        if (!sub->laps.empty() && !sub->laps.back().positionSamples.isEmpty()) {
            const GeoPosition &p = sub->laps.back().positionSamples.entries().back().second;
            return {p.lat, p.lng};
        }
    return {0, 0};
}

} // namespace

std::vector<RouteGroup> groupSessionsByRoute(const std::vector<TrainingSessionWithTags> &sessions,
                                             const SessionMapOptions &options)
{
    std::vector<RouteGroup> groups;
    if (options.useDBScan) {
        // The clusterer hands back sessions, while groups hold indexes, so the id leads back to
        // the place in the list. This needs ids to be unique, since a later insert replaces an
        // earlier one.
        QHash<QString, size_t> indexOf;
        for (size_t i = 0; i < sessions.size(); ++i)
            indexOf.insert(sessions[i].trainingSession.id, i);
        const SessionDBScanner scanner(sessions, options.dbscanEpsilonInMeters, int(options.dbscanMinPoints));
        const DBScanResult result = options.useRouteSimilarity ? scanner.scanUsingRouteSimilarity() : scanner.scan();
        for (size_t c = 0; c < result.clusters.size(); ++c) {
            RouteGroup group{QStringLiteral("cluster_%1").arg(c), {}};
            for (const TrainingSessionWithTags &member : result.clusters[c])
                if (const auto it = indexOf.constFind(member.trainingSession.id); it != indexOf.constEnd())
                    group.members.push_back(*it);
            // Restores list order, on which the colouring relies: the first member gives the type
            // colour and the position gives the alpha.
            std::sort(group.members.begin(), group.members.end());
            groups.push_back(std::move(group));
        }
        // Each noise session becomes a group of its own and so gets its own turn at a base colour.
        for (const TrainingSessionWithTags &noise : result.noise)
            if (const auto it = indexOf.constFind(noise.trainingSession.id); it != indexOf.constEnd())
                groups.push_back({QStringLiteral("noise_") + noise.trainingSession.id, {*it}});
        return groups;
    }
    QHash<QString, size_t> groupOf;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const QString key = generateHashForTrainingSessionRoute(sessions[i].trainingSession);
        auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            // The size is read before the push, so it is the index the new group is about to get.
            // Indexes stay right when the vector grows, where pointers to groups would not.
            it = groupOf.insert(key, groups.size());
            groups.push_back({key, {}});
        }
        groups[*it].members.push_back(i);
    }
    return groups;
}

std::vector<std::optional<QColor>> generateSessionColors(const std::vector<TrainingSessionWithTags> &sessions,
                                                         const std::vector<RouteGroup> &groups,
                                                         const SessionMapOptions &options,
                                                         const QHash<QString, QColor> &sessionColors,
                                                         const SessionEmphasis &emphasis)
{
    std::vector<std::optional<QColor>> colors(sessions.size());
    if (std::none_of(sessions.begin(), sessions.end(), hasPositions))
        return colors;
    // Given colours are used as they are, alpha included, and the groups are not looked at. A
    // session without an entry stays empty and is drawn in the fallback blue.
    if (!sessionColors.isEmpty()) {
        for (size_t i = 0; i < sessions.size(); ++i)
            if (const auto it = sessionColors.constFind(sessions[i].trainingSession.id); it != sessionColors.constEnd())
                colors[i] = *it;
        return colors;
    }
    // Types are numbered by first appearance among the groups, so a type's colour depends on the
    // group order.
    QStringList types;
    int generated = 0;
    for (const RouteGroup &group : groups) {
        if (group.members.empty())
            continue;
        std::optional<QColor> base;
        if (options.useSessionTypeColors) {
            const QString &type = sessions[group.members.front()].trainingSession.type;
            qsizetype k = types.indexOf(type);
            if (k < 0) {
                types << type;
                k = types.size() - 1;
            }
            // A tenth type starts again at the first hue.
            base = hueColor(typeHues[k % 9]);
        } else if (options.useTagsColors) {
            // Members are tried in order until one has a first tag whose colour parses. Only red,
            // green and blue are kept, as the alpha is set below.
            for (size_t member : group.members) {
                const auto &tags = sessions[member].tags;
                if (tags.empty())
                    continue;
                if (const auto colour = hexToColor(tags.front().color)) {
                    base = QColor(colour->red(), colour->green(), colour->blue());
                    break;
                }
            }
        }
        // The counter moves on only for groups that reach this point, so a group coloured by a tag
        // uses up no generated hue.
        if (!base)
            base = hueColor(generatedHues[generated++ % 10]);
        const size_t n = group.members.size();
        const bool groupEmphasised =
            std::any_of(group.members.begin(), group.members.end(), [&](size_t m) { return emphasis.isEmphasised(m); });
        for (size_t i = 0; i < n; ++i) {
            const size_t member = group.members[i];
            // The order of the cases matters: a lone member must be caught before the last branch,
            // which would divide by n - 1 = 0. That branch runs from 0.5 to 1 in list order, so
            // three members get 0.5, 0.75 and 1. Once one member is emphasised, the others in its
            // group share 0.7 instead.
            double alpha = 0;
            if (emphasis.isEmphasised(member))
                alpha = 1.0;
            else if (n == 1)
                alpha = 0.8;
            else if (groupEmphasised)
                alpha = 0.7;
            else
                alpha = 0.5 + 0.5 * double(i) / double(n - 1);
            QColor colour = *base;
            colour.setAlphaF(float(alpha));
            colors[member] = colour;
        }
    }
    return colors;
}

std::vector<MapPolyline> buildSessionPolylines(const std::vector<TrainingSessionWithTags> &sessions,
                                               const std::vector<std::optional<QColor>> &colors,
                                               const SessionEmphasis &emphasis)
{
    std::vector<MapPolyline> lines;
    std::vector<MapPolyline> onTop;
    for (size_t s = 0; s < sessions.size(); ++s) {
        const TrainingSession &session = sessions[s].trainingSession;
        if (!session.hasPositionSamples())
            continue;
        QColor colour = s < colors.size() && colors[s] ? *colors[s] : QColor(0xFF2196F3u);
        const bool emphasised = emphasis.isEmphasised(s);
        const bool hovered = emphasis.hovered == s || emphasis.externallyHovered == s;
        // Hovering fades the other sessions to 30 % of their alpha, so 0.8 becomes 0.24. A
        // selected session fades too while another is hovered.
        if (emphasis.anyHovered() && !hovered)
            colour.setAlphaF(colour.alphaF() * 0.3f);
        const double w = emphasised ? 6 : 4;
        std::vector<MapPolyline> &target = hovered ? onTop : lines;
        const QVariant hit = QVariant::fromValue(qulonglong(s));
        const std::vector<const Lap *> laps = lapsOf(session);
        for (size_t l = 0; l < laps.size(); ++l) {
            // A lap without positions also gets no connecting line to the lap after it.
            if (laps[l]->positionSamples.isEmpty())
                continue;
            std::vector<LatLng> points = lapPointsByTime(*laps[l]);
            // Copied now because the points are moved into the line below, and the connecting line
            // still needs the end.
            const LatLng last = points.back();
            // The black line goes in first so that the coloured one covers its middle: 9 under 6
            // leaves 1.5 pixels showing on each side.
            if (emphasised)
                target.push_back(MapPolyline{points, Qt::black, w + 3, {}, 0, true, hit});
            target.push_back(MapPolyline{std::move(points), colour, w, {}, 0, true, hit});
            // Joins two laps only when the pause between them is short, so that a long break does
            // not show as a straight line across the map.
            if (l + 1 < laps.size() && !laps[l + 1]->positionSamples.isEmpty()
                && lessThanAMinuteApart(laps[l + 1]->startTime, laps[l]->endTime)) {
                const std::vector<LatLng> segment{last, lapPointsByTime(*laps[l + 1]).front()};
                if (emphasised)
                    target.push_back(MapPolyline{segment, Qt::black, w + 2, {}, 0, true, hit});
                target.push_back(MapPolyline{segment, colour, w - 1, {}, 0, true, hit});
            }
        }
    }
    // Appending the hovered lines last puts them above the lines of the other sessions.
    lines.insert(lines.end(), std::make_move_iterator(onTop.begin()), std::make_move_iterator(onTop.end()));
    return lines;
}

// Markers stay in list order, hovered or not, unlike the lines. An emphasised session gets larger
// ones with a thicker black border.
std::vector<MapMarker> buildSessionMarkers(const std::vector<TrainingSessionWithTags> &sessions,
                                           const SessionEmphasis &emphasis)
{
    std::vector<MapMarker> markers;
    for (size_t s = 0; s < sessions.size(); ++s) {
        const TrainingSession &session = sessions[s].trainingSession;
        if (!session.hasPositionSamples())
            continue;
        const bool emphasised = emphasis.isEmphasised(s);
        const double size = emphasised ? 14 : 10;
        const QColor border = emphasised ? QColor(Qt::black) : QColor(Qt::white);
        const double borderWidth = emphasised ? 3 : 1;
        for (const auto &[point, fill] : {std::pair{firstPosition(session), QColor(0xFF4CAF50u)},
                                          std::pair{lastPosition(session), QColor(0xFFF44336u)}}) {
            MapMarker marker{point, size, fill, border, borderWidth};
            marker.clickable = true;
            marker.value = QVariant::fromValue(qulonglong(s));
            markers.push_back(marker);
        }
    }
    return markers;
}

// A plain mean of degrees: starts at latitudes 10 and 20 give 15. A session for which no start is
// found counts in neither the sum nor the divisor.
LatLng multiSessionMapCentre(const std::vector<TrainingSessionWithTags> &sessions, const std::optional<LatLng> &initial)
{
    if (initial)
        return *initial;
    double lat = 0, lng = 0;
    int count = 0;
    for (const TrainingSessionWithTags &s : sessions) {
        if (!hasPositions(s))
            continue;
        if (const auto start = startOfSessionOrDefault(s.trainingSession)) {
            lat += start->latitude;
            lng += start->longitude;
            ++count;
        }
    }
    return count == 0 ? LatLng{0, 0} : LatLng{lat / count, lng / count};
}

// The limits apply to the given zoom as well, so 20 becomes 18.
double multiSessionMapZoom(const std::vector<TrainingSessionWithTags> &sessions, double initialZoom)
{
    const bool any = std::any_of(sessions.begin(), sessions.end(), hasPositions);
    return std::clamp(any ? initialZoom : 3.0, 3.0, 18.0);
}

// Each lap is measured by itself, so the way between the end of one lap and the start of the next
// adds nothing. A lap with fewer than two samples adds 0.
double sessionRouteLength(const TrainingSession &session)
{
    double metres = 0;
    for (const Lap *lap : lapsOf(session)) {
        const auto &entries = lap->positionSamples.entries();
        for (size_t i = 1; i < entries.size(); ++i)
            metres += geodesicDistance({entries[i - 1].second.lat, entries[i - 1].second.lng},
                                       {entries[i].second.lat, entries[i].second.lng});
    }
    return metres;
}

double minDistanceToSession(const TrainingSession &session, const LatLng &point)
{
    double best = std::numeric_limits<double>::infinity();
    for (const Lap *lap : lapsOf(session)) {
        const auto &entries = lap->positionSamples.entries();
        for (size_t i = 1; i < entries.size(); ++i)
            best = std::min(best, pointSegmentDistance(point, entries[i - 1].second, entries[i].second));
    }
    return best;
}

// The strict comparison keeps the earlier session on a tie and never picks one without a segment,
// whose distance is infinite. The limit itself is already too far.
std::optional<size_t> nearestSessionWithin(const std::vector<TrainingSessionWithTags> &sessions, const LatLng &point,
                                           double limit)
{
    std::optional<size_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < sessions.size(); ++i) {
        const double d = minDistanceToSession(sessions[i].trainingSession, point);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (!nearest || !(best < limit))
        return std::nullopt;
    return nearest;
}

// Builds one sub-session that holds a lap for each route of the record. A missing duration becomes
// 0.
TrainingSessionWithTags sessionFromRouteRecord(const TrainingSessionWithRoute &record)
{
    const qint64 seconds = record.durationSeconds.value_or(0);
    TrainingSession session{.id = record.id, .type = record.type, .integration = record.integration};
    session.date = record.startTime;
    session.startTime = record.startTime;
    session.endTime = record.endTime;
    session.totalDistance = record.totalDistance;
    session.distanceUnits = QStringLiteral("m");
    session.duration = std::chrono::seconds(seconds);
    session.durationUnits = QStringLiteral("s");

    const QString subId = QStringLiteral("sub_") + record.id;
    TrainingSubSession sub{.id = subId, .sessionId = record.id, .type = record.type};
    sub.startTime = record.startTime;
    sub.endTime = record.endTime;
    sub.duration = std::chrono::seconds(seconds);
    const qint64 start = record.startTime.toMSecsSinceEpoch();
    // Without two valid times the span is 0, and the points then follow each other at 1 ms.
    const qint64 span = record.startTime.isValid() && record.endTime.isValid()
                            ? record.startTime.msecsTo(record.endTime) : 0;
    // Every lap gets the times of the whole session, so the sample times of different laps overlap
    // and say nothing about the real pace.
    for (const auto &[lapId, points] : record.routePoints) {
        Lap lap{.id = lapId, .subSessionId = subId, .sessionId = record.id};
        lap.startTime = record.startTime;
        lap.endTime = record.endTime;
        lap.type = record.type;
        lap.duration = std::chrono::seconds(seconds);
        // Dividing by the number of points puts the last one a step before the end: 4 points over
        // 10 s fall at 0, 2.5, 5 and 7.5 s.
        const double step = points.empty() ? 0 : double(span) / double(points.size());
        qint64 previous = std::numeric_limits<qint64>::min();
        lap.positionSamples.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // Spread evenly; points never share an instant (a session of no length keeps every
            // point, 1 ms apart), so none replaces another.
            qint64 at = start + qint64(std::llround(double(i) * step));
            // With 4 points over 2 ms the rounded offsets are 0, 1, 1 and 2, which this turns into
            // 0, 1, 2 and 3. The smallest value of the type marks that there is no earlier point.
            if (previous != std::numeric_limits<qint64>::min())
                at = std::max(at, previous + 1);
            lap.positionSamples.set(at, GeoPosition{points[i].latitude, points[i].longitude});
            previous = at;
        }
        sub.laps.push_back(std::move(lap));
    }
    session.sessions.push_back(std::move(sub));
    return {std::move(session), record.tags};
}

} // namespace zavoriz
