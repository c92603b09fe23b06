/*
 * Provides the hash of a geographic point, consistent with its equality, and the ellipsoidal
 * distance between two points, computed with GeographicLib.
 */
#include "training/routes/geo_point.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace zavoriz {

size_t qHash(const GeoPoint &point, size_t seed)
{
    // +0.0 and -0.0 are equal points, so they must hash alike.
    const double lat = point.latitude == 0 ? 0.0 : point.latitude;
    const double lng = point.longitude == 0 ? 0.0 : point.longitude;
    return ::qHashMulti(seed, lat, lng);
}

double geodesicDistance(const GeoPoint &a, const GeoPoint &b)
{
    if (a == b)
        return 0;
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, metres);
    // Coordinates such as NaN end here, so that one bad point cannot spoil a summed route length.
    if (!std::isfinite(metres))
        return 0;
    return std::round(metres);
}

} // namespace zavoriz
