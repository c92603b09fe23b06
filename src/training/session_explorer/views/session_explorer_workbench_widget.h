#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

class MultiSessionMap;
class SessionExplorerState;
class SessionExplorerTab;
class TrainingMultiSessionGraph;
class TrainingMultiSessionGraphProvider;
class FlowLayout;

// The explorer's workbench: "Clear Workbench", one tab per workbench session, and below them the
// sessions' routes on one map and their samples on the comparison chart, each half of the height
// or maximised alone. Hovering a tab highlights its session on both. Rebuilt at every change of
// the explorer state. UI thread; the state outlives it.
class SessionExplorerWorkbenchWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit SessionExplorerWorkbenchWidget(SessionExplorerState &state, QWidget *parent = nullptr);
    ~SessionExplorerWorkbenchWidget() override;

    TrainingMultiSessionGraphProvider &graphProvider() const { return *m_graphProvider; }
    MultiSessionMap *map() const { return m_map; }
    TrainingMultiSessionGraph *graph() const { return m_graph; }
    const std::vector<SessionExplorerTab *> &tabs() const { return m_tabs; }
    QWidget *clearButton() const { return m_clear; }
    bool isMapMaximized() const { return m_mapMaximized; }
    bool isGraphMaximized() const { return m_graphMaximized; }
    const std::optional<QString> &hoveredSessionId() const { return m_hovered; }
    // The area's content (the map, the chart or both) and the cross-fade that runs while it
    // changes (nullptr when none runs).
    QWidget *areaContent() const { return m_areaContent; }
    QVariantAnimation *areaTransition() const { return m_areaTransition; }

    void setMapMaximized(bool maximized);
    void setGraphMaximized(bool maximized);
    // What a tab's hover reports.
    void setHoveredSession(const std::optional<QString> &sessionId);

    void refreshKitStyle() override {}

private:
    void rebuild();
    void rebuildArea();
    void updateMap();
    void startAreaTransition(const QPixmap &before, const QRect &beforeRect);
    void finishAreaTransition();
    QWidget *withToggle(QWidget *content, bool maximized, std::function<void()> toggle);

    SessionExplorerState &m_state;
    std::unique_ptr<TrainingMultiSessionGraphProvider> m_graphProvider;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_clear = nullptr;
    QWidget *m_tabBox = nullptr;
    FlowLayout *m_tabLayout = nullptr;
    QWidget *m_area = nullptr;
    QVBoxLayout *m_areaLayout = nullptr;
    QWidget *m_areaContent = nullptr;
    QString m_areaIdentity;   // which flags the content shows, as "false-false"
    QPointer<QVariantAnimation> m_areaTransition;
    QWidget *m_areaBefore = nullptr;   // a picture of the content that goes, fading out
    MultiSessionMap *m_map = nullptr;
    TrainingMultiSessionGraph *m_graph = nullptr;
    std::vector<SessionExplorerTab *> m_tabs;
    bool m_mapMaximized = false;
    bool m_graphMaximized = false;
    std::optional<QString> m_hovered;
    QStringList m_mapSessionIds;
};

} // namespace zavoriz
