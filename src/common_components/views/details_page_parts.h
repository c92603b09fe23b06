#pragma once

#include "common_components/theme/theme_fonts.h"

#include <QChar>
#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QLayout;
class QWidget;

namespace zavoriz {

class ZavorizButton;

// Pieces of the details pages (sleep, daily activity): labels in the theme's text styles, the
// thin section divider and the centred state box of a lookup. UI thread.

// A label in the style (weight 0: the style's own), letter spacing when positive.
QLabel *detailsLabel(const QString &text, TextStyle style, QWidget *parent, int weight = 0,
                     double spacing = 0);
// The label's text in the theme's text colour at that opacity, also after a theme switch.
void dimDetailsLabel(QLabel *label, double opacity);
// A 1-pixel line with `space` above and below: white at 10 % on a dark theme, black at 8 % on a
// light one, restyled on a theme switch.
QWidget *detailsSectionDivider(QWidget *parent, int space);

// Shows content in layout in place of current, which is hidden and deleted once the event loop
// returns to it (a signal of it may be what asked for the change); current becomes content.
void swapDetailsContent(QLayout *layout, QWidget *&current, QWidget *content);

// A centred icon (48), title and message; with onRetry, a "Retry" button below (handed back
// through retry when asked for). The icon takes `iconColor` again at each theme switch.
QWidget *detailsStateBox(QChar icon, std::function<QColor()> iconColor, const QString &title,
                         const QString &message, QWidget *parent, std::function<void()> onRetry = {},
                         ZavorizButton **retry = nullptr);

} // namespace zavoriz
