#pragma once

#include "app/theme/views/application_theme.h"
#include "core/zavoriz_widget.h"
#include "navigation/view_request.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace zavoriz {

class DashboardGrid;
class HomePageController;

// The dashboard page: on a desktop-size window the top actions (edit mode only) above the
// dashboard grid; on a mobile-size window the grid alone, in its mobile layout. Opens a widget
// full screen in a dialog and shows the dashboard and widget exports. Keeps no state of its
// own: everything follows the home-page controller. UI thread.
class HomePage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Shell {
        std::function<void(const ViewRequest &request)> openView;
        // Edits a graph widget (the metrics explorer, which sits above this library).
        std::function<void(const ZavorizWidget &widget)> editGraphWidget;
    };

    HomePage(HomePageController &controller, Shell shell, QWidget *parent = nullptr);

    DashboardGrid *grid() const { return m_grid; }
    QWidget *topActions() const { return m_topActions; }
    bool isMobileLayout() const { return m_mobile; }

    // The widget's editor; widgets without one in this version open nothing.
    void openWidgetEditor(const ZavorizWidget &widget);
    void showFullScreenWidget(const ZavorizWidget &widget);
    void showExportWidget(const ZavorizWidget &widget);
    void showExportDashboard();
    void confirmDeleteDashboard();

    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void renderTopActions();
    void showExport(const QString &title, const QByteArray &json, const QString &copiedMessage, bool closeOnCopy);

    HomePageController &m_controller;
    Shell m_shell;
    bool m_mobile = false;
    QWidget *m_topActions = nullptr;
    DashboardGrid *m_grid = nullptr;
};

}  // namespace zavoriz
