/*
 * Shows a training session's route on a tile map with selectors for intensity source and tile
 * style and zoom buttons. The selectors write to the map state, whose signals come back here to
 * redraw the lines, markers, camera and style, so the state and not the widgets decides what is
 * shown. Taps on the map go to the state as well, while the session and the current time come from
 * the details controller. The page's map and its full-screen copy share that controller, but each
 * has its own state and camera.
 */
#include "training/components/map/views/training_session_map.h"

#include "common_components/views/flow_layout.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/zavoriz_dialog.h"
#include "platform/map_tiles.h"
#include "training/components/map/training_session_map_state.h"
#include "training/components/map/views/map_controls.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/routes/generate_hash_for_training_session_route.h"

#include <QHBoxLayout>
#include <QPointer>

#include <algorithm>

namespace zavoriz {

namespace {

LatLng latLngOfPosition(const GeoPosition &p)
{
    return {p.lat, p.lng};
}

// Bounds win over centre and zoom when both are present. The two also differ later: a fit is
// repeated when the map is resized, a plain move is not.
void applyCamera(TileMapWidget &map, const SessionMapCamera &camera)
{
    if (camera.bounds)
        map.fitBounds(*camera.bounds, 50, 0);
    else
        map.moveCamera(camera.centre, camera.zoom);
}

// The size is the smaller of 90 % and the window less 96 (four times 24). A window 1000 wide gives
// 900, one 800 wide gives 704; the two rules meet at 960.
void showFullScreenMap(TrainingSessionDetailsController &controller, QWidget *context)
{
    QWidget *window = context->window();
    // The callback has to name the widget it is passed to, which does not exist yet, so it
    // captures this shared slot, filled right after construction. The QPointer turns null when the
    // widget is deleted, making a late call do nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *content = new TrainingSessionMap(controller, [holder] {
        if (*holder)
            if (ZavorizDialog *dialog = ZavorizDialog::topmost(*holder))
                dialog->dismiss();
    });
    *holder = content;
    // 90 % of the window, as far as the dialog's padding (24 each side) and its distance from
    // the window's edges (24 each side) leave room for: it does not scroll.
    content->setFixedSize(std::min(int(window->width() * 0.9), window->width() - 96),
                          std::min(int(window->height() * 0.9), window->height() - 96));
    ZavorizDialogOptions options;
    options.maxWidth = window->width();
    options.maxHeight = window->height();
    ZavorizDialog::show(content, context, options);
}

} // namespace

// Keeps a reference to the controller, which must outlive this widget. The signals are connected
// before the first `refreshKitStyle`, because the camera and style that call sets off arrive
// through them.
TrainingSessionMap::TrainingSessionMap(TrainingSessionDetailsController &controller,
                                       std::function<void()> onFullScreen, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("TrainingSessionMap"));
    m_state = new TrainingSessionMapState(controller, this);
    m_map = new TileMapWidget(this);
    m_map->setAttribution(QStringLiteral("OpenStreetMap contributors"),
                          MapTileSettings::fromEnvironment().licenceUrl);
    const TrainingSession &session = controller.session();
    // A starting view only, at the session's start or at 0, 0 without one; the first theme refresh
    // then asks for the whole route.
    if (const auto start = startOfSessionOrDefault(session))
        m_map->moveCamera({start->latitude, start->longitude}, 14);
    else
        m_map->moveCamera({0, 0}, 14);

    m_controls = new QWidget(this);
    // One row where the map is wide enough, more rows on a phone.
    auto *row = new FlowLayout(m_controls, 8, 8);
    m_sourceSelector = new IntensitySourceSelector(
        m_state->intensitySource(), offeredIntensitySources(session),
        [this](IntensitySource s) { m_state->setIntensitySource(s); }, m_controls);
    m_styleSelector = new TileStyleSelector(
        m_state->tileStyle(), [this](TileStyle s) { m_state->setTileStyle(s); }, m_controls);
    m_zoom = new ZoomControls([this](double step) { m_map->zoomIn(step); },
                              [this](double step) { m_map->zoomOut(step); },
                              onFullScreen ? std::move(onFullScreen) : std::function<void()>(), m_controls);
    row->addWidget(m_sourceSelector);
    row->addWidget(m_styleSelector);
    row->addWidget(m_zoom);
    // The available width is passed as a function, so it is worked out from the map's size at the
    // time it is asked for, not from the size during construction.
    m_placer = new MapControlsPlacer(m_controls, [this] { return width() - 32; });
    placeControls();

    connect(m_state, &TrainingSessionMapState::redrawRequested, this, &TrainingSessionMap::drawRoute);
    connect(m_state, &TrainingSessionMapState::intensitySourceChanged, this,
            [this] { m_sourceSelector->setSelected(m_state->intensitySource()); });
    connect(m_state, &TrainingSessionMapState::markersChanged, this,
            &TrainingSessionMap::drawSelectionMarkers);
    // May fire before the map has been painted; the tile map keeps such a fit and applies it at
    // its first paint.
    connect(m_state, &TrainingSessionMapState::cameraRequested, this,
            [this](const SessionMapCamera &camera) { applyCamera(*m_map, camera); });
    connect(m_state, &TrainingSessionMapState::tileStyleChanged, this, [this] {
        m_map->setTileStyle(m_state->tileStyle());
        m_styleSelector->setSelected(m_state->tileStyle());
    });
    connect(&controller, &TrainingSessionDetailsController::currentTimeChanged, this,
            &TrainingSessionMap::drawCursor);
    // The ends, the laps and the cursor's place are all computed from the session, so each is
    // stale once it changes, even if the current time is the same.
    connect(&controller, &TrainingSessionDetailsController::sessionChanged, this, [this] {
        drawFixedMarkers();
        drawCursor();
    });
    connect(m_map, &TileMapWidget::tapped, this, [this](const LatLng &point) { m_state->tap(point); });
    // The lap change markers are clickable only for their hand cursor and tooltip: they sit on the
    // route, so a tap on one is a tap on the map there.
    connect(m_map, &TileMapWidget::markerTapped, this, [this](int, int, const QPoint &global) {
        // The signal carries a layer, an index and a global position but no map point, so the
        // point is worked out from the position. The state then sees the same kind of tap as from
        // bare map.
        m_state->tap(m_map->toLatLng(QPointF(m_map->mapFromGlobal(global))));
    });

    drawFixedMarkers();
    drawCursor();
    drawSelectionMarkers();
    m_dark = !currentTheme().dark; // so that the first refresh applies the theme
    refreshKitStyle();
}

TrainingSessionMap::~TrainingSessionMap() = default;

// Returning early when the theme is the same matters for more than speed: applying it puts the
// camera back on the whole route and would undo the user's panning and zooming.
void TrainingSessionMap::refreshKitStyle()
{
    const bool dark = currentTheme().dark;
    if (dark == m_dark)
        return;
    // Set before `drawRoute`, which reads it to choose the line colours.
    m_dark = dark;
    m_state->applyTheme(dark); // tile style, route colour, and the camera on the whole route
    // The style may already have arrived through `tileStyleChanged`; setting it twice is harmless,
    // as the tile map ignores a style it already has.
    m_map->setTileStyle(m_state->tileStyle());
    m_styleSelector->setSelected(m_state->tileStyle());
    drawRoute();
}

void TrainingSessionMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The map is placed by hand, not by a layout, so that it fills the widget while the controls
    // lie over it. Its own resize event then repeats the last fit.
    m_map->setGeometry(rect());
    placeControls();
}

void TrainingSessionMap::placeControls()
{
    m_placer->place();
}

void TrainingSessionMap::drawRoute()
{
    m_map->setPolylines(m_state->routeLines(m_dark, currentTheme().primary));
}

// The end is added after the start and so covers it where a route returns to its beginning.
// Neither is clickable, so a tap on them counts as a tap on the map.
void TrainingSessionMap::drawFixedMarkers()
{
    const TrainingSession &session = m_controller.session();
    std::vector<MapMarker> ends;
    MapMarker start{routeStartPosition(session), 15, QColor(0xFF4CAF50u), Qt::white, 2};
    MapMarker end{routeEndPosition(session), 15, QColor(0xFFF44336u), Qt::white, 2};
    ends.push_back(start);
    ends.push_back(end);
    m_map->setMarkerLayer(StartEndLayer, std::move(ends));

    std::vector<MapMarker> laps;
    for (const LapChangeMarker &change : lapChangeMarkers(session)) {
        MapMarker marker{change.point, 12, QColor(0x21, 0x21, 0x21), Qt::white, 2};
        marker.tooltip = change.tooltip;
        marker.clickable = true;
        marker.value = change.lapNumber;
        laps.push_back(marker);
    }
    m_map->setMarkerLayer(LapChangeLayer, std::move(laps));
}

// The cursor is two discs at one place, 16 and 12 across with opposite colours, the smaller with a
// dot of 4 in its centre, so it stands out on light and dark ground.
void TrainingSessionMap::drawCursor()
{
    std::vector<MapMarker> position;
    std::vector<MapMarker> cursor;
    if (const auto &time = m_controller.currentTime())
        if (const auto found = findPositionAtTime(m_controller.session(), *time)) {
            position.push_back(MapMarker{latLngOfPosition(*found), 16, Qt::black, Qt::white, 2});
            MapMarker marker{latLngOfPosition(*found), 12, Qt::white, Qt::black, 2};
            marker.dotDiameter = 4;
            cursor.push_back(marker);
        }
    // Both layers are set even when the lists are empty, which is what removes the old cursor when
    // there is no current time or no position for it.
    m_map->setMarkerLayer(CurrentPositionLayer, std::move(position));
    m_map->setMarkerLayer(CurrentTimeLayer, std::move(cursor));
}

// Start and end are independent, so a selection with only its first point shows A alone. Where
// both overlap, B is on top, being added last. At 24 across, the letters come out 13 pixels high.
void TrainingSessionMap::drawSelectionMarkers()
{
    std::vector<MapMarker> markers;
    if (const auto &start = m_state->selectionStartMarker()) {
        MapMarker a{*start, 24, QColor(0xFFFFB5B5u), QColor(0, 0, 0, 60), 1};
        a.letter = QStringLiteral("A");
        markers.push_back(a);
    }
    if (const auto &end = m_state->selectionEndMarker()) {
        MapMarker b{*end, 24, QColor(0xFFB5D6FFu), QColor(0, 0, 0, 60), 1};
        b.letter = QStringLiteral("B");
        markers.push_back(b);
    }
    m_map->setMarkerLayer(SelectionLayer, std::move(markers));
}

// Registers how the details page gets its map; a session without position samples yields null
// instead of an empty map. The callback holds the controller by reference, so the controller has
// to live as long as the map.
void installTrainingSessionRouteMap()
{
    TrainingSessionDetails::setRouteMapFactory(
        [](TrainingSessionDetailsController &controller, QWidget *parent) -> QWidget * {
            if (!controller.session().hasPositionSamples())
                return nullptr;
            // The page's map opens the full-screen dialog; the dialog's own map closes it.
            auto holder = std::make_shared<QPointer<QWidget>>();
            // Uses the same slot as the full-screen map, since the callback needs this widget as
            // the dialog's context. If the map has been deleted by then, no dialog opens.
            auto *map = new TrainingSessionMap(
                controller,
                [&controller, holder] {
                    if (*holder)
                        showFullScreenMap(controller, *holder);
                },
                parent);
            *holder = map;
            return map;
        });
}

} // namespace zavoriz

#include "moc_training_session_map.cpp"
