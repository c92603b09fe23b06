/*
 * Shows a controller's panel over its trigger's window and keeps it in place while open. follow()
 * turns the controller's open state into visibility, and place() works out the geometry in the
 * window's coordinates. While open, the panel filters the whole application's events; those that
 * may have moved the trigger or changed the content lead through scheduleFollowAnchor() to one
 * queued place(). Closing is asked of the controller, and follow() hides the panel when the
 * controller reports the change. m_filtering tells whether the filter is installed and must change
 * together with it.
 */
#include "common_components/views/anchored_popover.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/popover_controller.h"
#include "common_components/views/kit_paint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Climbs the QObject parents starting at the object itself, so a widget is within itself and a
// null object is within nothing. Unlike QWidget::isAncestorOf() the climb does not stop at a
// window: a menu or dialog parented to the panel's content counts as inside.
bool isWithin(const QObject *object, const QWidget *container)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == container)
            return true;
    }
    return false;
}

} // namespace

AnchoredPopover::AnchoredPopover(PopoverController &controller, QWidget *anchor, QWidget *content,
                                 Options options)
    : QFrame(anchor), m_controller(controller), m_anchor(anchor), m_content(content), m_options(options)
{
    setObjectName(QStringLiteral("anchoredPopover"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    hide();
    // Still under its trigger it goes with it; moved over the window it goes right after.
    connect(anchor, &QObject::destroyed, this, [this] {
        if (m_filtering)
            qApp->removeEventFilter(this);
        m_filtering = false;
        hide();
        deleteLater();
    });
    connect(&controller, &PopoverController::isOpenChanged, this, &AnchoredPopover::follow);
    connect(&controller, &QObject::destroyed, this, &QObject::deleteLater);
    // The controller may be open already, and no change signal would tell of that.
    follow();
}

AnchoredPopover::~AnchoredPopover()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void AnchoredPopover::refreshKitStyle()
{
    update();
}

void AnchoredPopover::follow()
{
    if (!m_anchor)
        return;
    if (!m_controller.isOpen()) {
        hide();
        if (m_filtering)
            qApp->removeEventFilter(this);
        m_filtering = false;
        return;
    }
    // Float over the whole window, not inside the trigger's own (clipping) parent.
    QWidget *window = m_anchor->window();
    // setParent() hides the widget and makes its position relative to the new parent, so it has to
    // come before place() and show().
    if (parentWidget() != window)
        setParent(window);
    place();
    show();
    raise();
    if (!m_filtering)
        qApp->installEventFilter(this);
    m_filtering = true;
}

void AnchoredPopover::setWidth(int width)
{
    if (m_options.width == width)
        return;
    m_options.width = width;
    // A closed panel needs nothing now: follow() places it with the stored width when it opens.
    if (isVisible())
        place();
}

void AnchoredPopover::place()
{
    QWidget *window = parentWidget();
    int asked = m_options.anchorWidth && m_anchor ? qMax(120, m_anchor->width()) : m_options.width;
    if (m_options.fitContentWidth)
        asked = qMax(asked, m_content->sizeHint().width() + 2); // the frame's border on both sides
    // Leaves 8 pixels free on each side but does not go below 120: 300 asked for in a window 200
    // wide gives 184.
    const int width = qMin(asked, qMax(120, window->width() - 16));
    setFixedWidth(width);
    const int contentHeight = m_content->hasHeightForWidth() ? m_content->heightForWidth(width - 2)
                                                             : m_content->sizeHint().height();
    const int wanted =
        qMin(m_options.maxHeight, qMax(contentHeight, m_content->minimumSizeHint().height()) + 2);
    const QPoint below = m_anchor->mapTo(window, QPoint(0, m_anchor->height() + 4));
    const QPoint above = m_anchor->mapTo(window, QPoint(0, -4));
    const int roomBelow = window->height() - below.y() - 8;
    const int roomAbove = above.y() - 8;
    int height = wanted;
    int y = below.y();
    // Goes above only when the panel does not fit below and there is more room above. With a
    // window 600 high and a trigger 30 high at y 500, below starts at 534 with 58 left, above has
    // 488, so a panel of 202 goes to y 294.
    if (roomBelow < wanted && roomAbove > roomBelow) {
        height = qMin(wanted, roomAbove);
        y = above.y() - height;
    } else {
        height = qMin(wanted, qMax(80, roomBelow));
    }
    // The inner qMax keeps the upper bound from falling under the lower one in a narrow window.
    const int x = qBound(8, below.x(), qMax(8, window->width() - width - 8));
    setGeometry(x, y, width, height);
}

void AnchoredPopover::scheduleFollowAnchor()
{
    if (m_followPending)
        return;
    m_followPending = true;
    // After the event at hand: the layouts that moved the anchor or grew the content have then
    // set their geometries, and a hidden ancestor has hidden the anchor too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that an event caused by placing the panel can queue
            // another round.
            m_followPending = false;
            if (!m_controller.isOpen() || !m_anchor)
                return;
            if (!m_anchor->isVisible() || m_anchor->window() != parentWidget()) {
                m_controller.hide();
                return;
            }
            place();
        },
        Qt::QueuedConnection);
}

// Only watches: the events go on to their widgets, so a click that closes the panel also does its
// usual work there.
bool AnchoredPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_controller.isOpen() || !watched->isWidgetType())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_options.closeOnOutsideClick && !isWithin(watched, this) && !isWithin(watched, m_anchor))
            m_controller.hide();
        break;
    case QEvent::LayoutRequest:
        // The content asks for another size (a chip added to an editor inside it).
        if (watched == this)
            scheduleFollowAnchor();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // The anchor or one of its ancestors moved, was resized, hidden (its page left) or
        // taken to another parent (a layout switch).
        if (m_anchor && isWithin(m_anchor, static_cast<QWidget *>(watched)))
            scheduleFollowAnchor();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void AnchoredPopover::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the box's edge on the centre of the outermost pixels, within the
    // margin of 1 that the layout keeps free of content.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, t.dark ? t.card : t.surface,
                    withOpacity(t.onSurface, 0.2), 1);
}

} // namespace zavoriz

#include "moc_anchored_popover.cpp"
