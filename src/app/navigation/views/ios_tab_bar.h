#pragma once

#include "common_components/theme/views/application_theme.h"
#include "navigation/zavoriz_destination.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace zavoriz {

// The bottom tab bar of the compact layout: 60 high, one icon per tab (the selected one larger
// and in the primary colour), no text labels. A tap calls the handler with the tab index.
// UI thread.
class IOSTabBar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    IOSTabBar(QList<ZavorizDestination> tabs, int selectedTab, std::function<void(int tab)> onTap,
              QWidget *parent = nullptr);

    int selectedTab() const { return m_selected; }
    void setSelectedTab(int tab);
    QRect tabRect(int tab) const;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<ZavorizDestination> m_tabs;
    int m_selected;
    std::function<void(int)> m_onTap;
};

// The page area of the compact layout; on the desktop platform it shows its child unchanged
// and recognises no gesture.
class IOSSwipeBackDetector final : public QWidget {
    Q_OBJECT
public:
    explicit IOSSwipeBackDetector(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace zavoriz
