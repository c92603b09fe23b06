#pragma once

#include "tags/template_tag_entity.h"

#include <QFont>
#include <QRectF>

#include <vector>

class QPainter;

namespace zavoriz {

// How a template's tag chips look in a planner block: inner padding, corner radius, text size
// and the gaps between chips and between lines.
struct TagChipStyle {
    double padX = 2;
    double padY = 1;
    double radius = 6;
    int pixelSize = 7;
    double gapX = 2;
    double gapY = 1;
};
inline constexpr TagChipStyle weekBlockChipStyle{2, 1, 6, 7, 2, 1};
inline constexpr TagChipStyle monthBlockChipStyle{3, 1, 8, 8, 2, 2};

// The height of one line of chips.
double tagChipLineHeight(const QFont &base, const TagChipStyle &style);
// Paints the first `count` tags as chips (the tag's colour at 20 % with a 0.5 px border at
// 60 %, the kind's custom name or type code) from the area's top left, wrapping within its
// width and stopping at its bottom. Gives the height used (0 without tags).
double paintTemplateTagChips(QPainter &painter, const QRectF &area, const std::vector<TemplateTagWithAbstractTag> &tags,
                             int count, const QFont &base, const TagChipStyle &style);

}  // namespace zavoriz
