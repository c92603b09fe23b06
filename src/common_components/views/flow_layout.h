#pragma once

#include <QLayout>
#include <QList>

namespace zavoriz {

// Lays its items out in a row that wraps onto further rows when the width runs out, with fixed
// gaps between items and between rows; items of one row share its bottom edge when
// `alignBottom` is set, else its top (or its middle, with `setRowAlignment`). UI thread.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, int rowSpacing = 8, bool alignBottom = false);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    // As a grid: every item in a cell as wide as the widest item, at most `maxColumns` cells a
    // row, fewer where the width runs out (0: a plain flow).
    void setColumns(int maxColumns) { m_maxColumns = maxColumns; invalidate(); }
    // In a plain flow, an item that expands sideways (its size policy) counts at its least width
    // and takes the room its row leaves, as in a box layout; the row's other items keep their
    // sizes, and they wrap only where the expanding item would go below its least width.
    void setFillRows(bool fill) { m_fillRows = fill; invalidate(); }
    // Where the items of a row stand across it: Qt::AlignTop, Qt::AlignVCenter or Qt::AlignBottom.
    void setRowAlignment(Qt::Alignment alignment)
    {
        m_rowAlignment = alignment & Qt::AlignVertical_Mask;
        invalidate();
    }
    // The gap between the items of a row.
    void setItemSpacing(int spacing)
    {
        m_spacing = spacing;
        invalidate();
    }

private:
    int arrange(const QRect &rect, bool apply) const;
    int arrangeColumns(const QRect &area, bool apply) const;
    int cellWidth() const;
    bool fills(const QLayoutItem *item) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_rowSpacing;
    Qt::Alignment m_rowAlignment;
    int m_maxColumns = 0;
    bool m_fillRows = false;
};

// Empties a layout (nested layouts too). Its widgets are hidden and deleted later, since the
// click that led to the rebuild may come from one of them.
void clearLayoutLater(QLayout *layout);

}  // namespace zavoriz
