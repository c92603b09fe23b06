#include "common_components/sidebar/views/sidebar_style.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

namespace zavoriz {

FSidebarItemStyle FSidebarItemStyle::fromTheme()
{
    FSidebarItemStyle style;
    style.backgroundColor = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        if (s.selected)
            return t.secondaryContainer.isValid() ? t.secondaryContainer : t.primary;
        if (s.hovered)
            return withOpacity(t.onSurface, 0.08);
        return QColor(Qt::transparent);
    };
    style.iconStyle = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return FSidebarIconStyle{s.selected ? t.onSecondary : withOpacity(t.onSurface, 0.7), 16};
    };
    style.textColor = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return s.selected ? t.onSecondary : t.onSurface;
    };
    style.textFont = [](const FSidebarItemStates &s) { return zavoriz::textFont(TextStyle::MediumBody, 0, s.selected ? 600 : 400); };
    style.collapsibleIconStyle = [](const FSidebarItemStates &) {
        return FSidebarIconStyle{withOpacity(currentTheme().onSurface, 0.6), 16};
    };
    return style;
}

FSidebarGroupStyle FSidebarGroupStyle::fromTheme()
{
    FSidebarGroupStyle style;
    style.itemStyle = FSidebarItemStyle::fromTheme();
    return style;
}

FSidebarStyle FSidebarStyle::fromTheme()
{
    FSidebarStyle style;
    style.groupStyle = FSidebarGroupStyle::fromTheme();
    return style;
}

} // namespace zavoriz
