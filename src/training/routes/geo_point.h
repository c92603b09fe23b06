#pragma once

#include <QHash>

#include <cstddef>
#include <functional>

namespace zavoriz {

// A geographic point, latitude then longitude in degrees. Equal when both coordinates are.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

size_t qHash(const GeoPoint &point, size_t seed = 0);

// The geodesic distance in metres between two points on the WGS-84 ellipsoid, rounded to the
// nearest whole metre (halves away from zero); a result that is not finite counts as 0.
double geodesicDistance(const GeoPoint &a, const GeoPoint &b);

} // namespace zavoriz

template <> struct std::hash<zavoriz::GeoPoint> {
    size_t operator()(const zavoriz::GeoPoint &p) const noexcept { return zavoriz::qHash(p); }
};
