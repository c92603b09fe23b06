/*
 * Builds a title bar, buttons, resize handles and a shadow around a content widget and lays them
 * out by hand in place(). Mouse moves on the bar and the handles go out as steps through the
 * callbacks, while the drag, resize and hover flags set on the frame pick its colours and border
 * width. The shadow is a sibling in the same parent, not a child, so the event handlers must carry
 * moves, resizes, showing, hiding, restacking and parent changes over to it. A frame without
 * content gets none of these parts, hence the null tests in the methods.
 */
#include "common_components/window/views/zavoriz_resizable_window.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// Shared by the title bar's top corners, the border, the shadow rings and the content mask, so the
// four curves stay aligned when it changes.
constexpr double kFrameRadius = 8;

// The title bar: hover, drag (reported step by step) and double click (full screen).
class FrameTitleBar final : public QWidget {
public:
    explicit FrameTitleBar(ZavorizResizableWindow *frame) : QWidget(frame), m_frame(frame)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::OpenHandCursor);
        setFixedHeight(ZavorizResizableWindow::kTitleBarHeight);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(8);
        // The stretch goes in first, so controls added later line up at the right edge in the
        // order of their addControl() calls.
        layout->addStretch(1);
    }

    // The cast relies on the constructor having installed a QHBoxLayout.
    void addControl(QWidget *control) { static_cast<QHBoxLayout *>(layout())->addWidget(control); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        QPainterPath path;
        const QRectF r = rect();
        // An unframed bar gets radius 0: both arcs below shrink to points and the corners come out
        // square.
        const double radius = m_frame->isFramed() ? kFrameRadius : 0;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + radius);
        // Qt counts angles counterclockwise from three o'clock, so 180 with a sweep of -90 runs
        // clockwise from the left edge to the top.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, m_frame->titleBarColor());
        p.setPen(t.onSurface);
        p.setFont(textFont(TextStyle::SmallTitle, 0, 500));
        // The title ends 8 pixels before the leftmost button. With the buttons starting at 300 the
        // text box runs from 8 to 292, 284 wide; the max keeps the width from going negative in a
        // very narrow frame.
        const int controlsLeft = childrenRect().isValid() ? childrenRect().left() : width();
        p.drawText(QRect(8, 0, std::max(0, controlsLeft - 16), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(m_frame->title(), Qt::ElideRight,
                                                     std::max(0, controlsLeft - 16)));
        if (m_frame->isTitleBarHovered() || m_frame->isDragging())
            drawIconGlyph(p, QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16),
                          materialIcon("drag_indicator"), withOpacity(t.kitForeground, 0.5), 16);
    }
    void enterEvent(QEnterEvent *event) override
    {
        m_frame->setTitleBarHovered(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_frame->setTitleBarHovered(false);
        QWidget::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Global coordinates are needed because the bar travels with the window: a position local
        // to the bar would shift with each step already applied.
        m_last = event->globalPosition();
        m_pressed = true;
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed)
            return;
        // The flag is set on the first move rather than on the press, so a plain click does not
        // switch the frame to its dragging look.
        if (!m_frame->isDragging())
            m_frame->setDragging(true);
        // Each step is measured from the previous event, not from the press. A pointer going from
        // 100 to 103 to 108 reports 3 and then 5, so the owner has to add the steps up.
        const QPointF delta = event->globalPosition() - m_last;
        m_last = event->globalPosition();
        if (m_frame->callbacks().drag)
            m_frame->callbacks().drag(delta.x(), delta.y());
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        m_pressed = false;
        setCursor(Qt::OpenHandCursor);
        if (m_frame->isDragging())
            m_frame->setDragging(false);
    }
    // Qt sends this event in place of the second press, so m_pressed stays false and moving the
    // mouse during the second click does not start a drag.
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (m_frame->callbacks().snap)
            m_frame->callbacks().snap(SnapPosition::FullScreen);
    }

private:
    ZavorizResizableWindow *m_frame;
    QPointF m_last;
    bool m_pressed = false;
};

// An invisible strip (or the visible grip) that reports resize steps of its direction.
class FrameResizeHandle final : public QWidget {
public:
    FrameResizeHandle(ZavorizResizableWindow *frame, ResizeDirection direction, bool grip)
        : QWidget(frame), m_frame(frame), m_direction(direction), m_grip(grip)
    {
        switch (direction) {
        case ResizeDirection::Left:
        case ResizeDirection::Right:
            setCursor(Qt::SizeHorCursor);
            break;
        case ResizeDirection::Top:
        case ResizeDirection::Bottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case ResizeDirection::TopLeft:
        case ResizeDirection::BottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case ResizeDirection::TopRight:
        case ResizeDirection::BottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        }
    }

    ResizeDirection direction() const { return m_direction; }

protected:
    // The strips paint nothing, so the border below them stays visible; the grip alone draws a
    // glyph.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_grip)
            return;
        QPainter p(this);
        drawIconGlyph(p, rect(), materialIcon("drag_handle"), withOpacity(currentTheme().kitForeground, 0.5),
                      16);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_last = event->globalPosition();
        m_pressed = true;
        // Set on the press already, unlike the title bar's drag flag, so the border and shadow
        // change before the first step.
        m_frame->setResizing(true);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed)
            return;
        QPointF delta = event->globalPosition() - m_last;
        m_last = event->globalPosition();
        // Side strips report one axis and drop the pointer's drift on the other: a move of (-5, 3)
        // on the left strip goes out as (-5, 0). Corners pass both values on.
        if (m_direction == ResizeDirection::Left || m_direction == ResizeDirection::Right)
            delta.setY(0);
        if (m_direction == ResizeDirection::Top || m_direction == ResizeDirection::Bottom)
            delta.setX(0);
        if (m_frame->callbacks().resize)
            m_frame->callbacks().resize(delta.x(), delta.y(), m_direction);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        m_pressed = false;
        m_frame->setResizing(false);
    }

private:
    ZavorizResizableWindow *m_frame;
    ResizeDirection m_direction;
    bool m_grip;
    QPointF m_last;
    bool m_pressed = false;
};

// The frame's shadow, painted in the margin around it: a band of the shadow's colour as wide as
// the spread, then rings fading out over the blur (a Gaussian fall-off, so the edge is soft).
// Takes no clicks; its frame keeps it placed and stacked just below itself.
class FrameShadowWidget final : public QWidget {
public:
    explicit FrameShadowWidget(ZavorizResizableWindow *frame, QWidget *parent)
        : QWidget(parent), m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Must be at least spread plus blur, because painting is clipped to the widget. The largest
    // values shadow() returns, 2 and 10, reach 12 pixels out and fit into 16.
    static int margin() { return 16; }

    // Repaints the band around the frame only: a repaint of the whole rectangle would repaint
    // the frame's content above it too.
    void refresh()
    {
        // The band reaches 2 pixels past the margin, so it also covers the strip just under the
        // frame's edge.
        const int inner = margin() + 2;
        update(QRegion(rect()) - QRegion(rect().adjusted(inner, inner, -inner, -inner)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_frame)
            return;
        const ZavorizResizableWindow::Shadow shadow = m_frame->shadow();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // This is the frame's own rectangle in the shadow's coordinates, because placeShadow()
        // grows the geometry by the same margin.
        const QRectF box = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
        const double alpha = shadow.color.alphaF();
        // The spread: the full colour right around the border.
        const int spread = int(std::ceil(shadow.spread));
        // The half pixel centres a pen of width 1 in its row, so ring i covers the distance from i
        // to i + 1 outside the border and neighbouring rings neither overlap nor leave gaps along
        // the sides.
        for (int i = 0; i < spread; ++i)
            strokeRing(p, box, i + 0.5, withOpacity(shadow.color, alpha));
        // The blur: fading rings beyond the spread.
        const int blur = int(std::ceil(shadow.blur));
        // Half the blur serves as the Gaussian's sigma, with a floor of 1 that also rules out a
        // division by zero. For a blur of 10 sigma is 5: the first ring keeps about 0.995 of the
        // alpha and the last, at 9.5, about 0.16.
        const double sigma = std::max(1.0, shadow.blur / 2.0);
        for (int i = 0; i < blur; ++i) {
            const double fade = std::exp(-(i + 0.5) * (i + 0.5) / (2 * sigma * sigma));
            strokeRing(p, box, spread + i + 0.5, withOpacity(shadow.color, alpha * fade));
        }
    }

private:
    static void strokeRing(QPainter &p, const QRectF &box, double offset, const QColor &color)
    {
        p.setPen(QPen(color, 1.0));
        // The radius grows with the offset, which keeps the rings concentric with the frame's
        // corners: at offset 2.5 it is 10.5.
        p.drawRoundedRect(box.adjusted(-offset, -offset, offset, offset), kFrameRadius + offset,
                          kFrameRadius + offset);
    }

    QPointer<ZavorizResizableWindow> m_frame;
};

// The area of a rectangle of `size` whose bottom corners are rounded by `radius`.
QRegion bottomRoundedRegion(const QSize &size, double radius)
{
    const QRectF r(QPointF(0, 0), size);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - radius);
    path.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(r.left() + radius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.closeSubpath();
    return QRegion(path.toFillPolygon().toPolygon());
}

KitButton *titleBarButton(QChar glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new ZavorizIconButton(glyph, std::move(onPressed), 16);
    button->setBorderless(true);
    // The title bar keeps its height in a mobile-size window, and so do its buttons.
    button->setKeepsDesktopSize(true);
    if (!tooltip.isEmpty())
        button->setTooltipText(tooltip);
    return button;
}

} // namespace

// Creates the parts in stacking order and then places them. The parameter `callbacks` has been
// moved into m_callbacks before the body runs, so the body must read the member. Without a parent
// no shadow is made yet; event() makes it once a parent is set.
ZavorizResizableWindow::ZavorizResizableWindow(const QString &title, QWidget *content, bool framed,
                                               bool active, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content), m_framed(framed), m_active(active),
      m_callbacks(std::move(callbacks))
{
    // Without content m_titleBar stays null and m_handles empty, and mouse events pass through to
    // whatever lies below.
    if (!content) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    auto *bar = new FrameTitleBar(this);
    m_titleBar = bar;
    m_snapButton =
        titleBarButton(materialIcon("web_asset"), QStringLiteral("Snap window"), [this] { openSnapMenu(); });
    bar->addControl(m_snapButton);
    if (m_callbacks.hide) {
        m_hideButton =
            titleBarButton(materialIcon("visibility_off"), QStringLiteral("Hide to tab"), m_callbacks.hide);
        bar->addControl(m_hideButton);
    }
    if (m_callbacks.close) {
        m_closeButton =
            titleBarButton(materialIcon("close"), QStringLiteral("Close ⌘ + w"), m_callbacks.close);
        bar->addControl(m_closeButton);
    }
    content->setParent(this);
    // setParent() hides a widget, so the content has to be shown again explicitly.
    content->show();
    if (framed) {
        // The order matters twice: resizeHandle() uses the direction's number as an index into
        // m_handles, and place() pairs the handles with its rectangles by position. The grip must
        // stay last.
        const ResizeDirection directions[] = {ResizeDirection::Left,       ResizeDirection::Right,
                                              ResizeDirection::Top,        ResizeDirection::Bottom,
                                              ResizeDirection::TopLeft,    ResizeDirection::TopRight,
                                              ResizeDirection::BottomLeft, ResizeDirection::BottomRight};
        for (ResizeDirection direction : directions)
            m_handles.append(new FrameResizeHandle(this, direction, false));
        m_handles.append(new FrameResizeHandle(this, ResizeDirection::BottomRight, true));
    }
    // The filter sits on the application because a child that accepts a press keeps it from
    // reaching the frame. Qt drops the filter when the frame is destroyed.
    qApp->installEventFilter(this);
    place();
    ensureShadow();
}

// The shadow belongs to the parent and would outlive the frame if it were not deleted here. Both
// members are QPointers, so one that is already gone reads as null and the delete does nothing.
ZavorizResizableWindow::~ZavorizResizableWindow()
{
    delete m_snapMenu.data();
    delete m_shadow.data();
}

// Dragging or resizing wins over active. The widest value, 2, equals the inset in place(); a wider
// border would run under the title bar and the content.
double ZavorizResizableWindow::borderWidth() const
{
    if (m_dragging || m_resizing)
        return 2;
    return m_active ? 1.5 : 1;
}

QColor ZavorizResizableWindow::borderColor() const
{
    const ThemeColors &t = currentTheme();
    if (m_dragging || m_resizing)
        return withOpacity(t.primary, 0.8);
    if (m_active)
        return withOpacity(t.primary, 0.4);
    return t.kitBorder;
}

// While dragged or resized the colour gets stronger but the size still follows m_active: an
// inactive frame keeps spread 1 and blur 8, an active one 2 and 10. FrameShadowWidget::margin()
// has to hold the largest sum.
ZavorizResizableWindow::Shadow ZavorizResizableWindow::shadow() const
{
    const ThemeColors &t = currentTheme();
    if (m_dragging || m_resizing)
        return {withOpacity(t.primary, 0.2), m_active ? 2.0 : 1.0, m_active ? 10.0 : 8.0};
    if (m_active)
        return {withOpacity(t.primary, 0.1), 2, 10};
    return {withOpacity(QColor(Qt::black), 0.1), 1, 8};
}

QColor ZavorizResizableWindow::titleBarColor() const
{
    const ThemeColors &t = currentTheme();
    return withOpacity(t.kitMuted, (m_hovered || m_dragging) ? 0.6 : 0.3);
}

// Returns null for a frame without handles, that is, unframed or without content. With `grip` the
// direction is ignored.
QWidget *ZavorizResizableWindow::resizeHandle(ResizeDirection direction, bool grip) const
{
    if (m_handles.isEmpty())
        return nullptr;
    if (grip)
        return m_handles.last();
    return m_handles.at(int(direction));
}

bool ZavorizResizableWindow::isSnapMenuOpen() const
{
    // Both tests are needed, since a closed menu can still exist.
    return m_snapMenu && m_snapMenu->isVisible();
}

void ZavorizResizableWindow::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    // The bar reads title() when it paints, so a repaint is enough to show the new text.
    if (m_titleBar)
        m_titleBar->update();
}

void ZavorizResizableWindow::setActive(bool active)
{
    // The window manager calls this for its frames on each render, so an unchanged state returns
    // before causing a repaint.
    if (m_active == active)
        return;
    m_active = active;
    update();
    refreshShadow();
}

// Works as a toggle: a call while the menu is open closes it. Needs a frame with content, since
// the snap button that anchors the menu is created only then.
void ZavorizResizableWindow::openSnapMenu()
{
    if (isSnapMenuOpen()) {
        m_snapMenu->close();
        return;
    }
    QList<ZavorizMenuItem> items;
    for (SnapPosition position : kSnapPositions) {
        ZavorizMenuItem item;
        item.icon = materialIcon("crop_square");
        item.label = snapPositionName(position);
        // The position is captured by value because the action runs long after the loop variable
        // is gone.
        item.action = [this, position] { chooseSnap(position); };
        items.append(item);
    }
    // The earlier menu may be closed but still alive; it is deleted before m_snapMenu is
    // overwritten, as the last pointer this class holds to it would be lost.
    delete m_snapMenu.data();
    m_snapMenu = buildKitMenu(items, this);
    const QPoint anchor = m_snapButton->mapToGlobal(QPoint(0, m_snapButton->height() + 2));
    m_snapMenu->popup(anchor);
}

void ZavorizResizableWindow::chooseSnap(SnapPosition position)
{
    // The menu is closed before the owner hears of the choice. A direct call with no menu open
    // works too.
    if (m_snapMenu)
        m_snapMenu->close();
    if (m_callbacks.snap)
        m_callbacks.snap(position);
}

// Colours are read from currentTheme() at paint time and not stored, so repainting the frame, the
// bar and the shadow picks up a new theme.
void ZavorizResizableWindow::refreshKitStyle()
{
    update();
    if (m_titleBar)
        m_titleBar->update();
    refreshShadow();
}

void ZavorizResizableWindow::setTitleBarHovered(bool hovered)
{
    m_hovered = hovered;
    if (m_titleBar)
        m_titleBar->update();
}

// Border, title bar fill and shadow all depend on this flag, so all three are repainted.
// setResizing() leaves the bar out because titleBarColor() does not look at m_resizing.
void ZavorizResizableWindow::setDragging(bool dragging)
{
    m_dragging = dragging;
    update();
    if (m_titleBar)
        m_titleBar->update();
    refreshShadow();
}

void ZavorizResizableWindow::setResizing(bool resizing)
{
    m_resizing = resizing;
    update();
    refreshShadow();
}

bool ZavorizResizableWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // The old shadow still sits in the former parent. Deleting it clears the QPointer, without
        // which ensureShadow() would return early; with no new parent the frame stays without a
        // shadow.
        delete m_shadow.data();
        ensureShadow();
        break;
    case QEvent::ZOrderChange:
        // Raised or lowered: the shadow goes along, just below the frame.
        if (m_shadow)
            m_shadow->stackUnder(this);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ZavorizResizableWindow::paintEvent(QPaintEvent *)
{
    if (!m_content || !m_framed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &t = currentTheme();
    const double w = borderWidth();
    // The pen is centred on the path, so moving in by half its width keeps the whole stroke inside
    // the widget: a border of 2 covers pixels 0 to 2.
    paintRoundedBox(p, QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kFrameRadius,
                    t.kitBackground.isValid() ? t.kitBackground : t.surface, borderColor(), w);
}

void ZavorizResizableWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    placeShadow();
}

// Children move along with the frame, so the sibling shadow is the one thing to reposition.
void ZavorizResizableWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeShadow();
}

void ZavorizResizableWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt does not show a sibling together with the frame, so the shadow is placed, shown and
    // restacked here.
    if (m_shadow) {
        placeShadow();
        m_shadow->show();
        m_shadow->stackUnder(this);
    }
}

void ZavorizResizableWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and takes the whole
    // top-level window with it, so the shadow's own state is left alone.
    if (m_shadow && !event->spontaneous())
        m_shadow->hide();
}

// Does nothing if a shadow exists or the frame has no content, border or parent, so it can be
// called again at no cost.
void ZavorizResizableWindow::ensureShadow()
{
    if (m_shadow || !m_content || !m_framed || !parentWidget())
        return;
    m_shadow = new FrameShadowWidget(this, parentWidget());
    placeShadow();
    // isVisibleTo() disregards whether the parent is on screen yet, so a shadow made before the
    // parent is shown appears together with it.
    m_shadow->setVisible(isVisibleTo(parentWidget()));
    m_shadow->stackUnder(this);
}

void ZavorizResizableWindow::refreshShadow()
{
    // The cast holds because ensureShadow() is the one place that sets m_shadow.
    if (m_shadow)
        static_cast<FrameShadowWidget *>(m_shadow.data())->refresh();
}

void ZavorizResizableWindow::placeShadow()
{
    if (!m_shadow)
        return;
    const int m = FrameShadowWidget::margin();
    // Siblings share the parent's coordinates, so the frame's geometry can be used directly: a 400
    // by 300 frame at (100, 50) gets a 432 by 332 shadow at (84, 34).
    m_shadow->setGeometry(geometry().adjusted(-m, -m, m, m));
}

bool ZavorizResizableWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere in the frame goes to its owner too; the content still gets it.
    if (event->type() == QEvent::MouseButtonPress && m_callbacks.tap && watched->isWidgetType()) {
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->parentWidget()) {
            if (w == this) {
                m_callbacks.tap();
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Lays out by hand and has to run after each size change. A framed 400 by 300 window gets its
// title bar at (2, 2), 396 by 32, and its content at (2, 34), 396 by 264.
void ZavorizResizableWindow::place()
{
    if (!m_content)
        return;
    const int inset = m_framed ? 2 : 0;
    m_titleBar->setGeometry(inset, inset, width() - 2 * inset, kTitleBarHeight);
    m_content->setGeometry(inset, inset + kTitleBarHeight, width() - 2 * inset,
                           std::max(0, height() - kTitleBarHeight - 2 * inset));
    // Framed, the content keeps inside the border's rounded bottom corners (the title bar rounds
    // the top ones itself): an opaque content would otherwise square them off.
    if (m_framed)
        m_content->setMask(bottomRoundedRegion(m_content->size(), kFrameRadius - inset));
    if (m_handles.isEmpty())
        return;
    const int w = width();
    const int h = height();
    const int s = kStrip;
    // One rectangle per handle, in the order of m_handles; a handle added there needs its entry
    // here, or the loop below reads past the end.
    const QRect rects[] = {QRect(0, 0, s, h),
                           QRect(w - s, 0, s, h),
                           QRect(s, 0, w - 2 * s, s),
                           QRect(s, h - s, w - 2 * s, s),
                           QRect(0, 0, s, s),
                           QRect(w - s, 0, s, s),
                           QRect(0, h - s, s, s),
                           QRect(w - s, h - s, s, s),
                           QRect(w - kGrip, h - kGrip, kGrip, kGrip)};
    for (int i = 0; i < m_handles.size(); ++i) {
        m_handles.at(i)->setGeometry(rects[i]);
        // Raising in index order puts the corners above the side strips, which run the full
        // height, and the grip above the corner strip it covers.
        m_handles.at(i)->raise();
    }
}

} // namespace zavoriz

#include "moc_zavoriz_resizable_window.cpp"
