/*
 * Paints a rounded, clickable chip for one session and hands taps, closing and pointer movement to
 * the callbacks in its options, so it needs no knowledge of the workbench. The fill lives in
 * m_current: tabColor gives the target for a hover state, the animation moves m_current towards
 * it, and paintEvent draws whatever value it holds at that moment. The close button and the
 * context menu end in the same onClose callback, and a callback that was not set is skipped.
 */
#include "training/session_explorer/views/session_explorer_tab.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "utils/util.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace zavoriz {

SessionExplorerTab::SessionExplorerTab(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("SessionExplorerTab"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 4, 2);
    row->setSpacing(0);
    m_label = new QLabel(tabText(m_options.session, m_options.title));
    row->addWidget(m_label);
    row->addSpacing(8);
    // The menu is anchored at the chip's top right corner, converted to window coordinates.
    m_more = new ZavorizIconButton(materialIcon("more_vert"), [this] {
        showMenu(this, getTabContextMenuItems(), mapTo(window(), QPoint(width(), 0)));
    }, 14);
    m_close = new ZavorizIconButton(materialIcon("close"), [this] {
        if (m_options.onClose)
            m_options.onClose();
    }, 14);
    for (KitButton *button : {m_more, m_close}) {
        button->setBorderless(true);
        row->addWidget(button);
    }
    m_current = tabColor(m_options.color, false);
    m_animation.setDuration(100);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_current = value.value<QColor>();
        update();
    });
    // Styles m_label, so it has to come after the label is made.
    refreshKitStyle();
}

QString SessionExplorerTab::tabText(const TrainingSession &session, const QString &fallback)
{
    const QString type = cap(session.type);
    QString time = session.startTime.isValid() ? session.startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    // The fallback needs both parts to be missing. With one of them the separator stays: a type
    // without a valid start gives "Running - ".
    if (type.isEmpty() && time.isEmpty())
        return fallback;
    return type + QStringLiteral(" - ") + time;
}

QColor SessionExplorerTab::tabColor(const std::optional<QColor> &color, bool hovered)
{
    // An invalid colour counts as no colour and falls through to the theme's fill.
    if (color && color->isValid())
        return withOpacity(*color, hovered ? 0.7 : 0.3);
    if (!hovered)
        return Qt::transparent;
    // The theme has no primary container colour: its primary stands in.
    return withOpacity(currentTheme().primary, 0.7);
}

QString SessionExplorerTab::text() const
{
    return m_label->text();
}

QList<ZavorizMenuItem> SessionExplorerTab::getTabContextMenuItems()
{
    return {ZavorizMenuItem{materialIcon("close"), QStringLiteral("Close"), [this] {
                                if (m_options.onClose)
                                    m_options.onClose();
                            }}};
}

void SessionExplorerTab::refreshKitStyle()
{
    m_label->setFont(textFont(TextStyle::MediumLabel, 11));
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentTheme().onSurface.name()));
    m_current = tabColor(m_options.color, m_hovered);
    update();
}

void SessionExplorerTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(currentTheme().kitBorder, 0.8), 1));
    painter.setBrush(m_current);
    // The 1 wide pen is centred on the path, so the half pixel inset keeps the whole outline
    // inside the widget: at a width of 100 the path runs from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void SessionExplorerTab::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    onHoverChange(true);
}

void SessionExplorerTab::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    onHoverChange(false);
}

void SessionExplorerTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        showMenu(this, getTabContextMenuItems(), mapTo(window(), event->position().toPoint()));
    else if (event->button() == Qt::LeftButton && m_options.onTap)
        m_options.onTap();
}

void SessionExplorerTab::onHoverChange(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_animation.stop();
    // Starting from the colour now shown, not from the resting or hovered one, lets a pointer that
    // leaves in mid-fade turn the fade round without a jump.
    m_animation.setStartValue(m_current);
    m_animation.setEndValue(tabColor(m_options.color, hovered));
    m_animation.start();
    if (m_options.onHover)
        m_options.onHover(hovered);
}

} // namespace zavoriz

#include "moc_session_explorer_tab.cpp"
