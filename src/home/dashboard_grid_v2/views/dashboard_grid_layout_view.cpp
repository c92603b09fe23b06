/*
 * Shows item widgets on a slot grid, lets the mouse move and resize them in edit mode, and
 * animates the changes. Layouts in slots are the source of truth, and relayout turns them into
 * pixels through itemRect. While editing, the surface above the items records a press in the
 * grid's drag fields, dragTarget turns the mouse offset into a layout, and the release hands it to
 * moveItem. That pushes other items down, enters glides in m_moves and finally reports the changed
 * layouts to the callback. A timer drives stepMoves until no glide is left.
 */
#include "home/dashboard_grid_v2/views/dashboard_grid_layout_view.h"

#include "common_components/theme/theme_colors.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// Margin in pixels around the grid; item rectangles, content height and the slot lines all count
// from it and must agree.
constexpr int gridOuterSpace = 8;
constexpr int resizeHandleSide = 20;

// The far edges are exclusive, so neighbours don't overlap: x 0 with width 2 and x 2 give 2 < 2,
// which is false.
bool overlaps(const DashboardItemLayout &a, const DashboardItemLayout &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

// Over the items while editing: takes the mouse and draws the place a moved item will take.
class DashboardGridLayoutView::EditSurface final : public QWidget {
public:
    explicit EditSurface(DashboardGridLayoutView *grid) : QWidget(grid), m_grid(grid)
    {
        // Without tracking, move events would come only while a button is held, and the cursor
        // could not change on hover.
        setMouseTracking(true);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_grid->m_target) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(QColor(Qt::blue), 0.3));
            painter.drawRoundedRect(m_grid->itemRect(*m_grid->m_target), 8, 8);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            if (QAbstractButton *button = buttonAt(pos)) {
                m_button = button;
                // The real button gets no mouse event under the surface, so its pressed look is
                // set by hand.
                button->setDown(true);
                return;
            }
        }
        // Backwards, because later items are stacked above earlier ones and the topmost should
        // take the press.
        for (auto it = m_grid->m_items.rbegin(); it != m_grid->m_items.rend(); ++it) {
            const QRect box = m_grid->itemRect(it->layout);
            if (!box.contains(pos))
                continue;
            m_grid->m_dragId = it->id;
            m_grid->m_pressPos = pos;
            m_grid->m_pressLayout = it->layout;
            // The handle is the bottom right corner. QRect::right() is the last pixel inside, so
            // for a box 200 wide at x 0 it starts at x 179.
            m_grid->m_resizing =
                pos.x() >= box.right() - resizeHandleSide && pos.y() >= box.bottom() - resizeHandleSide;
            m_grid->m_target = it->layout;
            update();
            return;
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (m_button) {
            // The button looks released while the pointer is off it, and pressed again when the
            // pointer returns.
            m_button->setDown(buttonAt(pos) == m_button);
            return;
        }
        if (m_grid->m_dragId.isEmpty()) {
            if (buttonAt(pos)) {
                setCursor(Qt::PointingHandCursor);
                return;
            }
            bool onHandle = false;
            for (const Item &item : m_grid->m_items) {
                const QRect box = m_grid->itemRect(item.layout);
                onHandle |= box.contains(pos) && pos.x() >= box.right() - resizeHandleSide &&
                            pos.y() >= box.bottom() - resizeHandleSide;
            }
            setCursor(onHandle ? Qt::SizeFDiagCursor : Qt::OpenHandCursor);
            return;
        }
        // Only the highlighted target follows the mouse; the items themselves stay put until the
        // release.
        m_grid->m_target = m_grid->dragTarget(pos);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_button) {
            // The member is cleared before the click and a local pointer used instead, so no press
            // is still pending when the click's handlers run.
            const QPointer<QAbstractButton> button = m_button;
            m_button.clear();
            button->setDown(false);
            // Released where it was pressed: the button's click (which may rebuild the grid and
            // this surface with it, so nothing follows it here).
            if (buttonAt(event->position().toPoint()) == button)
                button->click();
            return;
        }
        if (m_grid->m_dragId.isEmpty())
            return;
        // The id and target are taken before the drag state is reset, and the reset comes before
        // moveItem, whose callback may rebuild the grid.
        const QString id = m_grid->m_dragId;
        const DashboardItemLayout target = m_grid->dragTarget(event->position().toPoint());
        m_grid->m_dragId.clear();
        m_grid->m_target.reset();
        update();
        m_grid->moveItem(id, target);
    }

private:
    // The enabled button of an item under the point, or none. The items' action bars show in
    // edit mode and their buttons are the buttons' to press: the surface lies over the items, so
    // it hands a click on a button to it instead of starting a move.
    QAbstractButton *buttonAt(const QPoint &pos) const
    {
        const QPoint inGrid = mapTo(m_grid, pos);
        for (auto it = m_grid->m_items.rbegin(); it != m_grid->m_items.rend(); ++it) {
            QWidget *item = it->widget;
            if (!item || !item->isVisible() || !item->geometry().contains(inGrid))
                continue;
            // Climbs from the deepest child, so a hit on something inside a button still finds the
            // button. A disabled one counts as none, and the press then starts a drag.
            for (QWidget *hit = item->childAt(item->mapFrom(m_grid, inGrid)); hit && hit != item;
                 hit = hit->parentWidget())
                if (auto *button = qobject_cast<QAbstractButton *>(hit))
                    return button->isEnabled() ? button : nullptr;
            // The topmost item under the point decides; items below it are not searched.
            return nullptr;
        }
        return nullptr;
    }

    DashboardGridLayoutView *m_grid;
    QPointer<QAbstractButton> m_button; // pressed and not yet released
};

DashboardGridLayoutView::DashboardGridLayoutView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardGridLayoutView"));
    m_surface = new EditSurface(this);
    m_surface->hide();
    // The function shares ownership of the timer and so keeps it alive. Only differences between
    // its millisecond readings are used.
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_clock = [steady] { return steady->elapsed(); };
    m_moveTimer.setInterval(16);
    connect(&m_moveTimer, &QTimer::timeout, this, &DashboardGridLayoutView::stepMoves);
}

std::optional<DashboardItemLayout> DashboardGridLayoutView::layoutOf(const QString &id) const
{
    for (const Item &item : m_items)
        if (item.id == id)
            return item.layout;
    return std::nullopt;
}

QWidget *DashboardGridLayoutView::widgetOf(const QString &id) const
{
    for (const Item &item : m_items)
        if (item.id == id)
            return item.widget;
    return nullptr;
}

double DashboardGridLayoutView::columnWidth() const
{
    // With a width of 416, 2 columns and spacing 8, 392 pixels remain and each column is 196. The
    // lower bound of 1 keeps the width positive in a very narrow view, since dragTarget divides by
    // the column step.
    const double inner = width() - 2 * gridOuterSpace - (m_columns - 1) * m_spacing;
    return std::max(1.0, inner / std::max(1, m_columns));
}

QRect DashboardGridLayoutView::itemRect(const DashboardItemLayout &layout) const
{
    const double column = columnWidth();
    const double left = gridOuterSpace + layout.x * (column + m_spacing);
    const double top = gridOuterSpace + layout.y * (m_slotHeight + m_spacing);
    // An item also covers the gaps between its own slots: two columns of 196 with spacing 8 make
    // 400.
    const double w = layout.width * column + (layout.width - 1) * m_spacing;
    const double h = layout.height * m_slotHeight + (layout.height - 1) * m_spacing;
    // Edges rounded one by one, so tiles side by side meet without covering each other's pixels.
    return QRect(QPoint(int(std::lround(left)), int(std::lround(top))),
                 QPoint(int(std::lround(left + w)) - 1, int(std::lround(top + h)) - 1));
}

int DashboardGridLayoutView::contentHeight() const
{
    // Three rows of 75 without spacing need 241 pixels with the margins, and 391 while editing.
    qint64 rows = 0;
    for (const Item &item : m_items)
        rows = std::max(rows, item.layout.y + item.layout.height);
    if (m_editing)
        rows += 2; // room to drag below the last item
    return int(2 * gridOuterSpace + rows * m_slotHeight + std::max<qint64>(0, rows - 1) * m_spacing);
}

QSize DashboardGridLayoutView::sizeHint() const
{
    return {800, contentHeight()};
}

void DashboardGridLayoutView::setItems(std::vector<Item> items)
{
    // The view owns the item widgets and deletes the old ones at once, so pointers from widgetOf
    // end here and an old widget must not be passed back in.
    for (Item &old : m_items)
        delete old.widget;
    m_items = std::move(items);
    // Records may share slots (a new widget starts at the top left corner): an item that overlaps
    // one before it in the list takes the first free place of its size, row by row from the top,
    // so widgets fill the grid's width instead of piling up in one column.
    for (size_t i = 1; i < m_items.size(); ++i) {
        // Compares with earlier items only, so the first in the list wins. With 6 columns, a
        // second 2 by 2 item at 0,0 finds x 0 and x 1 taken and lands at x 2.
        auto clashes = [&](const DashboardItemLayout &layout) {
            return std::any_of(m_items.begin(), m_items.begin() + qsizetype(i),
                               [&](const Item &placed) { return overlaps(layout, placed.layout); });
        };
        if (!clashes(m_items[i].layout))
            continue;
        DashboardItemLayout place = m_items[i].layout;
        bool found = false;
        // If no place is free above the row limit, the item keeps the place it came with, even
        // though it overlaps.
        for (qint64 y = 0; !found && y + place.height <= dashboardGridMaxRow; ++y) {
            for (qint64 x = 0; !found && x + place.width <= m_columns; ++x) {
                const DashboardItemLayout candidate{x, y, place.width, place.height};
                if (!clashes(candidate)) {
                    place = candidate;
                    found = true;
                }
            }
        }
        m_items[i].layout = dashboard_grid::validatePosition(place, m_columns);
    }
    for (Item &item : m_items) {
        // setParent hides a widget, so show has to follow it.
        item.widget->setParent(this);
        item.widget->show();
    }
    // The new children are stacked on top, and the surface must be above them again to receive the
    // mouse.
    m_surface->raise();
    relayout();
}

void DashboardGridLayoutView::setGrid(int columns, double slotHeight, int spacing)
{
    // Call this before setItems, which searches for free places within m_columns.
    m_columns = std::max(1, columns);
    m_slotHeight = slotHeight;
    m_spacing = spacing;
    relayout();
}

void DashboardGridLayoutView::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_surface->setVisible(editing);
    m_surface->raise();
    relayout();
}

void DashboardGridLayoutView::moveItem(const QString &id, DashboardItemLayout to)
{
    // Layouts and shown rectangles are both saved before anything moves: the first tell which
    // items to report, the second where each glide starts, which may be midway through an earlier
    // one.
    std::vector<DashboardItemLayout> before;
    for (const Item &item : m_items)
        before.push_back(item.layout);
    std::vector<QRect> shownBefore;
    for (const Item &item : m_items)
        shownBefore.push_back(item.widget->geometry());
    auto moved = std::find_if(m_items.begin(), m_items.end(), [&](const Item &i) { return i.id == id; });
    if (moved == m_items.end())
        return;
    moved->layout = dashboard_grid::validatePosition(to, m_columns);
    // Push the items overlapping a placed one down below it, until nothing overlaps it.
    std::vector<size_t> placed{size_t(moved - m_items.begin())};
    // Each round either places at least one more item or ends the loop. If A takes rows 0 and 1
    // over B at row 1, B moves to row 2; with B two rows high, C at row 3 is then pushed to row 4.
    for (size_t round = 0; round < m_items.size() * m_items.size() + 1; ++round) {
        bool changed = false;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (std::find(placed.begin(), placed.end(), i) != placed.end())
                continue;
            for (size_t p : placed) {
                if (overlaps(m_items[i].layout, m_items[p].layout)) {
                    m_items[i].layout.y = m_items[p].layout.y + m_items[p].layout.height;
                    m_items[i].layout = dashboard_grid::validatePosition(m_items[i].layout, m_columns);
                    placed.push_back(i);
                    changed = true;
                    // Must directly follow the push_back, which may reallocate the vector this
                    // inner loop is walking.
                    break;
                }
            }
        }
        if (!changed)
            break;
    }
    // Every item that changed place glides there from where it is shown now.
    const qint64 now = m_clock();
    // Inserting replaces a glide already running for the same id, so the item continues from where
    // it is shown.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QRect to = itemRect(m_items[i].layout);
        if (to != shownBefore[i])
            m_moves.insert(m_items[i].id, Move{shownBefore[i], to, now});
    }
    if (!m_moves.isEmpty() && !m_moveTimer.isActive())
        m_moveTimer.start();
    // Comes after the glides are entered; otherwise relayout would put the items straight at their
    // new places.
    relayout();
    if (!m_positionChanged)
        return;
    // Reported after the loop: a callback may rebuild the grid.
    std::vector<std::pair<QString, DashboardItemLayout>> reports;
    // Pushed items are reported as well as the moved one.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(m_items[i].layout == before[i]))
            reports.emplace_back(m_items[i].id, m_items[i].layout);
    // A copy, like the reports, so the loop reads no member while a callback changes the view.
    const PositionCallback callback = m_positionChanged;
    for (const auto &[itemId, layout] : reports)
        callback(itemId, layout);
}

DashboardItemLayout DashboardGridLayoutView::dragTarget(const QPoint &pos) const
{
    const QPoint delta = pos - m_pressPos;
    const double column = columnWidth() + m_spacing;
    const double row = m_slotHeight + m_spacing;
    // Rounds to the nearest slot: with a step of 100, an offset of 149 moves one column, 150 moves
    // two and -60 moves one back. Counting from the press layout keeps rounding from adding up
    // during the drag.
    const qint64 dx = std::lround(delta.x() / column);
    const qint64 dy = std::lround(delta.y() / row);
    DashboardItemLayout target = m_pressLayout;
    if (m_resizing) {
        // Growing past the last column shifts the item left in validatePosition: in 6 columns, x 4
        // with width 3 becomes x 3.
        target.width = std::max<qint64>(1, m_pressLayout.width + dx);
        target.height = std::max<qint64>(1, m_pressLayout.height + dy);
    } else {
        target.x = m_pressLayout.x + dx;
        target.y = m_pressLayout.y + dy;
    }
    return dashboard_grid::validatePosition(target, m_columns);
}

QRect DashboardGridLayoutView::moveRectNow(const Move &move) const
{
    // Clamping makes a late step land exactly on the target. The edges are interpolated one by
    // one, so a change of size glides too; halfway from 100 to 200 an edge is at 150.
    const double t = std::clamp(double(m_clock() - move.start) / moveMs, 0.0, 1.0);
    const double e = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    const auto at = [e](int a, int b) { return int(std::lround(a + (b - a) * e)); };
    return QRect(QPoint(at(move.from.left(), move.to.left()), at(move.from.top(), move.to.top())),
                 QPoint(at(move.from.right(), move.to.right()), at(move.from.bottom(), move.to.bottom())));
}

void DashboardGridLayoutView::stepMoves()
{
    const qint64 now = m_clock();
    for (auto it = m_moves.begin(); it != m_moves.end();) {
        QWidget *widget = widgetOf(it.key());
        if (!widget) {
            it = m_moves.erase(it); // the item is gone
            continue;
        }
        widget->setGeometry(moveRectNow(*it));
        // now was read before moveRectNow read the clock, so a glide that ends here has already
        // been drawn at its final rectangle.
        it = now - it->start >= moveMs ? m_moves.erase(it) : std::next(it);
    }
    if (m_moves.isEmpty()) {
        m_moveTimer.stop();
        emit movesFinished();
    }
}

void DashboardGridLayoutView::relayout()
{
    const qint64 now = m_clock();
    for (const Item &item : m_items) {
        const QRect target = itemRect(item.layout);
        // An item with a glide is drawn at its current point on the way, so a resize or a new grid
        // doesn't make it jump.
        auto move = m_moves.find(item.id);
        if (move == m_moves.end()) {
            item.widget->setGeometry(target);
            continue;
        }
        // A glide under way heads for the item's place as it is now.
        if (move->to != target)
            *move = Move{moveRectNow(*move), target, now};
        item.widget->setGeometry(moveRectNow(*move));
    }
    // Inside a scroll area with a resizable widget, the minimum height is what makes tall content
    // scroll.
    setMinimumHeight(contentHeight());
    m_surface->setGeometry(rect());
    updateGeometry();
    update();
}

// The editing background and the slot lines, behind the items: an item's face stays whole.
void DashboardGridLayoutView::paintEvent(QPaintEvent *)
{
    if (!m_editing)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(currentTheme().primary, 0.05));
    painter.setPen(QPen(withOpacity(QColor(Qt::gray), 0.3), 1));
    const double column = columnWidth() + m_spacing;
    for (int c = 0; c <= m_columns; ++c) {
        // The last line marks the right edge of the last column, so the trailing gap is taken off:
        // two columns of 196 with spacing 8 give lines at 8, 212 and 408.
        const double x = gridOuterSpace + c * column - (c == m_columns ? m_spacing : 0);
        painter.drawLine(QPointF(x, gridOuterSpace), QPointF(x, height() - gridOuterSpace));
    }
    const double row = m_slotHeight + m_spacing;
    for (int r = 0; gridOuterSpace + r * row <= height() - gridOuterSpace; ++r)
        painter.drawLine(QPointF(gridOuterSpace, gridOuterSpace + r * row),
                         QPointF(width() - gridOuterSpace, gridOuterSpace + r * row));
}

void DashboardGridLayoutView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Column width follows the view's width, so every rectangle has to be worked out again.
    relayout();
}

} // namespace zavoriz

#include "moc_dashboard_grid_layout_view.cpp"
