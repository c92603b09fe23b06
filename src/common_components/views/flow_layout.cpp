/*
 * Lays items out in rows that wrap at the width given. With m_maxColumns above 0 the rows are a
 * grid of equally wide cells; otherwise each row takes as many items as fit. arrange() serves for
 * both measuring and placing: it returns the height needed, margins included, and sets geometries
 * only when `apply` is true, so the two cannot disagree. Empty items, such as those of hidden
 * widgets, take neither room nor spacing.
 */
#include "common_components/views/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace zavoriz {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int rowSpacing, bool alignBottom)
    : QLayout(parent), m_spacing(spacing), m_rowSpacing(rowSpacing),
      m_rowAlignment(alignBottom ? Qt::AlignBottom : Qt::AlignTop)
{
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout's items, which it owns; the widgets behind them belong to their parent.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

// The item passes to the caller, who deletes it. The null for an index out of range is what ends
// loops such as the destructor's.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// Every item can have a row to itself, so the widest and the tallest minimum are enough: 80 by 20
// and 50 by 30 give 80 by 30.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    if (m_maxColumns > 0) {
        int shown = 0;
        for (const QLayoutItem *item : m_items)
            shown += item->isEmpty() ? 0 : 1;
        // Fewer items than columns ask for fewer columns. With at most 3 columns, 5 items, cells
        // of 100 and a spacing of 8, the width is 3 * 100 + 2 * 8 = 316.
        const int columns = std::max(1, std::min(m_maxColumns, shown));
        const int width = columns * cellWidth() + (columns - 1) * m_spacing;
        return QSize(width + margins.left() + margins.right(),
                     heightForWidth(width + margins.left() + margins.right()));
    }
    // One row as wide as it needs; the height follows heightForWidth.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

namespace {

// An item's size at its preferred width, or at the row's width when it is wider than a whole row
// and may shrink that far (down to its minimum width); an item whose height follows its width (a
// wrapping row, a card of such rows) gets the height it needs at that width.
QSize itemSize(QLayoutItem *item, int rowWidth)
{
    QSize hint = item->sizeHint();
    if (hint.width() > rowWidth)
        hint.setWidth(qMax(rowWidth, item->minimumSize().width()));
    if (item->hasHeightForWidth())
        hint.setHeight(qMax(hint.height(), item->heightForWidth(hint.width())));
    return hint;
}

}  // namespace

// The widest preferred width among the items; the huge row width keeps itemSize() from shrinking
// them.
int FlowLayout::cellWidth() const
{
    int width = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            width = std::max(width, itemSize(item, QWIDGETSIZE_MAX).width());
    return width;
}

int FlowLayout::arrangeColumns(const QRect &area, bool apply) const
{
    const int cell = std::min(cellWidth(), std::max(1, area.width()));
    // n cells need n * cell + (n - 1) * spacing, hence the spacing added to both sides of the
    // division: a width of 330 with cells of 100 and a spacing of 8 gives 338 / 108 = 3 columns.
    // The clamp needs m_maxColumns to be at least 1, which arrange() checks before calling.
    const int columns = std::clamp((area.width() + m_spacing) / std::max(1, cell + m_spacing), 1, m_maxColumns);
    int index = 0;
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // `index` counts only the items shown, so a hidden one leaves no hole in the grid.
        if (index > 0 && index % columns == 0) {
            y += rowHeight + m_rowSpacing;
            rowHeight = 0;
        }
        const QSize hint = itemSize(item, cell);
        if (apply)
            item->setGeometry(QRect(QPoint(area.x() + (index % columns) * (cell + m_spacing), y), QSize(cell, hint.height())));
        rowHeight = std::max(rowHeight, hint.height());
        ++index;
    }
    return index == 0 ? 0 : y + rowHeight - area.y();
}

bool FlowLayout::fills(const QLayoutItem *item) const
{
    return m_fillRows && (item->expandingDirections() & Qt::Horizontal);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    if (m_maxColumns > 0)
        return arrangeColumns(area, apply) + m.top() + m.bottom();
    int y = area.y();
    int total = 0;
    // Items are collected and placed a row at a time, because the bottom alignment needs the row's
    // full height and a filling item needs its spare width.
    QList<QLayoutItem *> row;
    int rowWidth = 0;
    int rowHeight = 0;
    auto flush = [&] {
        if (row.isEmpty())
            return;
        int x = area.x();
        // The first item that fills takes what its row leaves (it was counted at its least width).
        int spare = std::max(0, area.width() - rowWidth);
        bool filled = false;
        for (QLayoutItem *item : row) {
            QSize hint = itemSize(item, area.width());
            if (!filled && fills(item)) {
                // In a width of 300, an item of 80 and a filling one of at least 60 with a spacing
                // of 8 count as 148. The spare 152 makes the second 212 wide, and the row ends
                // exactly at 300.
                hint.setWidth(item->minimumSize().width() + spare);
                filled = true;
            }
            if (apply) {
                int top = y;
                if (m_rowAlignment & Qt::AlignBottom)
                    top = y + rowHeight - hint.height();
                else if (m_rowAlignment & Qt::AlignVCenter)
                    top = y + (rowHeight - hint.height()) / 2;
                item->setGeometry(QRect(QPoint(x, top), hint));
            }
            x += hint.width() + m_spacing;
        }
        // Taken before y moves on, so the height has no row spacing after the last row.
        total = y + rowHeight - area.y();
        y += rowHeight + m_rowSpacing;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = itemSize(item, area.width());
        if (fills(item))
            hint.setWidth(item->minimumSize().width());
        const int needed = rowWidth + (row.isEmpty() ? 0 : m_spacing) + hint.width();
        // An item too wide for the area still goes into an empty row, so no empty rows arise.
        if (!row.isEmpty() && needed > area.width())
            flush();
        // Not simply `needed`: flush() may have emptied the row, and its first item has no spacing
        // before it.
        rowWidth += (row.isEmpty() ? 0 : m_spacing) + hint.width();
        rowHeight = qMax(rowHeight, hint.height());
        row.append(item);
    }
    // The last row is still waiting, since only a following item flushes a row in the loop.
    flush();
    return total + m.top() + m.bottom();
}

// Empties the layout, which itself stays usable. Widgets are hidden now but deleted from the event
// loop, so one whose signal led here survives its own handler.
void clearLayoutLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayoutLater(inner);
        delete item;
    }
}

}  // namespace zavoriz
