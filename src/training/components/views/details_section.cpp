/*
 * Builds two small themed widgets, a heading label and a one-pixel line, and hands them to the
 * caller as plain QWidgets. Their styling sits in functions given to KitThemed that read the
 * current theme when they run, so no colour is fixed at construction.
 */
#include "training/components/views/details_section.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"

#include <QFrame>
#include <QLabel>

namespace zavoriz {

QWidget *detailsSectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new KitThemed<QLabel>(
        [](QLabel *l) {
            l->setFont(textFont(TextStyle::SmallLabel, 0, QFont::DemiBold));
            l->setStyleSheet(QStringLiteral("color: %1; padding: 12px 0 6px 0;")
                                 .arg(cssColor(withOpacity(currentTheme().onSurface, 0.7))));
        },
        text, parent);
    label->setObjectName(QStringLiteral("detailsSectionHeading"));
    return label;
}

QWidget *detailsSeparator(QWidget *parent)
{
    auto *line = new KitThemed<QFrame>(
        [](QFrame *f) { f->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(currentTheme().outlineVariant))); },
        parent);
    // The height is set outside the styling function because it does not depend on the theme.
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("detailsSeparator"));
    return line;
}

} // namespace zavoriz
