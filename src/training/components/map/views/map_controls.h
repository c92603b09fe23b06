#pragma once

#include "platform/map_tiles.h"
#include "training/components/map/session_route_drawing.h"

#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;

namespace zavoriz {

class ZavorizDropdownButton;

// The look of every panel that floats over a map: a rounded, translucent dark box.
class MapGlassPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MapGlassPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Zoom-out and zoom-in buttons on one glass panel (each passes the step 1.0), and, when a
// full-screen action is given, a second panel with the full-screen button, 8 pixels apart.
class ZoomControls final : public QWidget {
    Q_OBJECT
public:
    using ZoomAction = std::function<void(double step)>;
    ZoomControls(ZoomAction zoomIn, ZoomAction zoomOut, std::function<void()> onFullScreen, QWidget *parent = nullptr);

    QToolButton *zoomInButton() const { return m_zoomIn; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QToolButton *fullScreenButton() const { return m_fullScreen; }

private:
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_fullScreen = nullptr;
};

// A 120-pixel dropdown of the tile styles ("Dark", "Light") on a glass panel.
class TileStyleSelector final : public QWidget {
    Q_OBJECT
public:
    TileStyleSelector(TileStyle selected, std::function<void(TileStyle)> onChosen, QWidget *parent = nullptr);
    ZavorizDropdownButton *dropdown() const { return m_dropdown; }
    void setSelected(TileStyle style);

private:
    ZavorizDropdownButton *m_dropdown = nullptr;
};

// A 120-pixel dropdown of the offered colouring sources on a glass panel.
class IntensitySourceSelector final : public QWidget {
    Q_OBJECT
public:
    IntensitySourceSelector(IntensitySource selected, const std::vector<IntensitySource> &sources,
                            std::function<void(IntensitySource)> onChosen, QWidget *parent = nullptr);
    ZavorizDropdownButton *dropdown() const { return m_dropdown; }
    void setSelected(IntensitySource source);

private:
    ZavorizDropdownButton *m_dropdown = nullptr;
};

// Centred in its parent: a glass panel with an icon over "No position data available".
class NoPositionDataOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit NoPositionDataOverlay(QWidget *parent = nullptr);
};

// Keeps a map's row of controls (a widget with a flow layout) 16 from the map's top left
// corner, no wider than `room`, in as many lines as that width needs, also when the controls
// themselves grow (a window crossing the mobile size); the map takes the pointer between them.
// UI thread.
class MapControlsPlacer final : public QObject {
public:
    MapControlsPlacer(QWidget *controls, std::function<int()> room);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_controls;
    std::function<int()> m_room;
    bool m_placing = false;
};

} // namespace zavoriz
