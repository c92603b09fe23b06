#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <vector>

namespace zavoriz {

// A geographic point of the map kit: latitude and longitude in degrees.
struct LatLng {
    double lat = 0;
    double lng = 0;
    bool operator==(const LatLng &) const = default;
};

// A latitude/longitude box; empty until a point is added.
struct LatLngBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool valid = false;

    void extend(const LatLng &point);
    LatLng centre() const { return {(south + north) / 2, (west + east) / 2}; }
    double latitudeSpan() const { return north - south; }
    double longitudeSpan() const { return east - west; }
    // Widened on every side by `fraction` of its span (0.15 adds 15 % of the span north and south).
    LatLngBounds widened(double fraction) const;
    bool operator==(const LatLngBounds &) const = default;
};

// The basemap look of the tile server: its "dark_all" and "light_all" tile sets.
enum class TileStyle { Dark, Light };

// The path word of a style in the tile template ("dark_all", "light_all").
QString tileStylePath(TileStyle style);

// One 256-pixel tile of the Web Mercator pyramid.
struct TileKey {
    TileStyle style = TileStyle::Dark;
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey &) const = default;
};

size_t qHash(const TileKey &key, size_t seed = 0);

// Where tiles come from. The tile address is a template with the placeholders {s} (one of the
// subdomains "a" to "d"), {style} ("dark_all" or "light_all"), {z}, {x}, {y} and {r} (empty: no
// high-density tiles). Read from the environment of the process:
//   ZAVORIZ_MAP_TILE_URL     the template (default: the public basemap host over https)
//   ZAVORIZ_MAP_LICENCE_URL  the licence page of the map data that the attribution opens
//   ZAVORIZ_MAP_USER_AGENT   the User-Agent header of tile requests
// Immutable value; any thread.
struct MapTileSettings {
    QString urlTemplate;
    QString licenceUrl;
    QString userAgent;

    static MapTileSettings fromEnvironment();
    bool operator==(const MapTileSettings &) const = default;
};

// The address of one tile: the template with its placeholders filled in. The subdomain is
// chosen by the tile's position so that one tile always has one address.
QString tileUrl(const QString &urlTemplate, const TileKey &key);

// Web Mercator maths of the map view. World pixels: the whole world at zoom z is a square of
// 256 * 2^z pixels with (0, 0) at 85.05° N, 180° W. Pure functions.
namespace webmercator {

constexpr double tileSize = 256.0;
constexpr double maxLatitude = 85.0511287798066;

double worldSize(double zoom);
QPointF project(const LatLng &point, double zoom);
LatLng unproject(const QPointF &worldPixel, double zoom);

// The largest zoom, from minZoom to maxZoom (fractions allowed), at which the bounds fit in the
// viewport less `inset` pixels on every side; minZoom when the viewport is smaller than the inset.
double zoomToFit(const LatLngBounds &bounds, const QSizeF &viewport, double inset, double minZoom, double maxZoom);
// The centre that shows the bounds in the middle of the viewport (the centre of their projection).
LatLng centreOf(const LatLngBounds &bounds);

// A tile to draw and where: its rectangle in viewport pixels (scaled when the zoom has a fraction).
struct VisibleTile {
    TileKey key;
    QRectF rect;
};

// The tiles of the nearest whole zoom that cover a viewport of `viewport` pixels centred on
// `centre` at the (fractional) `zoom`, nearest to the centre first. Rows beyond the poles are
// left out; columns wrap around the antimeridian.
std::vector<VisibleTile> visibleTiles(TileStyle style, const LatLng &centre, double zoom, const QSizeF &viewport);

} // namespace webmercator

} // namespace zavoriz
