/*
 * Turns the positions of a session into a short text key for comparing routes. The positions of
 * all laps are joined into one list, whose size decides the path: a small list gives a readable
 * key, a larger one is simplified to key points, written as rounded text and hashed. Rounding is
 * what lets slightly different recordings agree, so a change to decimals, separators or thresholds
 * changes the resulting keys. The functions share no state and pass their results along as values.
 */
#include "training/routes/generate_hash_for_training_session_route.h"

#include <openssl/evp.h>

#include <cmath>

namespace zavoriz {
namespace {

// Fixed decimals make nearby values equal: 50.45012 and 50.45014 both become "50.4501" with 4
// decimals.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// EVP_Digest returns 1 on success; on failure the result is an empty text.
QString sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace

namespace route {

std::vector<GeoPoint> extractAllPositions(const TrainingSession &session)
{
    std::vector<GeoPoint> points;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            for (const auto &[time, position] : lap.positionSamples)
                points.push_back({position.lat, position.lng});
    return points;
}

double calculateRouteLength(const std::vector<GeoPoint> &points)
{
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += geodesicDistance(points[i - 1], points[i]);
    return length;
}

std::vector<GeoPoint> douglasPeucker(const std::vector<GeoPoint> &points)
{
    if (points.size() < 3)
        return points;
    const GeoPoint &f = points.front();
    const GeoPoint &l = points.back();
    const double xF = f.longitude, yF = f.latitude, xL = l.longitude, yL = l.latitude;
    // The length of the line between the end points, in degrees. Dividing by it below gives a
    // point's perpendicular distance from that line: with ends at latitude 0, longitudes 0 and
    // 0.01, a point at latitude 0.0002 is 0.0002 away and is kept.
    const double denominator = std::sqrt((yL - yF) * (yL - yF) + (xF - xL) * (xF - xL));
    double best = 0;
    size_t bestIndex = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const double x = points[i].longitude, y = points[i].latitude;
        const double d = std::abs(x * (yL - yF) + y * (xF - xL) + (xL * yF - xF * yL)) / denominator;
        if (d > best) // NaN never wins
            best = d, bestIndex = i;
    }
    // The farthest point goes into both halves, as the end of the left and the start of the right.
    // Each half has at least two points and is smaller than the input, so the recursion ends.
    if (best > 0.0001) {
        std::vector<GeoPoint> left(points.begin(), points.begin() + long(bestIndex) + 1);
        std::vector<GeoPoint> right(points.begin() + long(bestIndex), points.end());
        std::vector<GeoPoint> result = douglasPeucker(left);
        // Drops the split point from the left result, since the right one begins with it.
        result.pop_back();
        const std::vector<GeoPoint> rest = douglasPeucker(right);
        result.insert(result.end(), rest.begin(), rest.end());
        return result;
    }
    return {f, l};
}

std::vector<GeoPoint> reduceRouteToKeyPoints(const std::vector<GeoPoint> &points)
{
    return points.size() <= 50 ? points : douglasPeucker(points);
}

QString keyPointsText(const std::vector<GeoPoint> &keyPoints, double routeLength)
{
    if (keyPoints.empty())
        return {};
    // Rounds to the nearest 50 m: 1024 gives 1000, 1025 gives 1050.
    QString text = QString::number(qint64(std::round(routeLength / 50) * 50));
    text += QLatin1Char('|') + fixed(keyPoints.front().latitude, 4) + QLatin1Char(',') +
            fixed(keyPoints.front().longitude, 4) + QLatin1Char('|');
    text += fixed(keyPoints.back().latitude, 4) + QLatin1Char(',') + fixed(keyPoints.back().longitude, 4) +
            QLatin1Char('|');
    // Inner points get 3 decimals, coarser than the 4 of the end points. With only two key points
    // the text ends in the separator.
    for (size_t i = 1; i + 1 < keyPoints.size(); ++i) {
        if (i > 1)
            text += QLatin1Char('|');
        text += fixed(keyPoints[i].latitude, 3) + QLatin1Char(',') + fixed(keyPoints[i].longitude, 3);
    }
    return text;
}

QString hashKeyPoints(const std::vector<GeoPoint> &keyPoints, double routeLength)
{
    if (keyPoints.empty())
        return {};
    return sha256Hex(keyPointsText(keyPoints, routeLength).toUtf8()).left(16);
}

QString generateSimpleHash(const std::vector<GeoPoint> &points)
{
    if (points.empty())
        return {};
    // The distances summed are whole metres, so the length ends in ".0", as in "1234.0".
    return fixed(points.front().latitude, 4) + QLatin1Char(',') + fixed(points.front().longitude, 4) +
           QLatin1Char('|') + fixed(points.back().latitude, 4) + QLatin1Char(',') +
           fixed(points.back().longitude, 4) + QLatin1Char('|') + fixed(calculateRouteLength(points), 1);
}

} // namespace route

QString generateHashForTrainingSessionRoute(const TrainingSession &session)
{
    if (!session.hasPositionSamples())
        return {};
    const std::vector<GeoPoint> points = route::extractAllPositions(session);
    if (points.empty())
        return {};
    if (points.size() < 10)
        return route::generateSimpleHash(points);
    // The length comes from the full list, not from the key points, whose straight lines would cut
    // corners.
    return route::hashKeyPoints(route::reduceRouteToKeyPoints(points), route::calculateRouteLength(points));
}

std::optional<GeoPoint> startOfSessionOrDefault(const TrainingSession &session)
{
    if (session.sessions.empty() || session.sessions.front().laps.empty())
        return std::nullopt;
    const Lap &lap = session.sessions.front().laps.front();
    if (lap.positionSamples.isEmpty())
        return std::nullopt;
    const GeoPosition &p = lap.positionSamples.entries().front().second;
    return GeoPoint{p.lat, p.lng};
}

} // namespace zavoriz
