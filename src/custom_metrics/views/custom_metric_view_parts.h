#pragma once

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QString>

class QLabel;
class QWidget;

namespace zavoriz {

// A word-wrapped label in a theme text style, coloured by one of the theme's roles; it follows
// live theme switches. Shared by the custom-metric views.
QLabel *customMetricLabel(const QString &text, TextStyle style, QColor ThemeColors::*role = &ThemeColors::onSurface,
                          QWidget *parent = nullptr);

} // namespace zavoriz
