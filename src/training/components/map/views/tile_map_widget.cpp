/*
 * Draws a pannable, zoomable tile map as two layers of work: a cached pixmap with the tiles and
 * lines, and the markers and attribution painted over it on every paint event. Changes to the
 * camera, style, lines, size or arriving tiles mark the pixmap dirty, and the next paint rebuilds
 * it, asking the fetcher for tiles found in neither the image cache nor its own. Drag, wheel,
 * double click and fits all reach the camera through `moveCamera`, which keeps it in range and
 * announces changes. Screen positions are world pixels at the current zoom, taken relative to the
 * centre and shifted by half the widget's size; painting, hit tests and taps share that rule. Fits
 * wait until the first paint, when the widget has its real size.
 */
#include "training/components/map/views/tile_map_widget.h"

#include "common_components/theme/theme_fonts.h"
#include "platform/url_opener.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// A press becomes a drag only once the pointer is more than this far from where it went down, so a
// slightly shaky click still counts as a tap.
constexpr double tapSlopPixels = 4;
constexpr int markerTooltipMs = 5000;

QColor plainMapBackground(TileStyle style)
{
    return style == TileStyle::Dark ? QColor(0x1d, 0x20, 0x26) : QColor(0xea, 0xea, 0xe4);
}

// The distance from p to the segment a-b in pixels.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    // Projects p onto the line through a and b and clamps the result to the segment. With a (0,0)
    // and b (10,0), p (5,3) gives t 0.5 and distance 3, while p (14,3) gives t 1.4, clamped to 1,
    // so the distance is measured to b and is 5.
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // Both ends coincide, as for a line of one point: the division below would be by zero, so the
    // plain distance to that point is the answer.
    if (length2 <= 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    const QPointF nearest = a + ab * t;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

std::shared_ptr<MapTileCache> TileMapWidget::sharedTileCache()
{
    // The cache of the current cache folder: a cache kept from another folder (a home that has
    // gone, as between test cases) would keep answering from and writing to that one.
    static std::shared_ptr<MapTileCache> cache;
    const QString directory = MapTileCache::defaultDirectory();
    // Replacing the pointer does not pull the old cache from under its other holders, since
    // ownership is shared; only later callers get the new one.
    if (!cache || cache->directory() != directory)
        cache = std::make_shared<MapTileCache>(directory);
    return cache;
}

TileMapWidget::TileMapWidget(QWidget *parent)
    : TileMapWidget(MapTileSettings::fromEnvironment(), sharedTileCache(), parent)
{
}

// The licence address is copied in the initialiser list, before the body moves `settings` into the
// fetcher.
TileMapWidget::TileMapWidget(MapTileSettings settings, std::shared_ptr<MapTileCache> cache, QWidget *parent)
    : QWidget(parent), m_licenceUrl(settings.licenceUrl)
{
    setObjectName(QStringLiteral("TileMapWidget"));
    m_fetcher = new MapTileFetcher(std::move(settings), std::move(cache), this);
    // Images are inserted at the default cost of 1, so this is a limit of 256 decoded tiles, after
    // which the least recently used are dropped.
    m_images.setMaxCost(256);
    // Without tracking, Qt sends move events only while a button is held, and hover tips and line
    // highlights would not appear.
    setMouseTracking(true);
    // Promises Qt that every pixel is painted, so it does not clear the background first. The
    // pixmap, filled edge to edge in `paintBase`, keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    connect(m_fetcher, &MapTileFetcher::tileLoaded, this, &TileMapWidget::onTileLoaded);
    // A moved camera moves the markers away from the tip.
    connect(this, &TileMapWidget::cameraChanged, this, &TileMapWidget::hideMarkerTip);
}

// The fetcher is a child, deleted by the QWidget base only after this class's members are gone, so
// its loads are stopped here while those members still exist.
TileMapWidget::~TileMapWidget() { m_fetcher->abortAll(); }

// Returns a reference, so an unknown layer needs an empty list that outlives the call. Using
// `find` rather than `[]` also keeps a mere look from creating the layer. The reference is good
// only until that layer is set again.
const std::vector<MapMarker> &TileMapWidget::markerLayer(int layer) const
{
    static const std::vector<MapMarker> none;
    const auto it = m_markers.find(layer);
    return it == m_markers.end() ? none : it->second;
}

std::vector<MapMarker> TileMapWidget::allMarkers() const
{
    std::vector<MapMarker> all;
    for (const auto &[layer, markers] : m_markers)
        all.insert(all.end(), markers.begin(), markers.end());
    return all;
}

// The centre lands in the middle of the widget: in a view 400 wide, a point 30 world pixels east
// of the centre is at x 230. `toLatLng` is the inverse and must change along with it.
QPointF TileMapWidget::toScreen(const LatLng &point) const
{
    const QPointF middle = webmercator::project(m_centre, m_zoom);
    return webmercator::project(point, m_zoom) - middle + QPointF(width() / 2.0, height() / 2.0);
}

LatLng TileMapWidget::toLatLng(const QPointF &screen) const
{
    const QPointF middle = webmercator::project(m_centre, m_zoom);
    return webmercator::unproject(middle + screen - QPointF(width() / 2.0, height() / 2.0), m_zoom);
}

QVariantList TileMapWidget::polylinesAt(const QPointF &screen) const
{
    QVariantList hits;
    // Only refreshes the projection cache, which may be stale if nothing was painted since the
    // last change. Afterwards `m_projected[i]` belongs to `m_polylines[i]`.
    const_cast<TileMapWidget *>(this)->projectLines();
    const QPointF offset = webmercator::project(m_centre, m_zoom) - QPointF(width() / 2.0, height() / 2.0);
    const QPointF world = screen + offset;
    // Runs backwards because later lines are painted over earlier ones, so the topmost hit comes
    // first. Lines without a hit value are passed over, and a value shared by several lines is
    // reported once.
    for (size_t i = m_polylines.size(); i-- > 0;) {
        const MapPolyline &line = m_polylines[i];
        if (!line.hitValue.isValid())
            continue;
        const double reach = std::max(m_minHitWidth, line.width) / 2.0;
        const auto &points = m_projected[i];
        bool hit = points.size() == 1 && segmentDistance(world, points[0], points[0]) <= reach;
        for (size_t k = 1; !hit && k < points.size(); ++k)
            hit = segmentDistance(world, points[k - 1], points[k]) <= reach;
        if (hit && !hits.contains(line.hitValue))
            hits << line.hitValue;
    }
    return hits;
}

std::optional<std::pair<int, int>> TileMapWidget::markerAt(const QPointF &screen) const
{
    // Layers and the markers in them are searched in the reverse of the painting order, so the
    // marker seen on top wins. A marker of diameter 24 with border 1 is hit within 13 pixels of
    // its centre.
    for (auto layer = m_markers.rbegin(); layer != m_markers.rend(); ++layer)
        for (int i = int(layer->second.size()) - 1; i >= 0; --i) {
            const MapMarker &marker = layer->second[size_t(i)];
            const QPointF at = toScreen(marker.point);
            if (std::hypot(screen.x() - at.x(), screen.y() - at.y()) <= marker.diameter / 2.0 + marker.borderWidth)
                return std::make_pair(layer->first, i);
        }
    return std::nullopt;
}

void TileMapWidget::setTileStyle(TileStyle style)
{
    if (style == m_style)
        return;
    // Loads for the old style are no longer wanted. Decoded images can stay, since their keys
    // carry the style, and switching back may find them again.
    m_style = style;
    m_fetcher->abortAll();
    invalidateBase();
}

void TileMapWidget::moveCamera(const LatLng &centre, double zoom)
{
    // The latitude stops at the edge of the projection, while the longitude wraps around: 190
    // becomes -170.
    const LatLng clampedCentre{std::clamp(centre.lat, -webmercator::maxLatitude, webmercator::maxLatitude),
                               std::remainder(centre.lng, 360.0)};
    const double clampedZoom = std::clamp(zoom, minZoom, maxZoom);
    m_fitted.reset(); // the camera is placed now, by the user or the code: a resize keeps it
    // An unchanged camera causes no repaint and no signal, though the fit has been dropped above
    // even then.
    if (clampedCentre == m_centre && clampedZoom == m_zoom)
        return;
    m_centre = clampedCentre;
    m_zoom = clampedZoom;
    invalidateBase();
    emit cameraChanged();
}

void TileMapWidget::fitBounds(const LatLngBounds &bounds, double inset, double minZoomBound)
{
    if (!bounds.valid)
        return;
    // A newer fit replaces one still waiting. Before the first paint the widget's size is not
    // final, and a zoom computed from it would be wrong, so `paintEvent` applies the fit instead.
    m_pendingFit = PendingFit{bounds, inset, minZoomBound};
    if (m_drawn)
        applyPendingFit();
}

void TileMapWidget::applyPendingFit()
{
    if (!m_pendingFit || width() <= 0 || height() <= 0)
        return;
    const PendingFit fit = *m_pendingFit;
    // Cleared before the camera moves, because `moveCamera` emits a signal and a listener may ask
    // for another fit, which must not be wiped out here.
    m_pendingFit.reset();
    const double lower = std::max(fit.minZoomBound, minZoom);
    moveCamera(webmercator::centreOf(fit.bounds), webmercator::zoomToFit(fit.bounds, size(), fit.inset, lower, maxZoom));
    // Has to come after `moveCamera`, which resets `m_fitted`. Set earlier, it would be lost and
    // the next resize would not fit again.
    m_fitted = fit;
}

void TileMapWidget::setPolylines(std::vector<MapPolyline> lines)
{
    m_polylines = std::move(lines);
    // No real zoom is negative, so this forces a new projection. `projectLines` otherwise compares
    // only zoom and line count, and would keep the old points for new lines of the same number.
    m_projectedZoom = -1;
    invalidateBase();
}

void TileMapWidget::setMarkerLayer(int layer, std::vector<MapMarker> markers)
{
    m_markers[layer] = std::move(markers);
    // The tip told of a marker that may be gone or elsewhere now.
    if (layer == m_markerTipFor.first)
        hideMarkerTip();
    // The pixmap stays valid, as markers are not part of it; this is what makes a moving cursor
    // cheap.
    update();
}

void TileMapWidget::setAttribution(const QString &text, const QString &url)
{
    m_attribution = text;
    m_licenceUrl = url;
    update();
}

void TileMapWidget::setPolylineHitTesting(bool enabled, double minHitWidth)
{
    m_hitTesting = enabled;
    m_minHitWidth = minHitWidth;
}

void TileMapWidget::onTileLoaded(const TileKey &key, const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return; // not decodable: the tile stays blank
    // The cache takes ownership of the image. Tiles of another style are kept too, but only one of
    // the current style calls for a repaint.
    m_images.insert(key, new QImage(std::move(image)));
    if (key.style == m_style)
        invalidateBase();
}

void TileMapWidget::invalidateBase()
{
    m_baseDirty = true;
    update();
}

void TileMapWidget::projectLines()
{
    // World pixels depend on the zoom but not on the centre, so panning reuses the projected
    // points and only the offset changes.
    if (m_projectedZoom == m_zoom && m_projected.size() == m_polylines.size())
        return;
    m_projected.assign(m_polylines.size(), {});
    for (size_t i = 0; i < m_polylines.size(); ++i) {
        const auto &points = m_polylines[i].points;
        auto &projected = m_projected[i];
        projected.reserve(points.size());
        // The first and last points are kept whatever their distance, so a line keeps both ends.
        // Two points at the same place therefore stay two, a segment of zero length.
        for (size_t k = 0; k < points.size(); ++k) {
            const QPointF p = webmercator::project(points[k], m_zoom);
            // Points less than half a pixel from the last one kept add nothing to the line.
            if (!projected.empty() && k + 1 < points.size() && std::abs(p.x() - projected.back().x()) < 0.5
                && std::abs(p.y() - projected.back().y()) < 0.5)
                continue;
            projected.push_back(p);
        }
    }
    m_projectedZoom = m_zoom;
}

void TileMapWidget::paintBase()
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: a view of 400 by 300 at ratio 2 needs 800 by 600.
    // Setting the ratio on it lets the painting below use widget coordinates.
    if (m_base.size() != size() * ratio)
        m_base = QPixmap(size() * ratio);
    m_base.setDevicePixelRatio(ratio);
    m_base.fill(plainMapBackground(m_style));
    QPainter painter(&m_base);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QSet<TileKey> shown;
    for (const webmercator::VisibleTile &tile : webmercator::visibleTiles(m_style, m_centre, m_zoom, size())) {
        shown.insert(tile.key);
        const QImage *image = m_images.object(tile.key);
        if (!image) {
            // Tries the decoded images, then the fetcher's cached bytes, then a request whose
            // answer comes back through `onTileLoaded`. Cached bytes that do not decode are not
            // requested again, and the tile shows the plain background.
            if (const auto bytes = m_fetcher->cached(tile.key)) {
                QImage decoded;
                if (decoded.loadFromData(*bytes)) {
                    m_images.insert(tile.key, new QImage(std::move(decoded)));
                    // The cache owns the image now, so it is looked up again. The pointer is used
                    // at once, before another insert could evict it.
                    image = m_images.object(tile.key);
                }
            } else {
                m_fetcher->request(tile.key);
            }
        }
        if (image)
            painter.drawImage(tile.rect, *image);
    }
    m_fetcher->retainOnly(shown);

    projectLines();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF offset = webmercator::project(m_centre, m_zoom) - QPointF(width() / 2.0, height() / 2.0);
    // The lines are stored in world pixels; moving the painter by the view's top left corner puts
    // them on the screen without touching each point.
    painter.translate(-offset);
    for (size_t i = 0; i < m_polylines.size(); ++i) {
        const MapPolyline &line = m_polylines[i];
        const auto &points = m_projected[i];
        if (points.empty())
            continue;
        const Qt::PenCapStyle cap = line.roundCaps ? Qt::RoundCap : Qt::FlatCap;
        const Qt::PenJoinStyle join = line.roundCaps ? Qt::RoundJoin : Qt::MiterJoin;
        auto stroke = [&](const QColor &colour, double width) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, cap, join));
            if (points.size() == 1)
                painter.drawPoint(points[0]);
            else
                painter.drawPolyline(points.data(), int(points.size()));
        };
        // The border is a wider stroke beneath the line: width 4 with border 2 draws 8 first, then
        // 4 over it, leaving 2 visible on each side.
        if (line.borderWidth > 0 && line.borderColor.isValid())
            stroke(line.borderColor, line.width + 2 * line.borderWidth);
        stroke(line.color, line.width);
    }
    m_baseDirty = false;
}

// The box sits in the bottom right corner with 6 pixels beside the text and 3 above and below.
// Painting and the tap test both use it, so its font size must match the one set in `paintEvent`.
QRectF TileMapWidget::attributionRect() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(m_attribution) + 12;
    const double h = metrics.height() + 6;
    return {width() - w, height() - h, w, h};
}

void TileMapWidget::paintEvent(QPaintEvent *)
{
    // The first paint is the earliest moment the size can be relied on. The waiting fit runs
    // before the pixmap is built, so the map does not first appear at the old camera.
    if (!m_drawn && width() > 0 && height() > 0) {
        m_drawn = true;
        applyPendingFit();
    }
    if (m_baseDirty || m_base.isNull())
        paintBase();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_base);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &[layer, markers] : m_markers)
        for (const MapMarker &marker : markers) {
            const QPointF at = toScreen(marker.point);
            const double r = marker.diameter / 2.0;
            // Skips markers wholly outside the view, with 4 pixels to spare for the border: one of
            // diameter 16 is left out once its centre is more than 12 pixels beyond an edge.
            if (at.x() < -r - 4 || at.y() < -r - 4 || at.x() > width() + r + 4 || at.y() > height() + r + 4)
                continue;
            painter.setPen(marker.borderWidth > 0 ? QPen(marker.borderColor, marker.borderWidth) : QPen(Qt::NoPen));
            painter.setBrush(marker.fill);
            painter.drawEllipse(at, r, r);
            if (marker.dotDiameter > 0) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(marker.dotColor);
                painter.drawEllipse(at, marker.dotDiameter / 2.0, marker.dotDiameter / 2.0);
            }
            if (!marker.letter.isEmpty()) {
                QFont font = this->font();
                font.setBold(true);
                // The letter scales with its marker but stays readable: diameter 24 gives 13
                // pixels, and small markers get at least 8.
                font.setPixelSize(std::max(8, int(marker.diameter * 0.55)));
                painter.setFont(font);
                painter.setPen(marker.letterColor);
                painter.drawText(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), Qt::AlignCenter, marker.letter);
            }
        }
    if (!m_attribution.isEmpty()) {
        const QRectF box = attributionRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRect(box);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(QColor(0x1a, 0x1a, 0x1a));
        painter.drawText(box, Qt::AlignCenter, m_attribution);
    }
}

void TileMapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    invalidateBase();
    // A camera fitted to bounds stays fitted while the view grows or shrinks (a window snapped to
    // half the screen, a page settling), until the camera is moved.
    if (m_fitted && !m_pendingFit)
        m_pendingFit = m_fitted;
    if (m_drawn)
        applyPendingFit();
}

void TileMapWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding aborted the loads, and only `paintBase` requests tiles, so the pixmap has to be
    // rebuilt even if nothing else changed.
    invalidateBase();
}

void TileMapWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    hideMarkerTip();
    m_fetcher->abortAll(); // loads resume when the view is drawn again
}

void TileMapWidget::mousePressEvent(QMouseEvent *event)
{
    hideMarkerTip();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = m_lastDrag = event->position();
}

void TileMapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && std::hypot(at.x() - m_pressPosition.x(), at.y() - m_pressPosition.y()) > tapSlopPixels)
            m_dragging = true;
        if (m_dragging) {
            // Moving the pointer right moves the centre left by the same world pixels, so the
            // ground follows the pointer. `m_lastDrag` still holds the press position at the first
            // step, so the distance within the slop is made up.
            const QPointF middle = webmercator::project(m_centre, m_zoom) - (at - m_lastDrag);
            m_lastDrag = at;
            moveCamera(webmercator::unproject(middle, m_zoom), m_zoom);
        }
        // No hover work while the button is held, whether or not the drag has started.
        return;
    }
    updateHover(at, event->globalPosition().toPoint());
}

void TileMapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // The end of a drag is not a tap, so neither the markers nor the attribution react to it.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    const QPointF at = event->position();
    const QPoint global = event->globalPosition().toPoint();
    if (!m_attribution.isEmpty() && attributionRect().contains(at)) {
        UrlOpener::open(m_licenceUrl);
        return;
    }
    // A marker that is not clickable does not swallow the tap; it goes on as a tap on the map at
    // that point.
    if (const auto marker = markerAt(at); marker && markerLayer(marker->first)[size_t(marker->second)].clickable) {
        emit markerTapped(marker->first, marker->second, global);
        return;
    }
    emit tapped(toLatLng(at), global);
}

void TileMapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // `m_pressed` is left unset, so the release that ends the double click is not reported as a
    // second tap. The first click has already been reported as one.
    if (event->button() == Qt::LeftButton)
        zoomAround(event->position(), m_zoom + 1);
}

void TileMapWidget::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 units and changes the zoom by half a level; finer devices send
    // less, so 60 gives a quarter.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAround(event->position(), m_zoom + steps * 0.5);
    // Accepted even without vertical movement, so a scrolling parent does not move while the
    // pointer is over the map.
    event->accept();
}

void TileMapWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hideMarkerTip();
    setHoveredLines({});
    unsetCursor();
}

void TileMapWidget::zoomAround(const QPointF &screen, double newZoom)
{
    // Clamped here as well as in `moveCamera`, because the new centre is computed for this zoom.
    // At 18, a step to 19 would otherwise shift the map while the zoom stood still.
    newZoom = std::clamp(newZoom, minZoom, maxZoom);
    const LatLng under = toLatLng(screen);
    const QPointF fromMiddle = screen - QPointF(width() / 2.0, height() / 2.0);
    // Picks the centre that leaves the place under the pointer where it is: if the pointer is 100
    // pixels right of the middle, the centre lies 100 world pixels left of that place at the new
    // zoom.
    const QPointF middle = webmercator::project(under, newZoom) - fromMiddle;
    moveCamera(webmercator::unproject(middle, newZoom), newZoom);
}

void TileMapWidget::updateHover(const QPointF &screen, const QPoint &global)
{
    bool clickable = false;
    if (const auto marker = markerAt(screen)) {
        const MapMarker &m = markerLayer(marker->first)[size_t(marker->second)];
        clickable = m.clickable;
        if (!m.tooltip.isEmpty())
            showMarkerTip(m, *marker);
        else
            hideMarkerTip();
    } else {
        hideMarkerTip();
    }
    if (m_hitTesting) {
        const QVariantList hits = polylinesAt(screen);
        setHoveredLines(hits);
        // Either a clickable marker or a line under the pointer is enough for the hand cursor.
        clickable = clickable || !hits.isEmpty();
    }
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    Q_UNUSED(global);
}

void TileMapWidget::showMarkerTip(const MapMarker &marker, std::pair<int, int> which)
{
    if (!m_markerTip) {
        // Its own small window, so it may stand above the map's top edge; the same dark box in
        // either theme.
        m_markerTip = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_markerTip->setObjectName(QStringLiteral("markerTooltip"));
        m_markerTip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_markerTip->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_markerTip->setTextFormat(Qt::PlainText);
        m_markerTip->setFont(monoFont(11));
        m_markerTip->setContentsMargins(8, 6, 8, 6);
        m_markerTip->setAutoFillBackground(true);
        QPalette palette = m_markerTip->palette();
        palette.setColor(QPalette::Window, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::WindowText, Qt::white);
        m_markerTip->setPalette(palette);
        m_markerTipTimer = new QTimer(this);
        m_markerTipTimer->setSingleShot(true);
        m_markerTipTimer->setInterval(markerTooltipMs);
        connect(m_markerTipTimer, &QTimer::timeout, this, &TileMapWidget::hideMarkerTip);
    }
    // Staying on the same marker neither moves the tip nor gives it another 5 s.
    if (m_markerTip->isVisible() && m_markerTipFor == which)
        return;
    m_markerTipFor = which;
    m_markerTip->setText(marker.tooltip);
    m_markerTip->adjustSize();
    const QPointF at = toScreen(marker.point);
    const QPoint top =
        mapToGlobal(QPoint(int(std::lround(at.x())), int(std::floor(at.y() - marker.diameter / 2.0))));
    // Centred over the marker with a gap of 4: a tip 30 high over a marker whose top is at y 200
    // goes to y 166.
    QPoint place(top.x() - m_markerTip->width() / 2, top.y() - 4 - m_markerTip->height());
    // Below the marker only where the screen has no room above it.
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (place.y() < room.top())
            place.setY(int(std::ceil(top.y() + marker.diameter)) + 4);
        // The inner `max` keeps the upper limit from falling below the lower one when the tip is
        // wider than the screen, which `std::clamp` does not allow.
        place.setX(
            std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - m_markerTip->width())));
    }
    m_markerTip->move(place);
    m_markerTip->show();
    m_markerTip->raise();
    m_markerTipTimer->start();
}

// Runs on each camera change, often before any tip was made, hence the null checks.
void TileMapWidget::hideMarkerTip()
{
    if (m_markerTip)
        m_markerTip->hide();
    if (m_markerTipTimer)
        m_markerTipTimer->stop();
}

void TileMapWidget::setHoveredLines(const QVariantList &values)
{
    // Mouse moves arrive far more often than the hovered lines change; listeners hear only of
    // changes.
    if (values == m_hovered)
        return;
    m_hovered = values;
    emit hoveredLinesChanged(values);
}

} // namespace zavoriz

#include "moc_tile_map_widget.cpp"
