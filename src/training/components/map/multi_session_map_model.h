#pragma once

#include "core/zavoriz_widget.h"
#include "platform/map_tiles.h"
#include "training/components/map/map_shapes.h"
#include "training/model/training_session_with_tags.h"
#include "training/routes/training_session_with_route.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The grouping, colours, lines and markers of the map of many sessions, on indexes into the
// caller's session list. Pure functions; any thread (the grouping of many sessions runs on the
// thread pool).

// One route group: its key ("cluster_<i>", "noise_<session id>" or a route hash) and its
// sessions in list order.
struct RouteGroup {
    QString key;
    std::vector<size_t> members;
};

// Sessions by route: with clustering the session clusterer's clusters and noise (sessions it
// reports in neither belong to no group), otherwise the route hash, groups in order of first
// appearance.
std::vector<RouteGroup> groupSessionsByRoute(const std::vector<TrainingSessionWithTags> &sessions,
                                             const SessionMapOptions &options);

// The sessions the pointer, a tap or another view singles out.
struct SessionEmphasis {
    std::optional<size_t> selected;
    std::optional<size_t> hovered;
    std::optional<size_t> externallyHovered;
    bool isEmphasised(size_t i) const { return selected == i || hovered == i || externallyHovered == i; }
    bool anyHovered() const { return hovered || externallyHovered; }
};

// A colour per session (none: drawn blue): from `sessionColors` when given and not empty;
// otherwise per group a base colour (by session type, by the first parsable first-tag colour,
// or generated in turn) with an alpha by the session's place in its group. No colours when no
// session has positions.
std::vector<std::optional<QColor>> generateSessionColors(const std::vector<TrainingSessionWithTags> &sessions,
                                                         const std::vector<RouteGroup> &groups,
                                                         const SessionMapOptions &options,
                                                         const QHash<QString, QColor> &sessionColors,
                                                         const SessionEmphasis &emphasis);

// The lines of every session with positions; each carries the session's index as hit value.
// Lines of hovered sessions come last (on top).
std::vector<MapPolyline> buildSessionPolylines(const std::vector<TrainingSessionWithTags> &sessions,
                                               const std::vector<std::optional<QColor>> &colors,
                                               const SessionEmphasis &emphasis);
// A green start and a red end marker per session with positions; the value is the index.
std::vector<MapMarker> buildSessionMarkers(const std::vector<TrainingSessionWithTags> &sessions,
                                           const SessionEmphasis &emphasis);

// The camera at creation: the given centre, else the mean start point, else 0, 0; the given
// zoom when any session has positions, else 3; within 3 to 18.
LatLng multiSessionMapCentre(const std::vector<TrainingSessionWithTags> &sessions, const std::optional<LatLng> &initial);
double multiSessionMapZoom(const std::vector<TrainingSessionWithTags> &sessions, double initialZoom);

// Metres along every lap (whole-metre geodesic steps, consecutive samples in stored order).
double sessionRouteLength(const TrainingSession &session);
// The least planar distance in degrees from a point to the session's lap segments; infinity
// without a segment.
double minDistanceToSession(const TrainingSession &session, const LatLng &point);
// The first session nearest to a point when nearer than 0.0005 degrees.
std::optional<size_t> nearestSessionWithin(const std::vector<TrainingSessionWithTags> &sessions, const LatLng &point,
                                           double limit = 0.0005);

// A light map record as a session whose laps carry positions only, spread evenly over the
// session (a zero-length session keeps every point, 1 ms apart).
TrainingSessionWithTags sessionFromRouteRecord(const TrainingSessionWithRoute &record);

} // namespace zavoriz
