#include "common_components/views/zavoriz_popover.h"

#include "common_components/theme/theme_colors.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>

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
    adjustSize();
    QPoint at = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4));
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + width() > area.right())
            at.setX(m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0)).x() - width());
        at.setX(std::max(at.x(), area.left()));
    }
    move(at);
    show();
}

}  // namespace zavoriz

#include "moc_zavoriz_popover.cpp"
