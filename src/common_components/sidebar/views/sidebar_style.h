#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>

#include <functional>

namespace zavoriz {

// The states of a sidebar item that its style reads.
struct FSidebarItemStates {
    bool selected = false;
    bool hovered = false;
    bool pressed = false;
};

struct FSidebarIconStyle {
    QColor color;
    int size = 16;
};

// The look of a sidebar item; values "by state set" are functions of the item's states.
struct FSidebarItemStyle {
    QMargins padding{12, 8, 12, 8};
    std::function<QColor(const FSidebarItemStates &)> backgroundColor;
    double borderRadius = 6;
    int iconSpacing = 12;
    std::function<FSidebarIconStyle(const FSidebarItemStates &)> iconStyle;
    std::function<QColor(const FSidebarItemStates &)> textColor;
    std::function<QFont(const FSidebarItemStates &)> textFont;
    int collapsibleIconSpacing = 8;
    std::function<FSidebarIconStyle(const FSidebarItemStates &)> collapsibleIconStyle;
    QMargins childrenPadding{16, 0, 0, 0};
    int childrenSpacing = 2;
    int expandDurationMs = 200;

    // The defaults of the current theme.
    static FSidebarItemStyle fromTheme();
};

struct FSidebarGroupStyle {
    QMargins padding{16, 0, 16, 0};
    int itemSpacing = 2;
    QMargins contentPadding{0, 0, 0, 24};
    FSidebarItemStyle itemStyle;

    static FSidebarGroupStyle fromTheme();
};

struct FSidebarStyle {
    FSidebarGroupStyle groupStyle;
    QMargins headerPadding{0, 16, 0, 0};
    QMargins contentPadding{0, 12, 0, 12};
    QMargins footerPadding{0, 0, 0, 16};

    static FSidebarStyle fromTheme();
};

} // namespace zavoriz
