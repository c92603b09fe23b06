/*
 * Keeps a map's taps, markers and camera in step with the selection held by the details
 * controller. Two taps become a start, an update and an end on the controller, and its change
 * signal comes back to be compared with the ends last seen. The flag for a selection in progress
 * is shared by both paths and decides whether such a change may move the camera. Lines and camera
 * positions are worked out from the controller's session on each request and not stored.
 */
#include "training/components/map/training_session_map_state.h"

#include "training/details_view/training_session_details_controller.h"
#include "training/routes/generate_hash_for_training_session_route.h"

namespace zavoriz {

namespace {

// A missing time and an invalid one both count as no end, so no number is made from an invalid
// date.
std::optional<qint64> msecsOf(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return std::nullopt;
    return time->toMSecsSinceEpoch();
}

} // namespace

// The seen ends start from the controller's present selection, so the first signal is compared
// with real values. The controller is held by reference and must stay alive while this object uses
// it.
TrainingSessionMapState::TrainingSessionMapState(TrainingSessionDetailsController &controller, QObject *parent)
    : QObject(parent), m_controller(controller), m_seenStart(controller.selectionStart()),
      m_seenEnd(controller.selectionEnd())
{
    connect(&controller, &TrainingSessionDetailsController::selectionChanged, this,
            &TrainingSessionMapState::onControllerSelectionChanged);
    connect(&controller, &TrainingSessionDetailsController::lapColorsChanged, this,
            &TrainingSessionMapState::redrawRequested);
    connect(&controller, &TrainingSessionDetailsController::sessionChanged, this,
            &TrainingSessionMapState::redrawRequested);
}

SessionMapCamera TrainingSessionMapState::routeCamera() const
{
    const TrainingSession &session = m_controller.session();
    const std::vector<LatLng> points = sessionPositions(session);
    SessionMapCamera camera;
    // Without positions the camera has no bounds and keeps the default zoom, centred on the
    // session's default start if there is one.
    if (points.empty()) {
        if (const auto start = startOfSessionOrDefault(session))
            camera.centre = {start->latitude, start->longitude};
        return camera;
    }
    // One point has no extent to fit, so it is centred at the default zoom.
    if (points.size() == 1) {
        camera.centre = points.front();
        return camera;
    }
    camera.bounds = boundsOf(points)->widened(0.15);
    camera.centre = camera.bounds->centre();
    return camera;
}

std::optional<SessionMapCamera> TrainingSessionMapState::selectionCamera() const
{
    const auto start = msecsOf(m_controller.selectionStart());
    const auto end = msecsOf(m_controller.selectionEnd());
    if (!start || !end)
        return std::nullopt;
    // Nothing strictly between the ends means no camera, and callers then leave the view as it is.
    const auto bounds = boundsOf(positionsBetween(m_controller.session(), *start, *end));
    if (!bounds)
        return std::nullopt;
    SessionMapCamera camera;
    camera.bounds = bounds->widened(0.10);
    camera.centre = camera.bounds->centre();
    return camera;
}

std::vector<MapPolyline> TrainingSessionMapState::routeLines(bool darkTheme, const QColor &primary) const
{
    RouteDrawingOptions options;
    options.source = m_source;
    options.darkTheme = darkTheme;
    options.hasLapColors = !m_controller.lapColors().empty();
    options.selectionStart = msecsOf(m_controller.selectionStart());
    options.selectionEnd = msecsOf(m_controller.selectionEnd());
    options.primary = primary;
    return buildRoutePolylines(m_controller.session(), options);
}

void TrainingSessionMapState::setIntensitySource(IntensitySource source)
{
    // Choosing the current source again sends no signals, so nothing is redrawn for it.
    if (source == m_source)
        return;
    m_source = source;
    emit intensitySourceChanged();
    emit redrawRequested();
}

void TrainingSessionMapState::setTileStyle(TileStyle style)
{
    if (style == m_tileStyle)
        return;
    m_tileStyle = style;
    emit tileStyleChanged();
}

// The redraw is requested even if the tile style stays the same, because the line colours depend
// on the theme too.
void TrainingSessionMapState::applyTheme(bool dark)
{
    setTileStyle(dark ? TileStyle::Dark : TileStyle::Light);
    emit redrawRequested();
    emit cameraRequested(routeCamera());
}

// The markers are reset before the controller is told. If it reports the change during the call,
// the handler finds no markers and doesn't announce them a second time.
void TrainingSessionMapState::clearMapSelection()
{
    m_inProgress = false;
    m_firstTapTime.reset();
    m_startMarker.reset();
    m_endMarker.reset();
    m_controller.clearSelection();
    emit markersChanged();
}

void TrainingSessionMapState::tap(const LatLng &point)
{
    const std::optional<qint64> time = findTimeAtPosition(m_controller.session(), point);
    auto asDateTime = [](qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs); };
    if (!m_inProgress) {
        // Must come before the flag is set, since clearing also resets the flag and the markers.
        clearMapSelection();
        // Set before the controller is driven, so the handler doesn't move the map between the two
        // taps.
        m_inProgress = true;
        m_firstTapTime = time;
        m_startMarker = point;
        emit markersChanged();
        // Without position samples there is no time to select, but the marker is still placed and
        // the next tap still counts as the second.
        if (time)
            m_controller.startSelection(asDateTime(*time));
        return;
    }
    m_inProgress = false;
    m_endMarker = point;
    emit markersChanged();
    if (time) {
        m_controller.updateSelection(asDateTime(*time));
        m_controller.endSelection();
    }
    if (const auto camera = selectionCamera())
        emit cameraRequested(*camera);
}

void TrainingSessionMapState::onControllerSelectionChanged()
{
    const auto start = m_controller.selectionStart();
    const auto end = m_controller.selectionEnd();
    // Both ends are compared and stored before anything is emitted, so a signal arriving in the
    // meantime is judged against the current values.
    const bool startChanged = start != m_seenStart;
    const bool endChanged = end != m_seenEnd;
    m_seenStart = start;
    m_seenEnd = end;
    if (!startChanged && !endChanged)
        return;
    if (!m_inProgress)
        if (const auto camera = selectionCamera())
            emit cameraRequested(*camera);
    if (startChanged && !start) {
        // Cleared elsewhere (the charts): the markers go, and so does a selection half made here,
        // so the next tap starts a new one instead of ending a selection that no longer exists.
        const bool hadMarkers = m_startMarker || m_endMarker;
        m_inProgress = false;
        m_firstTapTime.reset();
        m_startMarker.reset();
        m_endMarker.reset();
        if (hadMarkers)
            emit markersChanged();
    }
    emit redrawRequested();
}

} // namespace zavoriz

#include "moc_training_session_map_state.cpp"
