/*
 * Shows a popup panel next to an anchor widget and keeps it in step with a controller. Opening or
 * closing the controller reaches follow(), which places and shows the panel or hides it. A
 * dismissal by the user goes the other way, from hideEvent() to the controller. Anchor and
 * controller are held by guarded pointers, as either may be destroyed before the panel.
 */
#include "common_components/views/zavoriz_popover.h"

#include "common_components/theme/theme_colors.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

ZavorizPopover::ZavorizPopover(QWidget *anchor, QWidget *content, ZavorizPopoverController &controller, QWidget *parent)
    : QFrame(parent ? parent : anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor), m_content(content),
      m_controller(&controller)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    refreshKitStyle();
    connect(&controller, &ZavorizPopoverController::openChanged, this, &ZavorizPopover::follow);
    // A controller that was opened earlier sends no further signal, so its state is picked up
    // here.
    if (controller.isOpen())
        follow(true);
}

ZavorizPopover::~ZavorizPopover() = default;

void ZavorizPopover::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    setStyleSheet(QStringLiteral("ZavorizPopover { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(theme.card.name(), theme.kitBorder.name(QColor::HexArgb)));
}

void ZavorizPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Dismissed by a click outside or Escape: the controller follows.
    if (m_controller)
        m_controller->close();
}

void ZavorizPopover::follow(bool open)
{
    if (!open) {
        hide();
        return;
    }
    if (!m_anchor)
        return;
    // Gives the panel its final size first, as the placement below depends on width() and
    // height().
    adjustSize();
    // It stays inside the anchor's window (and its screen): aligned with the anchor's right edge
    // when it would run off at the right, above the anchor when there is no room below.
    QRect area = m_anchor->window()->geometry();
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // If the window does not overlap the screen's usable area at all, that area alone is the
        // limit.
        area = area.intersects(available) ? area.intersected(available) : available;
    }
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    // QRect::bottom() is the last row inside the anchor, so + 1 steps just below it and 4 is the
    // gap.
    QPoint at(anchor.left(), anchor.bottom() + 1 + 4);
    if (at.x() + width() - 1 > area.right())
        at.setX(anchor.right() + 1 - width());
    // The left limit is applied last, so a panel wider than the area keeps its left edge visible.
    // The vertical clamp below favours the top likewise.
    at.setX(std::max(std::min(at.x(), area.right() + 1 - width()), area.left()));
    if (at.y() + height() - 1 > area.bottom() && anchor.top() - 4 - height() >= area.top())
        at.setY(anchor.top() - 4 - height());
    at.setY(std::max(std::min(at.y(), area.bottom() + 1 - height()), area.top()));
    move(at);
    show();
}

}  // namespace zavoriz

#include "moc_zavoriz_popover.cpp"
