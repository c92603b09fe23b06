#pragma once

#include "training/model/training_session_model.h"
#include "training/routes/geo_point.h"

#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The route key of a session: equal for sessions that followed practically the same course,
// "" for every session without positions. Up to 9 points: the end points and the length as
// text; from 10 points: the first 16 hex digits of the SHA-256 of the length rounded to 50 m,
// the end points and the inner key points of the simplified route. Pure; any thread.
QString generateHashForTrainingSessionRoute(const TrainingSession &session);

// The first position of the first lap of the first sub-session, or none. No other lap is consulted.
std::optional<GeoPoint> startOfSessionOrDefault(const TrainingSession &session);

// The steps of the route key, for the clustering and for tests.
namespace route {
// Every position of every lap of every sub-session, in order.
std::vector<GeoPoint> extractAllPositions(const TrainingSession &session);
// The sum of the whole-metre distances of consecutive points; 0 below two points.
double calculateRouteLength(const std::vector<GeoPoint> &points);
// Unchanged up to 50 points, simplified (Douglas-Peucker, 0.0001 degrees, planar) above.
std::vector<GeoPoint> reduceRouteToKeyPoints(const std::vector<GeoPoint> &points);
std::vector<GeoPoint> douglasPeucker(const std::vector<GeoPoint> &points);
// The text that is hashed ("" without key points), and its key.
QString keyPointsText(const std::vector<GeoPoint> &keyPoints, double routeLength);
QString hashKeyPoints(const std::vector<GeoPoint> &keyPoints, double routeLength);
// "<lat>,<lng>|<lat>,<lng>|<length>" of the first and last points, not hashed.
QString generateSimpleHash(const std::vector<GeoPoint> &points);
} // namespace route

} // namespace zavoriz
