#pragma once

#include "platform/map_tile_cache.h"
#include "platform/map_tile_fetcher.h"
#include "platform/map_tiles.h"
#include "training/components/map/map_shapes.h"

#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QVariantList>
#include <QWidget>

class QLabel;
class QTimer;

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

// A slippy map: 256-pixel Web Mercator tiles of the configured server under lines and round
// markers, with drag to pan, wheel and double-click zoom (zoom 3 to 18), camera moves and fits
// to bounds, taps reported as points, markers with tooltips, lines with a hover hit test, and an
// attribution text that opens the map data's licence page. Without tiles (offline, failed tiles)
// the lines and markers still draw, on a plain background of the style's colour. Tiles load on
// a fetcher of its own and stop loading when they leave the view or the view is hidden. The
// tiles and lines are kept as one picture between changes, so moving a marker repaints only the
// markers over it. UI thread.
class TileMapWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr double minZoom = 3;
    static constexpr double maxZoom = 18;

    // The cache every map shares unless given its own: the one of the current cache folder.
    static std::shared_ptr<MapTileCache> sharedTileCache();

    explicit TileMapWidget(QWidget *parent = nullptr);
    TileMapWidget(MapTileSettings settings, std::shared_ptr<MapTileCache> cache, QWidget *parent = nullptr);
    ~TileMapWidget() override;

    LatLng centre() const { return m_centre; }
    double zoom() const { return m_zoom; }
    TileStyle tileStyle() const { return m_style; }
    MapTileFetcher &fetcher() const { return *m_fetcher; }
    const std::vector<MapPolyline> &polylines() const { return m_polylines; }
    const std::vector<MapMarker> &markerLayer(int layer) const;
    // The markers of every layer, bottom layer first.
    std::vector<MapMarker> allMarkers() const;
    // Whether the view has been drawn at its size once (camera moves before that are kept and
    // applied then).
    bool hasDrawn() const { return m_drawn; }

    QPointF toScreen(const LatLng &point) const;
    LatLng toLatLng(const QPointF &screen) const;
    // The hit values of the lines within half the hit width (at least `minHitWidth` pixels) of
    // a point, topmost first.
    QVariantList polylinesAt(const QPointF &screen) const;
    // The top marker under a point: its layer and index.
    std::optional<std::pair<int, int>> markerAt(const QPointF &screen) const;

    void setTileStyle(TileStyle style);
    // Camera: the zoom is kept within 3 to 18.
    void moveCamera(const LatLng &centre, double zoom);
    // Shows the bounds inside an inset of `inset` pixels, at the largest zoom from
    // max(minZoomBound, 3) to 18 that fits. Waits for the first drawing when not yet sized.
    void fitBounds(const LatLngBounds &bounds, double inset, double minZoomBound = 0);
    void zoomIn(double step) { moveCamera(m_centre, m_zoom + step); }
    void zoomOut(double step) { moveCamera(m_centre, m_zoom - step); }

    void setPolylines(std::vector<MapPolyline> lines);
    // Layers draw in ascending order over the lines.
    void setMarkerLayer(int layer, std::vector<MapMarker> markers);
    void setAttribution(const QString &text, const QString &url);
    // Hover reports (hoveredLinesChanged) for lines with a hit value.
    void setPolylineHitTesting(bool enabled, double minHitWidth = 10);

signals:
    void cameraChanged();
    void tapped(const zavoriz::LatLng &point, const QPoint &globalPosition);
    void markerTapped(int layer, int index, const QPoint &globalPosition);
    void hoveredLinesChanged(const QVariantList &values);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct PendingFit {
        LatLngBounds bounds;
        double inset = 0;
        double minZoomBound = 0;
    };

    void onTileLoaded(const TileKey &key, const QByteArray &bytes);
    void invalidateBase();
    void paintBase();
    void projectLines();
    void applyPendingFit();
    void zoomAround(const QPointF &screen, double newZoom);
    QRectF attributionRect() const;
    void updateHover(const QPointF &screen, const QPoint &global);
    void setHoveredLines(const QVariantList &values);
    // The tooltip of the marker `which` (layer, index), just above it, for 5 s at most.
    void showMarkerTip(const MapMarker &marker, std::pair<int, int> which);
    void hideMarkerTip();

    MapTileFetcher *m_fetcher = nullptr;
    QString m_licenceUrl;
    QString m_attribution = QStringLiteral("OpenStreetMap contributors");
    LatLng m_centre;
    double m_zoom = 14;
    TileStyle m_style = TileStyle::Dark;
    std::vector<MapPolyline> m_polylines;
    std::vector<std::vector<QPointF>> m_projected; // world pixels at m_projectedZoom
    double m_projectedZoom = -1;
    std::map<int, std::vector<MapMarker>> m_markers;
    QCache<TileKey, QImage> m_images;
    QPixmap m_base;
    bool m_baseDirty = true;
    bool m_drawn = false;
    std::optional<PendingFit> m_pendingFit;
    std::optional<PendingFit> m_fitted; // the last fit, until the camera moves otherwise
    bool m_hitTesting = false;
    double m_minHitWidth = 10;
    QVariantList m_hovered;
    QLabel *m_markerTip = nullptr;
    QTimer *m_markerTipTimer = nullptr;
    std::pair<int, int> m_markerTipFor{-1, -1};
    QPointF m_pressPosition;
    QPointF m_lastDrag;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace zavoriz
