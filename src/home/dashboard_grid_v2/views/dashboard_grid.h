#pragma once

#include "home/dashboard_grid_v2/dashboard_grid_layout.h"
#include "home/dashboard_grid_v2/views/dashboard_widget_with_action_buttons.h"

#include <QHash>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace zavoriz {

class DashboardGridLayoutView;
class HomePageController;

// The open dashboard's widgets on the grid layout view: columns from the window width, slot
// height from the widgets and the granted width, every record placed validly, the layout the
// grid reported kept across rebuilds, and, in edit mode, every move or resize written into the
// record (desktop or small-screen fields) and the dashboard file. A busy indicator while the
// controller loads. Rebuilds after the controller's values change, on the next turn of the
// event loop, and only when the columns or the widgets' ids, sizes and places changed. UI thread.
class DashboardGrid final : public QWidget {
    Q_OBJECT
public:
    DashboardGrid(HomePageController &controller, DashboardWidgetCallbacks callbacks, bool mobileLayout,
                  QWidget *parent = nullptr);

    int columns() const { return m_columns; }
    DashboardGridLayoutView *layoutView() const { return m_view; }
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isShowingBusyIndicator() const;
    // How many times a new set of items was built (tests see a rebuild was skipped).
    int buildCount() const { return m_builds; }

    // Runs a pending rebuild now.
    void rebuildNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    void positionChanged(const QString &id, const DashboardItemLayout &layout);

    HomePageController &m_controller;
    DashboardWidgetCallbacks m_callbacks;
    bool m_mobile;
    QStackedLayout *m_pages = nullptr;
    QScrollArea *m_scroll = nullptr;
    DashboardGridLayoutView *m_view = nullptr;
    std::optional<std::vector<ZavorizWidget>> m_builtWidgets;
    int m_builtColumns = 0;
    int m_columns = 0;
    std::optional<double> m_columnsWidth;
    QHash<QString, DashboardItemLayout> m_memory;
    bool m_rebuildPending = false;
    int m_builds = 0;
};

} // namespace zavoriz
