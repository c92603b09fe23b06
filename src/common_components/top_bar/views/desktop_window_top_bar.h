#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

#include <QColor>

#include <functional>
#include <optional>

class QLineEdit;

namespace zavoriz {

class DashboardState;
class KitButton;
class MainNavigationController;
class OnHoverContextMenu;
class ThemeController;
class WindowTabBarWidget;
class ZavorizDropdownButton;
class ZavorizWindowManagerController;

// The strip at the top of the main window (46 high) above the window tabs: room for the
// window's own buttons, the dashboard controls while Home is shown, the command field (wider
// than 1100) or the search button, the synchronisation indicator and the theme button. Its
// empty parts move the window. Finds its controllers in the service registry; the dashboard
// controls and the indicator are absent while nothing provides them. UI thread.
class DesktopWindowTopBar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 46;
    static constexpr int kCommandFieldWidth = 1100;
    // Below this window width (the compact layout) the dashboard controls start at the left
    // edge, and the picker leaves kNarrowReserved pixels for the buttons of the bar.
    static constexpr int kNarrowWindowWidth = 600;
    static constexpr int kNarrowReserved = 232;

    explicit DesktopWindowTopBar(std::function<void()> commandAction, QWidget *parent = nullptr);

    QWidget *commandField() const { return m_commandField; }
    KitButton *searchButton() const { return m_searchButton; }
    KitButton *themeButton() const { return m_themeButton; }
    QWidget *dashboardControls() const { return m_dashboardControls; }
    OnHoverContextMenu *syncIndicator() const { return m_sync; }
    WindowTabBarWidget *tabBar() const { return m_tabBar; }

    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderDashboardControls();
    void place();
    bool isNarrowWindow() const;

    std::function<void()> m_commandAction;
    QPointer<MainNavigationController> m_navigation;
    QPointer<DashboardState> m_dashboards;
    QPointer<ThemeController> m_theme;
    QWidget *m_strip = nullptr;
    QWidget *m_dashboardControls = nullptr;
    bool m_narrowControls = false;   // the controls were made for a phone-sized window
    QWidget *m_commandField = nullptr;
    KitButton *m_searchButton = nullptr;
    KitButton *m_themeButton = nullptr;
    OnHoverContextMenu *m_sync = nullptr;
    WindowTabBarWidget *m_tabBar = nullptr;
};

// A tab of an explorer's tab strip: icon, label, close button, tinted while hovered. UI thread.
class ZavorizExplorerTab final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizExplorerTab(QWidget *icon, const QString &label, std::function<void()> onRemove,
                       std::optional<QColor> tabColor = {}, std::function<void(bool)> onHover = {},
                       QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QColor tabColor() const;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<QColor> m_color;
    std::function<void(bool)> m_onHover;
    bool m_hovered = false;
};

} // namespace zavoriz
