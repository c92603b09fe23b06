#pragma once

#include "common_components/theme/views/application_theme.h"
#include "navigation/zavoriz_destination.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace zavoriz {

class AuthNotifier;
class FSidebar;

// The popup of a collapsed group: its sub-destinations beside the group's icon; it hides 800 ms
// after the pointer left it unless the pointer is on the group icon. UI thread.
class SubNavigationPopup final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SubNavigationPopup(const ZavorizDestination &group, int groupIndex, int selectedPage,
                       std::function<void(int page)> onPick, std::function<bool()> pointerOnGroupIcon,
                       std::function<void()> onDismiss, QWidget *parent);

    int groupIndex() const { return m_groupIndex; }
    int rowCount() const { return int(m_pages.size()); }
    int pageOfRow(int row) const { return m_pages.value(row, -1); }
    bool isAutoHidePending() const;
    void pick(int row);
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int rowAt(const QPoint &point) const;
    void startAutoHideTimer();

    ZavorizDestination m_group;
    int m_groupIndex;
    int m_selectedPage;
    QList<int> m_pages;
    std::function<void(int)> m_onPick;
    std::function<bool()> m_pointerOnGroupIcon;
    std::function<void()> m_onDismiss;
    QTimer *m_autoHide = nullptr;
    bool m_hovered = false;
    int m_hoveredRow = -1;
    double m_appear = 0;
    QVariantAnimation *m_appearAnimation = nullptr;
};

// The left-hand navigation of the desktop layout: 250 wide with the destinations as sidebar
// items (the groups unfolding in place), or 80 wide with one icon per destination and a popup
// for a group's sub-destinations. A toggle at the top, the account section and (expanded) the
// version at the bottom. It shows the state it is given; picks and toggles go to the handlers.
// UI thread.
class DesktopSidebarNavigation final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kCollapsedWidth = 80;
    static constexpr int kExpandedWidth = 250;

    DesktopSidebarNavigation(QList<ZavorizDestination> destinations, int selectedIndex,
                             std::function<void(int page)> onSelect, bool collapsed,
                             std::function<void()> onToggle, QWidget *parent = nullptr);
    ~DesktopSidebarNavigation() override;

    int selectedIndex() const { return m_selected; }
    bool isCollapsed() const { return m_collapsed; }
    bool isGroupUnfolded(int destination) const { return m_expandedGroups.value(destination, false); }
    SubNavigationPopup *popup() const { return m_popup; }
    std::optional<int> popupIndex() const { return m_popupIndex; }
    // The collapsed item of a destination, or the expanded item (nullptr when not shown).
    QWidget *itemOf(int destination) const { return m_items.value(destination); }
    QWidget *toggleButton() const { return m_toggle; }
    QString versionText() const;
    QString authText() const;

    void setSelectedIndex(int index);
    void setCollapsed(bool collapsed);
    // The pointer entered or left a collapsed destination's icon.
    void pointerEnteredItem(int destination);
    void pointerLeftItem(int destination);
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    QWidget *buildToggleButton();
    QWidget *buildAuthSection();
    void showSubNavigationPopup(int destination);
    void removePopup();

    QList<ZavorizDestination> m_destinations;
    int m_selected;
    std::function<void(int)> m_onSelect;
    bool m_collapsed;
    std::function<void()> m_onToggle;
    QMap<int, bool> m_expandedGroups;
    std::optional<int> m_popupIndex;
    QPointer<SubNavigationPopup> m_popup;
    bool m_pointerOnGroupIcon = false;
    QPointer<FSidebar> m_sidebar;
    QMap<int, QWidget *> m_items;
    QWidget *m_toggle = nullptr;
    double m_toggleTurn = 0; // the toggle glyph's turn in degrees: 180 expanded, 0 collapsed
    QVariantAnimation *m_widthAnimation = nullptr;
    QPointer<AuthNotifier> m_auth;
};

} // namespace zavoriz
