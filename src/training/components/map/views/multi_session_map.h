#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_widget.h"
#include "platform/map_tiles.h"
#include "training/components/map/multi_session_map_model.h"
#include "training/model/training_session_with_tags.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace zavoriz {

class MapControlsPlacer;

class NoPositionDataOverlay;
class TileMapWidget;
class TileStyleSelector;

// The routes of many sessions on one tile map: a line and start/end markers per session,
// coloured by route group (or by the caller's colours), a card for the hovered and for the
// selected session, and a context menu with "Show training session" on a tapped line. The
// grouping runs on the thread pool; the lines are drawn blue until it is done. UI thread.
class MultiSessionMap final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        std::vector<TrainingSessionWithTags> sessions;
        std::function<void(const TrainingSessionWithTags &)> onSessionSelected;
        std::function<void(const TrainingSessionWithTags &)> onShowSession;
        SessionMapOptions mapOptions;
        std::optional<LatLng> initialCenter;
        double initialZoom = 12;
        std::function<void(const LatLng &, double)> onMapPositionChanged;
        QHash<QString, QColor> sessionColors;
        std::optional<QString> hoveredSessionId;
    };

    explicit MultiSessionMap(Options options, QWidget *parent = nullptr);

    TileMapWidget *map() const { return m_map; }
    const std::vector<RouteGroup> &groups() const { return m_groups; }
    bool isGrouping() const { return m_grouping; }
    const SessionEmphasis &emphasis() const { return m_emphasis; }
    const std::vector<std::optional<QColor>> &colors() const { return m_colors; }
    QWidget *hoverCard() const { return m_hoverCard; }
    QWidget *sessionCard() const { return m_sessionCard; }

    // New inputs: the groups are made again when the sessions or options differ.
    void setOptions(Options options);
    // Room the controls leave at the right (for a button the owner puts in the corner): on a
    // narrow map they take more rows instead.
    void setControlsRightInset(int inset);
    // A tap at a map point (what the map view reports).
    void handleTap(const LatLng &point, const QPoint &globalPosition);
    void handleSessionSelected(size_t index);

    void refreshKitStyle() override;

signals:
    void groupsChanged();
    // The context menu is about to open for a session (index into the sessions).
    void contextMenuRequested(size_t index, const QPoint &globalPosition);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void placeControls();

private:
    void regroup();
    void lookUpExternalHover();
    void redraw();
    void updateCards();
    QWidget *buildCard(size_t index, bool hover, QWidget *old);
    void showContextMenu(size_t index, const QPoint &globalPosition);

    Options m_options;
    TileMapWidget *m_map = nullptr;
    QWidget *m_controls = nullptr;
    int m_controlsRightInset = 0;
    MapControlsPlacer *m_placer = nullptr;
    TileStyleSelector *m_styleSelector = nullptr;
    NoPositionDataOverlay *m_noPositions = nullptr;
    QWidget *m_hoverCard = nullptr;
    QWidget *m_sessionCard = nullptr;
    std::vector<RouteGroup> m_groups;
    std::vector<std::optional<QColor>> m_colors;
    SessionEmphasis m_emphasis;
    bool m_grouping = false;
    quint64 m_groupRequest = 0;
    std::optional<bool> m_dark;
};

} // namespace zavoriz
