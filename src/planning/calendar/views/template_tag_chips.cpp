/*
 * Measures and paints small rounded tag labels inside a given rectangle. Both public functions
 * derive the same font from the caller's base font and the style, so a line height measured
 * beforehand equals the one used in painting. Painting runs from left to right, wraps at the right
 * edge and stops at the bottom edge.
 */
#include "planning/calendar/views/template_tag_chips.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"
#include "planning/calendar/planning_calendar_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace zavoriz {
namespace {

QFont chipFont(const QFont &base, const TagChipStyle &style)
{
    QFont f = base;
    f.setPixelSize(style.pixelSize);
    f.setWeight(QFont::Normal);
    return f;
}

}  // namespace

double tagChipLineHeight(const QFont &base, const TagChipStyle &style)
{
    // With weekBlockChipStyle this is the font's height plus 3: 1 of padding above, 1 below and 1
    // more.
    return QFontMetricsF(chipFont(base, style)).height() + 2 * style.padY + 1;
}

double paintTemplateTagChips(QPainter &painter, const QRectF &area, const std::vector<TemplateTagWithAbstractTag> &tags,
                             int count, const QFont &base, const TagChipStyle &style)
{
    if (tags.empty() || count <= 0)
        return 0;
    const QFont font = chipFont(base, style);
    const QFontMetricsF metrics(font);
    const double lineHeight = tagChipLineHeight(base, style);
    painter.save();
    painter.setFont(font);
    double x = area.left();
    double y = area.top();
    const int shown = std::min<int>(count, int(tags.size()));
    for (int i = 0; i < shown; ++i) {
        const TemplateTagWithAbstractTag &tag = tags[size_t(i)];
        const QColor colour = calendarTagColor(tag.color());
        const double maxWidth = area.width();
        double width = std::min(metrics.horizontalAdvance(tag.displayName()) + 2 * style.padX + 1, maxWidth);
        // A chip at the start of a line stays there: its width is already capped to the area, so a
        // new line would give it no more room.
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            y += lineHeight + style.gapY;
        }
        // Half a pixel of tolerance keeps a line that fits but for rounding from being dropped.
        if (y + lineHeight > area.bottom() + 0.5)
            break;
        const QRectF chip(x, y, width, lineHeight);
        paintRoundedBox(painter, chip, style.radius, withOpacity(colour, 0.2), withOpacity(colour, 0.6), 0.5);
        painter.setPen(currentTheme().onSurface);
        const QRectF text = chip.adjusted(style.padX, 0, -style.padX, 0);
        painter.drawText(text, Qt::AlignCenter, metrics.elidedText(tag.displayName(), Qt::ElideRight, text.width()));
        x += width + style.gapX;
    }
    painter.restore();
    return y + lineHeight - area.top();
}

}  // namespace zavoriz
