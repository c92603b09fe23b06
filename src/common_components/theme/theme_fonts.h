#pragma once

#include <QFont>
#include <QString>

namespace zavoriz {

// The application's fonts, loaded from the system's installed font files (JetBrains Mono
// for all text, Material Icons for icons). UI thread; loading happens once.

// Loads the fonts when not done yet; false when a font file was not found (text then falls
// back to the system's monospace font and icons may draw as boxes).
bool loadApplicationFonts();

QString monospaceFamily();
QString materialIconsFamily();

enum class TextStyle {
    LargeTitle,  // 20, light
    MediumTitle, // 16, regular
    SmallTitle,  // 13, light
    MediumBody,  // 14, light
    SmallBody,   // 12, light
    LargeLabel,  // 13, light
    MediumLabel, // 11, regular
    SmallLabel,  // 9, regular, letter spacing 1.2
};

// A theme text style; pixelSize or weight replace the style's own when given (> 0).
QFont textFont(TextStyle style, int pixelSize = 0, int weight = 0);
// The JetBrains Mono font at a size and weight (400 regular, 600 semi-bold, 700 bold).
QFont monoFont(int pixelSize, int weight = 400);
// The Material Icons font at a pixel size.
QFont iconFont(int pixelSize);

} // namespace zavoriz
