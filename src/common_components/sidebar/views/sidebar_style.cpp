/*
 * Builds the default sidebar styles in a chain: the sidebar default holds the group default, which
 * holds the item default. The item's colours and fonts are functions of its states that look up
 * the theme when called, so a style built before a theme switch still yields the new colours.
 */
#include "common_components/sidebar/views/sidebar_style.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

namespace zavoriz {

FSidebarItemStyle FSidebarItemStyle::fromTheme()
{
    FSidebarItemStyle style;
    // The themes have no primary container role: a selected item takes the primary colour and
    // the text colour on it.
    style.backgroundColor = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        // Selection is tested first, so a row that is both selected and hovered keeps the primary
        // fill and shows no hover tint.
        if (s.selected)
            return t.primary;
        if (s.hovered)
            return withOpacity(t.onSurface, 0.08);
        return QColor(Qt::transparent);
    };
    style.iconStyle = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return FSidebarIconStyle{s.selected ? t.onPrimary : withOpacity(t.onSurface, 0.7), 16};
    };
    style.textColor = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return s.selected ? t.onPrimary : t.onSurface;
    };
    // The namespace is spelled out because a plain textFont here would name the style's own
    // member.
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
