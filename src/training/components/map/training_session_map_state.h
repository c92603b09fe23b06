#pragma once

#include "platform/map_tiles.h"
#include "training/components/map/session_route_drawing.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace zavoriz {

class TrainingSessionDetailsController;

// Where the camera of a session map goes: a fit of bounds (widened by `margin` of each span,
// inset 50 pixels, lower zoom bound 0) or a centre at a zoom.
struct SessionMapCamera {
    std::optional<LatLngBounds> bounds;
    LatLng centre;
    double zoom = 14;
    bool operator==(const SessionMapCamera &) const = default;
};

// The state of one session route map: the colouring source, the tile style, and the range
// selection by two taps on the route (the "A" and "B" marker points, the first tap's time). It
// reads and drives the session's details-view controller: a tap selects there, and a selection
// made there (on the charts) asks for a camera fit onto it. UI thread; owned by its map view.
class TrainingSessionMapState final : public QObject {
    Q_OBJECT
public:
    explicit TrainingSessionMapState(TrainingSessionDetailsController &controller, QObject *parent = nullptr);

    TrainingSessionDetailsController &controller() const { return m_controller; }
    IntensitySource intensitySource() const { return m_source; }
    TileStyle tileStyle() const { return m_tileStyle; }
    bool isMapSelectionInProgress() const { return m_inProgress; }
    const std::optional<qint64> &firstTapTime() const { return m_firstTapTime; }
    const std::optional<LatLng> &selectionStartMarker() const { return m_startMarker; }
    const std::optional<LatLng> &selectionEndMarker() const { return m_endMarker; }

    // The whole route: none, one point or a box widened by 15 %.
    SessionMapCamera routeCamera() const;
    // The selected stretch widened by 10 %; none without both ends or without samples inside.
    std::optional<SessionMapCamera> selectionCamera() const;
    // The lines of the current source, theme and selection.
    std::vector<MapPolyline> routeLines(bool darkTheme, const QColor &primary) const;

    // A choice of the selectors; None is a real source, but no choice (nullopt) is ignored.
    void setIntensitySource(IntensitySource source);
    void setTileStyle(TileStyle style);
    // The theme decides the tile style again (replacing the user's choice) and the camera is
    // fitted to the route again.
    void applyTheme(bool dark);
    // A tap on the map at a point: the first of two starts a selection at the nearest sample,
    // the second ends it (the controller orders the ends).
    void tap(const LatLng &point);

signals:
    void intensitySourceChanged();
    void tileStyleChanged();
    void markersChanged();
    // The route's lines must be drawn again (selection, source).
    void redrawRequested();
    void cameraRequested(const zavoriz::SessionMapCamera &camera);

private:
    void onControllerSelectionChanged();
    void clearMapSelection();

    TrainingSessionDetailsController &m_controller;
    IntensitySource m_source = IntensitySource::None;
    TileStyle m_tileStyle = TileStyle::Dark;
    bool m_inProgress = false;
    std::optional<qint64> m_firstTapTime;
    std::optional<LatLng> m_startMarker;
    std::optional<LatLng> m_endMarker;
    std::optional<QDateTime> m_seenStart;
    std::optional<QDateTime> m_seenEnd;
};

} // namespace zavoriz
