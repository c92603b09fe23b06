#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QWidget>

#include <functional>

namespace zavoriz {

class MapControlsPlacer;

class IntensitySourceSelector;
class TileMapWidget;
class TileStyleSelector;
class TrainingSessionDetailsController;
class TrainingSessionMapState;
class ZoomControls;

// The route of one session on the tile map: the route plain or coloured by an intensity
// source, start and end, lap changes, the position at the chart's cursor, the selected stretch
// and the "A"/"B" taps of a selection made on the map; over it, at 16, 16, the source and tile
// style selectors and the zoom and full-screen buttons. Follows the session's details-view
// controller (cursor, selection) and the theme (tile style, route colour, camera fit). UI thread.
class TrainingSessionMap final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Marker layers over the route, bottom first.
    enum Layer { StartEndLayer = 3, LapChangeLayer = 4, CurrentPositionLayer = 5, CurrentTimeLayer = 7, SelectionLayer = 8 };

    TrainingSessionMap(TrainingSessionDetailsController &controller, std::function<void()> onFullScreen,
                       QWidget *parent = nullptr);
    ~TrainingSessionMap() override;

    TileMapWidget *map() const { return m_map; }
    TrainingSessionMapState &state() const { return *m_state; }
    IntensitySourceSelector *sourceSelector() const { return m_sourceSelector; }
    TileStyleSelector *styleSelector() const { return m_styleSelector; }
    ZoomControls *zoomControls() const { return m_zoom; }

    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawRoute();
    void placeControls();
    void drawCursor();
    void drawSelectionMarkers();
    void drawFixedMarkers();

    TrainingSessionDetailsController &m_controller;
    TrainingSessionMapState *m_state = nullptr;
    TileMapWidget *m_map = nullptr;
    QWidget *m_controls = nullptr;
    MapControlsPlacer *m_placer = nullptr;
    IntensitySourceSelector *m_sourceSelector = nullptr;
    TileStyleSelector *m_styleSelector = nullptr;
    ZoomControls *m_zoom = nullptr;
    bool m_dark = true;
};

// Puts the route map on every session page (and its full-screen dialog). Called once at start.
void installTrainingSessionRouteMap();

} // namespace zavoriz
