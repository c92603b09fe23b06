#pragma once

#include "common_components/theme/views/application_theme.h"
#include "home/dashboard_grid_v2/dashboard_grid_layout.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

// Items with a place and a size on a grid of slots (columns across, rows of one slot height
// down). In edit mode a faint fill and the slot lines lie behind the items, and an item is moved by dragging
// it and resized by dragging its bottom-right corner (20 x 20); the place it will take is filled in blue.
// When a move or resize ends, items it overlaps are pushed down below it (and those they then overlap, in
// turn), and every item whose layout changed is reported once. Items that a move or resize shifts glide to
// their new place over 200 ms (ease in and out); a move under way carries over to the item that replaces one
// of the same id, so a rebuild after the move does not cut it short. UI thread.
class DashboardGridLayoutView final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Item {
        QString id;
        DashboardItemLayout layout;
        QWidget *widget = nullptr; // taken over
    };
    using PositionCallback = std::function<void(const QString &id, const DashboardItemLayout &layout)>;

    explicit DashboardGridLayoutView(QWidget *parent = nullptr);

    int columns() const { return m_columns; }
    double slotHeight() const { return m_slotHeight; }
    bool isEditing() const { return m_editing; }
    std::optional<DashboardItemLayout> layoutOf(const QString &id) const;
    QWidget *widgetOf(const QString &id) const;
    // Where an item of that layout lies, in this view's coordinates.
    QRect itemRect(const DashboardItemLayout &layout) const;

    // Replaces the items (the old widgets are deleted).
    void setItems(std::vector<Item> items);
    void setGrid(int columns, double slotHeight, int spacing);
    void setEditing(bool editing);
    void setPositionCallback(PositionCallback callback) { m_positionChanged = std::move(callback); }
    // Ends a move or resize of the item at `to` (what a drag does on release).
    void moveItem(const QString &id, DashboardItemLayout to);

    static constexpr int moveMs = 200;
    // The milliseconds moves are timed with (a steady clock; tests pass their own).
    void setAnimationClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // An item glides to its place now.
    bool isMoving() const { return !m_moves.isEmpty(); }

signals:
    // The last item gliding to its place has arrived.
    void movesFinished();

public:
    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class EditSurface;
    friend class EditSurface;

    struct Move {
        QRect from;
        QRect to;
        qint64 start;
    };
    void relayout();
    // The geometry of a move now, eased.
    QRect moveRectNow(const Move &move) const;
    void stepMoves();
    int contentHeight() const;
    double columnWidth() const;
    // The slot layout a drag from `press` to `pos` gives the dragged item.
    DashboardItemLayout dragTarget(const QPoint &pos) const;

    std::vector<Item> m_items;
    int m_columns = 12;
    double m_slotHeight = 110;
    int m_spacing = 0;
    bool m_editing = false;
    PositionCallback m_positionChanged;
    EditSurface *m_surface = nullptr;

    // The drag in progress.
    QString m_dragId;
    bool m_resizing = false;
    QPoint m_pressPos;
    DashboardItemLayout m_pressLayout;
    std::optional<DashboardItemLayout> m_target;

    QHash<QString, Move> m_moves; // item id to its glide, kept across setItems
    QTimer m_moveTimer;
    std::function<qint64()> m_clock;
};

} // namespace zavoriz
