#pragma once

#include <QColor>
#include <QString>

namespace zavoriz {

// Below this window width (logical pixels) views take their mobile variant.
inline constexpr int kMobileSizeWidth = 850;

// True when the window width is below 850; a width that is not a number is not mobile.
bool isMobileSize(double windowWidth);

// The theme's green and red: bright accents on dark, green 700 / red 500 on light.
QColor getGreen(bool dark);
QColor getRed(bool dark);

// The contrast ratio of two colours as WCAG defines it (1 to 21; alpha is ignored).
double contrastRatio(const QColor &a, const QColor &b);

// `color` for text drawn on `background`, made darker (on a light background) or lighter (on a
// dark one) just enough to keep `ratio` to it: a status colour stays itself where it reads well
// and stays readable where it would not. Alpha is kept.
QColor readableOn(const QColor &color, const QColor &background, double ratio = 3.0);

// Black or white, whichever reads better on `background` (text on a coloured badge).
QColor textColorOn(const QColor &background);

// The colour of a metric variable's data domain (sleep, training, activity, stress, sensing,
// continuous_hr); black on light and white on dark for any other domain.
QColor getColorForVariable(const QString &variable, bool dark);

// The colour of a training sample kind ("hr", "speed", "pace", ...); grey 700 otherwise.
QColor getTrainingVariableColor(const QString &sampleKind);

} // namespace zavoriz
