#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace zavoriz {

class AuthNotifier;
class DashboardState;
class DesktopSidebarNavigation;
class DesktopWindowTopBar;
class IOSTabBar;
class MainNavigationController;
class ZavorizAppBar;
class ZavorizWindowManagerController;
class ZavorizWindowManagerWidget;

// The frame of the main window: the desktop layout (top bar, sidebar, page area) from 600
// wide, the compact layout (app bar, top bar, page area, tab bar) below; the in-app windows
// float over all of it. Each of the thirteen pages is made when it is first shown (or asked
// for) and kept; the page of the selected index is shown. Bound to the registered MainNavigationController; registers a
// window manager when none is registered. UI thread.
class BaseNavigation final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit BaseNavigation(QWidget *parent = nullptr);
    ~BaseNavigation() override;

    bool isCompactLayout() const { return m_compact; }
    // The page of an index, made now if it was not yet.
    QWidget *page(int index);
    QWidget *currentPage() const;
    DesktopSidebarNavigation *sidebar() const { return m_sidebar; }
    DesktopWindowTopBar *topBar() const { return m_topBar; }
    ZavorizAppBar *appBar() const { return m_appBar; }
    IOSTabBar *tabBar() const { return m_tabBar; }
    ZavorizWindowManagerWidget *windowLayer() const { return m_layer; }

    // Opens the command palette with the global commands of this moment.
    void openCommandPalette();
    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    void buildLayout();
    void renderSidebar();
    void renderCompactBars();
    QWidget *buildAccountButton();
    void showDashboardPicker();
    void showUserProfileSheet();

    MainNavigationController &m_navigation;
    ZavorizWindowManagerController &m_windows;
    QPointer<DashboardState> m_dashboards;
    QPointer<AuthNotifier> m_auth;
    bool m_compact = false;
    bool m_built = false;
    QWidget *m_scaffold = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_sidebarHost = nullptr;
    DesktopSidebarNavigation *m_sidebar = nullptr;
    DesktopWindowTopBar *m_topBar = nullptr;
    ZavorizAppBar *m_appBar = nullptr;
    IOSTabBar *m_tabBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    std::vector<QWidget *> m_madePages; // by index; null until made (an empty stand-in holds its place)
    ZavorizWindowManagerWidget *m_layer = nullptr;
};

} // namespace zavoriz
