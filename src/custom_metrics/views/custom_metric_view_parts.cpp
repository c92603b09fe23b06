/*
 * Makes the text labels these views share, each tied to a colour role of the theme.
 */
#include "custom_metrics/views/custom_metric_view_parts.h"

#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"

#include <QLabel>

namespace zavoriz {

QLabel *customMetricLabel(const QString &text, TextStyle style, QColor ThemeColors::*role, QWidget *parent)
{
    auto *label = new KitThemed<QLabel>(
        [role](QLabel *l) {
            // The role is looked up in currentTheme() on each call, so a captured colour cannot go
            // stale.
            l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(currentTheme().*role)));
        },
        text, parent);
    label->setFont(textFont(style));
    label->setWordWrap(true);
    return label;
}

} // namespace zavoriz
