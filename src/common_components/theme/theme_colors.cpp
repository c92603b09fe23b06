/*
 * Holds the light and dark palettes and the one flag that says which of them is shown. Each
 * palette is built once, on first use, and then handed out by reference. currentTheme() picks
 * between them by the flag on each call, so painting code that asks again each time follows a
 * switch without being told which appearance is on.
 */
#include "common_components/theme/theme_colors.h"

#include <algorithm>

namespace zavoriz {

namespace {

QColor argb(quint32 v)
{
    // fromRgba() keeps the alpha in the top byte; the QColor constructor that takes a QRgb would
    // ignore it and make the translucent tokens opaque.
    return QColor::fromRgba(v);
}

// A token added to ThemeColors must be set here and in makeDark(): one left out stays an invalid
// QColor, which paints as black.
ThemeColors makeLight()
{
    ThemeColors t;
    t.dark = false;
    t.primary = argb(0xFF4A69A6);
    t.onPrimary = argb(0xFFFFFFFF);
    t.secondary = argb(0xFF000000);
    t.onSecondary = argb(0xFF2C2C2C);
    t.secondaryContainer = argb(0xFFD1D9E6);
    t.tertiary = argb(0xFFC7D4F0);
    t.error = argb(0xFFE86548);
    t.onError = argb(0xFFFFFFFF);
    t.surface = argb(0xFFFFFFFF);
    t.onSurface = argb(0xFF000000);
    t.surfaceContainerHighest = argb(0xFFE3E3E8);
    t.card = argb(0xFFE6E6E6);
    t.outline = argb(0xFF74777F);
    t.outlineVariant = argb(0xFFC4C6D0);
    // Translucent black, 0x1F / 255 or about 12%; hover below is 0x14 / 255, about 8%. The dark
    // palette uses white at the same strengths.
    t.focus = argb(0x1F000000);
    t.hover = argb(0x14000000);
    t.textSelection = withOpacity(argb(0xFF4A69A6), 0.3);
    t.selectionHandle = argb(0xFF4A69A6);
    t.selectedRow = argb(0xFF4A69A6);
    t.datePickerBackground = argb(0xFFFFFFFF);
    t.icon = argb(0xFF000000);
    t.green = argb(0xFF388E3C);
    t.red = argb(0xFFF44336);
    t.kitPrimary = argb(0xFF18181B);
    t.kitPrimaryForeground = argb(0xFFFAFAFA);
    t.kitDestructive = argb(0xFFEF4444);
    t.kitDestructiveForeground = argb(0xFFFAFAFA);
    t.kitBorder = argb(0xFFE4E4E7);
    t.kitMuted = argb(0xFFF4F4F5);
    t.kitMutedForeground = argb(0xFF71717A);
    t.kitForeground = argb(0xFF09090B);
    t.kitBackground = argb(0xFFFFFFFF);
    t.kitButtonBorder = argb(0xFF000000);
    t.groupedPanel = argb(0xFFF5F5F5);
    t.groupedSecondaryText = argb(0xFF6D6D70);
    t.groupedSeparator = argb(0xFFD1D1D6); // iOS grey 4: the lighter background grey vanishes on the panel
    t.avatar = argb(0xFF007AFF);
    return t;
}

ThemeColors makeDark()
{
    ThemeColors t;
    t.dark = true;
    t.primary = argb(0xFF8EA9DB);
    t.onPrimary = argb(0xFF0B1A36);
    t.secondary = argb(0xFFBCC6DC);
    t.onSecondary = argb(0xFF263141);
    t.secondaryContainer = argb(0xFF2D4263);
    t.tertiary = argb(0xFF2D4263);
    t.error = argb(0xFFC84B31);
    t.onError = argb(0xFFFFFFFF);
    t.surface = argb(0xFF09090B);
    t.onSurface = argb(0xFFFFFFFF);
    t.surfaceContainerHighest = argb(0xFF27272A);
    t.card = argb(0xFF191919);
    t.outline = argb(0xFF8E9099);
    t.outlineVariant = argb(0xFF44474E);
    t.focus = argb(0x1FFFFFFF);
    t.hover = argb(0x14FFFFFF);
    t.textSelection = withOpacity(argb(0xFF3B4D6B), 0.6);
    t.selectionHandle = argb(0xFF3B4D6B);
    t.selectedRow = argb(0xFF2D4263);
    t.datePickerBackground = argb(0xFF080203);
    t.icon = argb(0xFFFFFFFF);
    t.green = argb(0xFF69F0AE); // green accent
    t.red = argb(0xFFFF5252);   // red accent
    t.kitPrimary = argb(0xFFFAFAFA);
    t.kitPrimaryForeground = argb(0xFF18181B);
    t.kitDestructive = argb(0xFF7F1D1D);
    t.kitDestructiveForeground = argb(0xFFFAFAFA);
    t.kitBorder = argb(0xFF27272A);
    t.kitMuted = argb(0xFF27272A);
    t.kitMutedForeground = argb(0xFFA1A1AA);
    t.kitForeground = argb(0xFFFAFAFA);
    t.kitBackground = argb(0xFF09090B);
    t.kitButtonBorder = argb(0xFFFFFFFF);
    t.groupedPanel = argb(0xFF1C1C1E);
    t.groupedSecondaryText = argb(0xFF8E8E93);
    t.groupedSeparator = argb(0xFF3A3A3C);
    t.avatar = argb(0xFF0A84FF);
    return t;
}

bool &darkFlag()
{
    // Starts dark, so colours read before any ThemeController exists come from the dark palette.
    static bool dark = true;
    return dark;
}

} // namespace

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // Replaces the colour's alpha instead of scaling it: a token at 12% passed with 0.5 comes out
    // at 50%. Values outside the range are clamped, so 1.5 gives full opacity.
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

const ThemeColors &lightThemeColors()
{
    // Lives until the program ends, so the returned reference stays valid across theme switches.
    static const ThemeColors colors = makeLight();
    return colors;
}

const ThemeColors &darkThemeColors()
{
    static const ThemeColors colors = makeDark();
    return colors;
}

const ThemeColors &currentTheme()
{
    // A reference kept from before a switch goes on naming the old palette; fetch it anew for each
    // paint.
    return darkFlag() ? darkThemeColors() : lightThemeColors();
}

bool isDarkTheme()
{
    return darkFlag();
}

void setDarkTheme(bool dark)
{
    // Changes the flag only. Nothing is repainted or signalled here;
    // ThemeController::setDarkMode() adds the signal.
    darkFlag() = dark;
}

} // namespace zavoriz
