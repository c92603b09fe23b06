#pragma once

#include <QColor>

namespace zavoriz {

// The colour tokens of one appearance. Framework roles (primary, surface, ...) come first,
// then the component kit's zinc roles used by its buttons, selects and cards.
struct ThemeColors {
    bool dark = true;

    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor surface;   // page background
    QColor onSurface; // text on it
    QColor surfaceContainerHighest;
    QColor card;
    QColor outline;
    QColor outlineVariant;
    QColor focus; // hover/focus wash of icon buttons and labelled data
    QColor hover;
    QColor textSelection;
    QColor selectionHandle;
    QColor selectedRow;
    QColor datePickerBackground;
    QColor icon;
    QColor green; // getGreen
    QColor red;   // getRed

    // Component kit (zinc).
    QColor kitPrimary;
    QColor kitPrimaryForeground;
    QColor kitDestructive;
    QColor kitDestructiveForeground;
    QColor kitBorder;
    QColor kitMuted;
    QColor kitMutedForeground;
    QColor kitForeground;
    QColor kitBackground;
    QColor kitButtonBorder; // the 0.5 border of kit buttons

    // Grouped settings lists.
    QColor groupedPanel;
    QColor groupedSecondaryText;
    QColor groupedSeparator;
    QColor avatar;
};

const ThemeColors &lightThemeColors();
const ThemeColors &darkThemeColors();

// The appearance the application shows now (dark at start). UI thread.
const ThemeColors &currentTheme();
bool isDarkTheme();
void setDarkTheme(bool dark);

// Colour with an opacity in [0, 1].
QColor withOpacity(const QColor &color, double opacity);

} // namespace zavoriz
