/*
 * Draws a sidebar of groups and items that can unfold to show their children. Styles are not
 * handed down: an item or group looks up through its parent widgets when it needs one, and applies
 * it again when it is reparented or shown. A click on a row ends in the item's tap, which toggles
 * the children and calls the press callback. Unfolding runs on one value from 0 to 1, which sets
 * the height of the children's box, the item's size hint and the turn of the chevron.
 */
#include "common_components/sidebar/views/sidebar.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The search starts at the parent, so a widget is never its own result; a null widget gives null.
template <typename T>
T *nearestAncestor(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *found = qobject_cast<T *>(w))
            return found;
    return nullptr;
}

} // namespace

// The clickable row of an item.
class FSidebarItemRow final : public QWidget {
public:
    explicit FSidebarItemRow(FSidebarItem *item) : QWidget(item), m_item(item)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // As tall as its text: a low window scrolls the sidebar's list rather than squash it.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const FSidebarItemStyle style = m_item->itemStyle();
        const QFontMetrics metrics(style.textFont ? style.textFont(m_item->states()) : font());
        const int icon = style.iconStyle ? style.iconStyle(m_item->states()).size : 16;
        const int h = std::max(icon, metrics.height()) + style.padding.top() + style.padding.bottom();
        // With paddings of 12, an icon of 16, a spacing of 8 and a label 60 wide, the width is
        // 108, or 132 with children, where 24 is kept for the chevron.
        return QSize(style.padding.left() + icon + style.iconSpacing + metrics.horizontalAdvance(m_item->label()) +
                         style.padding.right() + (m_item->hasChildren() ? 24 : 0),
                     h);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const FSidebarItemStates states = m_item->states();
        const FSidebarItemStyle style = m_item->itemStyle();
        const QColor background = style.backgroundColor ? style.backgroundColor(states) : QColor(Qt::transparent);
        paintRoundedBox(p, rect(), style.borderRadius, background, Qt::transparent, 0);
        const FSidebarIconStyle icon = style.iconStyle ? style.iconStyle(states) : FSidebarIconStyle{currentTheme().onSurface, 16};
        const QRect inner = rect().marginsRemoved(style.padding);
        // QRect::center() rounds down to a whole pixel, hence the 0.5: for a top of 0 and a height
        // of 31 it gives 15, the middle is 15.5, and a 16 pixel icon starts at 7.5.
        drawIconGlyph(p, QRectF(inner.left(), inner.center().y() - icon.size / 2.0 + 0.5, icon.size, icon.size),
                      m_item->m_options.icon, icon.color, icon.size);
        int right = inner.right();
        if (m_item->hasChildren()) {
            const FSidebarIconStyle chevron = style.collapsibleIconStyle ? style.collapsibleIconStyle(states)
                                                                         : FSidebarIconStyle{currentTheme().onSurface, 16};
            // QRect::right() is the last pixel inside, hence the 1: with a right of 199 and a size
            // of 16 the box runs from 184 to 200.
            const QRectF box(inner.right() - chevron.size + 1, inner.center().y() - chevron.size / 2.0 + 0.5, chevron.size,
                             chevron.size);
            // The chevron turns about its own centre, 45 degrees at an unfold value of 0.5.
            // Without the restore the label would be turned as well.
            p.save();
            p.translate(box.center());
            p.rotate(90.0 * m_item->unfoldValue());
            p.translate(-box.center());
            drawIconGlyph(p, box, materialIcon("chevron_right"), chevron.color, chevron.size);
            p.restore();
            right -= chevron.size + style.collapsibleIconSpacing;
        }
        p.setFont(style.textFont ? style.textFont(states) : font());
        p.setPen(style.textColor ? style.textColor(states) : currentTheme().onSurface);
        // The width stops at 0 when the row is too narrow for icon and chevron.
        const QRect text(inner.left() + icon.size + style.iconSpacing, inner.top(),
                         std::max(0, right - inner.left() - icon.size - style.iconSpacing), inner.height());
        // Measured with the painter's font, which was set above, so the cut fits the text as
        // drawn.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(m_item->label(), Qt::ElideRight, text.width()));
    }
    void enterEvent(QEnterEvent *event) override
    {
        m_item->m_states.hovered = true;
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_item->m_states.hovered = false;
        m_item->m_states.pressed = false;
        update();
        QWidget::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler is not called, as it would ignore the event; accepted here, the press
        // also brings the release to this row.
        if (event->button() == Qt::LeftButton)
            m_item->m_states.pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Read before it is reset, because a click counts only if the press began on this row;
        // letting go outside it cancels the click.
        const bool wasPressed = m_item->m_states.pressed;
        m_item->m_states.pressed = false;
        if (wasPressed && rect().contains(event->position().toPoint()))
            m_item->tap();
    }

private:
    // Also the row's parent widget, which owns the row.
    FSidebarItem *m_item;
};

FSidebar::FSidebar(FSidebarStyle style, QWidget *header, const QList<QWidget *> &content, QWidget *footer, int width,
                   QWidget *parent)
    : QWidget(parent), m_style(std::move(style))
{
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headerBox = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(m_style.headerPadding);
    // The padded box is there even without a header, so the style's padding still takes up room;
    // the footer works the same way.
    if (header)
        headerLayout->addWidget(header);
    column->addWidget(headerBox);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with no horizontal bar long labels are
    // shortened, not scrolled.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setAttribute(Qt::WA_TranslucentBackground);
    inner->setAutoFillBackground(false);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(m_style.contentPadding);
    innerLayout->setSpacing(0);
    for (QWidget *item : content)
        innerLayout->addWidget(item);
    // Takes up the spare height, so that few items stay at the top.
    innerLayout->addStretch(1);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The only part with a stretch: it gets the height that header and footer leave.
    column->addWidget(m_scroll, 1);

    auto *footerBox = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footerBox);
    footerLayout->setContentsMargins(m_style.footerPadding);
    if (footer)
        footerLayout->addWidget(footer);
    column->addWidget(footerBox);
}

FSidebarGroup::FSidebarGroup(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->addSpacing(2);
    // Each item is followed by the style's item spacing (also the last one, above the bottom padding).
    for (QWidget *child : children) {
        m_layout->addWidget(child);
        // Made with no height; applyStyle sets it. The layout owns the spacers, and m_gaps only
        // points at them.
        auto *gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_layout->addSpacerItem(gap);
        m_gaps.append(gap);
    }
    applyStyle();
}

FSidebarGroupStyle FSidebarGroup::groupStyle() const
{
    if (const FSidebar *sidebar = nearestAncestor<FSidebar>(this))
        return sidebar->sidebarStyle().groupStyle;
    return FSidebarGroupStyle::fromTheme();
}

// A group is often made before the sidebar that holds it, and put into it through widgets in
// between: the style is read again once it is placed and shown.
bool FSidebarGroup::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyStyle();
    return QWidget::event(event);
}

void FSidebarGroup::applyStyle()
{
    const FSidebarGroupStyle style = groupStyle();
    QMargins margins = style.padding;
    // The two bottom paddings add up: 8 and 4 give a margin of 12.
    margins.setBottom(margins.bottom() + style.contentPadding.bottom());
    m_layout->setContentsMargins(margins);
    for (QSpacerItem *gap : std::as_const(m_gaps))
        gap->changeSize(0, style.itemSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize on a spacer it already holds, so it must be told to
    // measure again.
    m_layout->invalidate();
}

FSidebarItem::FSidebarItem(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_animation(new QVariantAnimation(this))
{
    // An item without children is never unfolded, whatever the option says.
    m_unfolded = m_options.initiallyUnfolded && hasChildren();
    m_value = m_unfolded ? 1 : 0;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new FSidebarItemRow(this);
    column->addWidget(m_row);
    if (hasChildren()) {
        m_childrenBox = new QWidget(this);
        m_childrenLayout = new QVBoxLayout(m_childrenBox);
        m_childrenLayout->setSpacing(0);
        for (QWidget *child : std::as_const(m_options.children)) {
            m_childrenLayout->addWidget(child);
            auto *gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            m_childrenLayout->addSpacerItem(gap);
            m_childGaps.append(gap);
        }
        column->addWidget(m_childrenBox);
    }
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toDouble();
        layoutChildren();
    });
    // The style goes first: its margins and gaps are part of the height that layoutChildren
    // measures.
    refreshKitStyle();
    layoutChildren();
}

// Hover and press are kept in m_states, but the selection lives in the options and is merged in
// here.
FSidebarItemStates FSidebarItem::states() const
{
    FSidebarItemStates states = m_states;
    states.selected = m_options.selected;
    return states;
}

// The first style found wins: the item's own, then that of the nearest group, then the sidebar's,
// then the theme's. Nested items search past their parent item and so reach the same group.
FSidebarItemStyle FSidebarItem::itemStyle() const
{
    if (m_options.style)
        return *m_options.style;
    if (nearestAncestor<FSidebarGroup>(this) || nearestAncestor<FSidebar>(this)) {
        if (const FSidebarGroup *group = nearestAncestor<FSidebarGroup>(this))
            return group->groupStyle().itemStyle;
        return nearestAncestor<FSidebar>(this)->sidebarStyle().groupStyle.itemStyle;
    }
    return FSidebarItemStyle::fromTheme();
}

void FSidebarItem::setSelected(bool selected)
{
    m_options.selected = selected;
    m_row->update();
}

void FSidebarItem::toggle()
{
    if (!hasChildren())
        return;
    m_unfolded = !m_unfolded;
    m_animation->stop();
    m_animation->setDuration(itemStyle().expandDurationMs);
    // Starting from the present value avoids a jump: a toggle at 0.4 while unfolding folds back
    // from 0.4 to 0.
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(m_unfolded ? 1.0 : 0.0);
    m_animation->start();
    // Sent as the animation starts, so listeners get the new state before the children have
    // reached their height.
    emit unfoldedChanged(m_unfolded);
}

void FSidebarItem::tap()
{
    // An item with children does both: it toggles first and then calls onPress.
    if (hasChildren())
        toggle();
    if (m_options.onPress)
        m_options.onPress();
}

QSize FSidebarItem::sizeHint() const
{
    QSize size = m_row->sizeHint();
    // Follows the animation: a row of 31 with children of 100 asks for 81 at half way.
    if (m_childrenBox)
        size.rheight() += int(m_childrenBox->sizeHint().height() * m_value);
    return size;
}

bool FSidebarItem::event(QEvent *event)
{
    // The style comes from the group or sidebar around the item, which it may enter after it was made.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        refreshKitStyle();
        layoutChildren();
    }
    return QWidget::event(event);
}

void FSidebarItem::refreshKitStyle()
{
    if (m_childrenLayout) {
        const FSidebarItemStyle style = itemStyle();
        m_childrenLayout->setContentsMargins(style.childrenPadding);
        for (QSpacerItem *gap : std::as_const(m_childGaps))
            gap->changeSize(0, style.childrenSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_childrenLayout->invalidate();
    }
    m_row->update();
}

void FSidebarItem::layoutChildren()
{
    if (!m_childrenBox)
        return;
    // Revealed from the top: the box's height follows the animation value.
    const int full = m_childrenBox->sizeHint().height();
    // A full height of 120 at a value of 0.25 shows 30 pixels.
    m_childrenBox->setFixedHeight(int(full * m_value));
    // Hidden when fully folded, so the children cannot take the keyboard focus.
    m_childrenBox->setVisible(m_value > 0);
    m_row->update();
    // Makes the surrounding layout ask for the size hint again, so the items below move along.
    updateGeometry();
}

} // namespace zavoriz

#include "moc_sidebar.cpp"
