/*
 * Draws a chart's overlay items: a line at one axis value and three kinds of text label. The
 * labels first work out the box their text will cover, then offer it to a shared DrawnLabels list
 * and skip painting when the list refuses it. That makes draw order decide which of two colliding
 * labels survives, and the list must be emptied between replots or old boxes would keep blocking.
 * Labels near an edge shift the painter rather than their position, so the next draw starts again
 * from the same anchor.
 */
#include "common_components/graph/chart/views/chart_items.h"

#include <QFontMetricsF>

#include <algorithm>

namespace zavoriz {

namespace chart_view_internal {

namespace {

// The box a text item draws at `anchor` (QCustomPlot's own placement: text plus padding, at
// the alignment of its position).
QRectF textItemBox(const QCPItemText &item, QPointF anchor)
{
    const QFontMetricsF metrics(item.font());
    const QSizeF size(metrics.horizontalAdvance(item.text()) + item.padding().left() + item.padding().right(),
                      metrics.height() + item.padding().top() + item.padding().bottom());
    QPointF topLeft = anchor;
    const Qt::Alignment a = item.positionAlignment();
    // Left and top alignments need no move. A box 40 wide anchored at x 100 starts at 80 when
    // centred and at 60 when right-aligned.
    if (a & Qt::AlignHCenter)
        topLeft.rx() -= size.width() / 2;
    else if (a & Qt::AlignRight)
        topLeft.rx() -= size.width();
    if (a & Qt::AlignVCenter)
        topLeft.ry() -= size.height() / 2;
    else if (a & Qt::AlignBottom)
        topLeft.ry() -= size.height();
    return QRectF(topLeft, size);
}

} // namespace

KitInstantLine::KitInstantLine(QCustomPlot *plot, QCPAxis *axis, double value, const QColor &color,
                               double width)
    : QCPAbstractItem(plot), m_axis(axis), m_value(value), m_color(color), m_width(std::max(1, qRound(width)))
{
}

void KitInstantLine::draw(QCPPainter *painter)
{
    // Whole pixels: without antialiasing the painter also drops its half-pixel shift.
    painter->setAntialiasing(false);
    const QRect area = clipRect();
    // A width of 3 at pixel 100 gives 98.5, rounded to 99, so pixels 99 to 101 are filled.
    const int start = qRound(m_axis->coordToPixel(m_value) - m_width / 2.0);
    if (m_axis->orientation() == Qt::Vertical) {
        painter->fillRect(QRect(area.left(), start, area.width(), m_width) & area, m_color);
        return;
    }
    const QRect line = QRect(start, area.top(), m_width, area.height()) & area;
    constexpr int kRowsPerFill = 64;
    // QRect's bottom is inclusive, hence the + 1: 150 rows are filled as 64, 64 and 22. A line
    // outside the clip leaves an empty rectangle and the loop does not run.
    for (int top = line.top(); top <= line.bottom(); top += kRowsPerFill)
        painter->fillRect(
            QRect(line.left(), top, line.width(), std::min(kRowsPerFill, line.bottom() + 1 - top)), m_color);
}

bool DrawnLabels::take(const void *label, const QRectF &box)
{
    for (const auto &[owner, taken] : boxes) {
        if (owner == label)
            return true;
        // Widened sideways: a taken box ending at x 50 refuses one starting at 51 but not one at
        // 52. Boxes that merely touch vertically are both kept.
        if (taken.adjusted(-2, 0, 2, 0).intersects(box))
            return false;
    }
    boxes.emplace_back(label, box);
    return true;
}

void KitDataLabel::draw(QCPPainter *painter)
{
    // Moved to stay whole inside the plot (a value over the first, last or highest column).
    const QRectF box = textItemBox(*this, position->pixelPosition());
    const QRect area = clipRect();
    // The max keeps the upper bound from falling below the lower one, which std::clamp requires; a
    // label wider than the plot starts at its left edge.
    const double right = std::max<double>(area.left(), area.right() + 1 - box.width());
    const double bottom = std::max<double>(area.top(), area.bottom() + 1 - box.height());
    const QPointF shift(std::clamp<double>(box.left(), area.left(), right) - box.left(),
                        std::clamp<double>(box.top(), area.top(), bottom) - box.top());
    // The shifted box is recorded, since that is where the text lands.
    if (m_drawn && !m_drawn->take(this, box.translated(shift)))
        return;
    painter->translate(shift);
    QCPItemText::draw(painter);
    painter->translate(-shift);
}

void KitBandLabel::draw(QCPPainter *painter)
{
    if (m_places.size() > 1 && m_crossesLine) {
        const QPointF at = position->coords();
        const Place *clear = nullptr;
        for (const Place &place : m_places) {
            // The item itself is moved for the trial because the box is measured from its position
            // and alignment. Whatever the last trial left is overwritten by the chosen place
            // below.
            position->setCoords(at.x(), place.value);
            setPositionAlignment(place.alignment);
            if (!m_crossesLine(textItemBox(*this, position->pixelPosition()))) {
                clear = &place;
                break;
            }
        }
        const Place &chosen = clear ? *clear : m_places.front();
        position->setCoords(at.x(), chosen.value);
        setPositionAlignment(chosen.alignment);
    }
    if (m_drawn && !m_drawn->take(this, textItemBox(*this, position->pixelPosition())))
        return;
    QCPItemText::draw(painter);
}

void KitEdgeLabel::draw(QCPPainter *painter)
{
    const QRect area = clipRect();
    const QFontMetricsF metrics(mainFont());
    const double width = metrics.horizontalAdvance(text()) + padding().left() + padding().right();
    const double left = position->pixelPosition().x() - width / 2;
    const double lowest = area.left();
    const double highest = std::max(lowest, area.right() + 1 - width);
    // For a plot from 0 to 299 and a label 40 wide, a left edge of -20 shifts by 20 and one of 280
    // by -20.
    const double shift = std::clamp(left, lowest, highest) - left;
    if (m_drawn && !m_drawn->take(this, textItemBox(*this, position->pixelPosition()).translated(shift, 0)))
        return;
    painter->translate(shift, 0);
    QCPItemText::draw(painter);
    painter->translate(-shift, 0);
}

} // namespace chart_view_internal

} // namespace zavoriz
