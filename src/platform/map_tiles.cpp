/*
 * Holds the arithmetic between geographic points, world pixels and tile addresses, along with the
 * tile source settings. project() and unproject() are inverses within the latitude limit, and the
 * fitting, centring and tile-listing functions build on them. Fitting and centring work at zoom 0,
 * where the world is 256 pixels wide, since a zoom step merely doubles distances. The tile list
 * carries keys that tileUrl() can turn into addresses.
 */
#include "platform/map_tiles.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavoriz {

namespace {

// The public raster basemap with the "dark_all" and "light_all" sets on subdomains a to d.
constexpr const char *builtInTileUrl = "https://{s}.basemaps.cartocdn.com/{style}/{z}/{x}/{y}{r}.png";
constexpr const char *builtInLicenceUrl = "https://www.openstreetmap.org/copyright";
constexpr const char *builtInUserAgent = "Zavoriz TileMapWidget (app.zavoriz.desktop)";

// An unset, empty or blank variable gives the built-in value.
QString mapSetting(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

void LatLngBounds::extend(const LatLng &point)
{
    // The first point sets all four sides; otherwise the zero defaults would stretch the box to
    // latitude 0, longitude 0.
    if (!valid) {
        south = north = point.lat;
        west = east = point.lng;
        valid = true;
        return;
    }
    south = std::min(south, point.lat);
    north = std::max(north, point.lat);
    west = std::min(west, point.lng);
    east = std::max(east, point.lng);
}

// Latitudes 10 to 20 widened by 0.15 become 8.5 to 21.5. A box around a single point has no span
// and stays as it is.
LatLngBounds LatLngBounds::widened(double fraction) const
{
    LatLngBounds wide = *this;
    const double dLat = latitudeSpan() * fraction;
    const double dLng = longitudeSpan() * fraction;
    wide.south -= dLat;
    wide.north += dLat;
    wide.west -= dLng;
    wide.east += dLng;
    return wide;
}

QString tileStylePath(TileStyle style)
{
    return style == TileStyle::Light ? QStringLiteral("light_all") : QStringLiteral("dark_all");
}

// Hashes the same four fields that operator== compares, as the hash containers keyed by tiles
// require; a new field in TileKey belongs here too.
size_t qHash(const TileKey &key, size_t seed)
{
    return ::qHashMulti(seed, int(key.style), key.z, key.x, key.y);
}

MapTileSettings MapTileSettings::fromEnvironment()
{
    return {mapSetting("ZAVORIZ_MAP_TILE_URL", builtInTileUrl), mapSetting("ZAVORIZ_MAP_LICENCE_URL", builtInLicenceUrl),
            mapSetting("ZAVORIZ_MAP_USER_AGENT", builtInUserAgent)};
}

QString tileUrl(const QString &urlTemplate, const TileKey &key)
{
    static const char subdomains[] = {'a', 'b', 'c', 'd'};
    QString url = urlTemplate;
    // Neighbouring tiles land on different subdomains: x 5 and y 6 give 11 % 4 = 3, which is "d",
    // and x 6 gives "a".
    url.replace(QStringLiteral("{s}"), QString(QLatin1Char(subdomains[std::abs(key.x + key.y) % 4])));
    url.replace(QStringLiteral("{style}"), tileStylePath(key.style));
    url.replace(QStringLiteral("{z}"), QString::number(key.z));
    url.replace(QStringLiteral("{x}"), QString::number(key.x));
    url.replace(QStringLiteral("{y}"), QString::number(key.y));
    url.replace(QStringLiteral("{r}"), QString());
    return url;
}

namespace webmercator {

double worldSize(double zoom) { return tileSize * std::exp2(zoom); }

QPointF project(const LatLng &point, double zoom)
{
    const double size = worldSize(zoom);
    // The clamp keeps the tangent and logarithm below finite at the poles and y within the world
    // square.
    const double lat = std::clamp(point.lat, -maxLatitude, maxLatitude) * std::numbers::pi / 180.0;
    const double x = (point.lng + 180.0) / 360.0 * size;
    // At the equator the logarithm is 0, so y is half the size; at the northern limit it equals
    // pi, so y is 0. Y grows southwards.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

LatLng unproject(const QPointF &worldPixel, double zoom)
{
    const double size = worldSize(zoom);
    const double lng = worldPixel.x() / size * 360.0 - 180.0;
    // Undoes the y formula of project(): half the size gives n = 0 and latitude 0, and y = 0 gives
    // n = pi and about 85.05 degrees.
    const double n = std::numbers::pi * (1.0 - 2.0 * worldPixel.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {lat, lng};
}

double zoomToFit(const LatLngBounds &bounds, const QSizeF &viewport, double inset, double minZoom, double maxZoom)
{
    const double width = viewport.width() - 2 * inset;
    const double height = viewport.height() - 2 * inset;
    if (!bounds.valid || width <= 0 || height <= 0)
        return minZoom;
    // Spans in world pixels at zoom 0; each zoom step doubles them.
    const QPointF nw = project({bounds.north, bounds.west}, 0);
    const QPointF se = project({bounds.south, bounds.east}, 0);
    const double spanX = std::abs(se.x() - nw.x());
    const double spanY = std::abs(se.y() - nw.y());
    // The tighter of the two directions decides. A width of 1024 over a span of 64 pixels allows
    // log2(16) = zoom 4. A span of 0 sets no limit and avoids a division by zero, so a single
    // point gets maxZoom.
    double zoom = maxZoom;
    if (spanX > 0)
        zoom = std::min(zoom, std::log2(width / spanX));
    if (spanY > 0)
        zoom = std::min(zoom, std::log2(height / spanY));
    return std::clamp(zoom, minZoom, maxZoom);
}

LatLng centreOf(const LatLngBounds &bounds)
{
    // Halving in projected pixels matters because Mercator stretches towards the poles: for
    // latitudes 0 to 60 the middle is about 35.3, not the 30 that LatLngBounds::centre() gives.
    const QPointF nw = project({bounds.north, bounds.west}, 0);
    const QPointF se = project({bounds.south, bounds.east}, 0);
    return unproject((nw + se) / 2, 0);
}

std::vector<VisibleTile> visibleTiles(TileStyle style, const LatLng &centre, double zoom, const QSizeF &viewport)
{
    std::vector<VisibleTile> tiles;
    if (viewport.isEmpty())
        return tiles;
    // Zoom 3.4 uses the tiles of zoom 3, enlarged by 2^0.4 to about 338 pixels. The cap of 20 also
    // keeps the shift for count within an int.
    const int tileZoom = std::clamp(int(std::lround(zoom)), 0, 20);
    const double scale = std::exp2(zoom - tileZoom);
    const double shown = tileSize * scale; // pixels of one tile on screen
    const QPointF middle = project(centre, tileZoom) * scale;
    const QPointF origin = middle - QPointF(viewport.width() / 2, viewport.height() / 2);
    const int count = 1 << tileZoom;
    // Columns may run outside the world here. With origin x -100, width 800 and 256-pixel tiles
    // they go from -1 to 2. Taking ceil minus 1 leaves out a tile that would start exactly at the
    // right edge.
    const int firstColumn = int(std::floor(origin.x() / shown));
    const int lastColumn = int(std::ceil((origin.x() + viewport.width()) / shown)) - 1;
    const int firstRow = std::max(0, int(std::floor(origin.y() / shown)));
    const int lastRow = std::min(count - 1, int(std::ceil((origin.y() + viewport.height()) / shown)) - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // In C++ the remainder of a negative number is negative, so count is added: column -1
            // of 8 becomes 7.
            const int x = ((column % count) + count) % count;
            // Placed by the unwrapped column, so a viewport wider than the world gets the same key
            // several times at different places.
            const QRectF rect(column * shown - origin.x(), row * shown - origin.y(), shown, shown);
            tiles.push_back({{style, tileZoom, x, row}, rect});
        }
    const QPointF mid(viewport.width() / 2, viewport.height() / 2);
    // Squared distances sort like real ones without a root; the stable sort keeps row and column
    // order among equally distant tiles.
    std::stable_sort(tiles.begin(), tiles.end(), [&mid](const VisibleTile &a, const VisibleTile &b) {
        const QPointF da = a.rect.center() - mid;
        const QPointF db = b.rect.center() - mid;
        return QPointF::dotProduct(da, da) < QPointF::dotProduct(db, db);
    });
    return tiles;
}

} // namespace webmercator

} // namespace zavoriz
