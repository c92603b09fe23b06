/*
 * Draws the kit's push buttons and checkbox by hand on top of QAbstractButton, which supplies the
 * click and pressed state. One button class serves every kind: metrics() turns the kind and the
 * stored mobile flag into sizes, and the colour methods combine kind, overrides, hover and theme.
 * sizeHint() and paintEvent() both read metrics(), so a change there moves layout and drawing
 * together. Setters store a value and ask for a new layout, a repaint or both; whatever affects
 * the enabled state, the mobile flag or the plain tooltip goes through refreshKitStyle(). The
 * checkbox only reports clicks and shows the state it is given.
 */
#include "common_components/views/zavoriz_button.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zavoriz {

KitButton::KitButton(Kind kind, const QString &label, PressHandler onPressed, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_onPressed(std::move(onPressed))
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    if (kind == Kind::Icon)
        setCursor(Qt::PointingHandCursor);
    // The handler is looked up at click time, so setPressHandler() can replace or empty it without
    // connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    m_mobile = isMobileSize(this);
    refreshKitStyle();
}

// Goes through refreshKitStyle() because a primary button's enabled state depends on the handler:
// an empty one disables it.
void KitButton::setPressHandler(PressHandler onPressed)
{
    m_onPressed = std::move(onPressed);
    refreshKitStyle();
}

void KitButton::setGlyph(QChar glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

void KitButton::setGlyphRotation(double degrees)
{
    if (m_glyphRotation == degrees)
        return;
    m_glyphRotation = degrees;
    update();
}

// Only a repaint is needed: glyph, gap and label take the same width in either order.
void KitButton::setGlyphAfterLabel(bool after)
{
    if (m_glyphAfterLabel == after)
        return;
    m_glyphAfterLabel = after;
    update();
}

// fillColor() reads this for a primary button and for a circular icon button; other kinds keep
// their theme fill.
void KitButton::setBackgroundColor(const std::optional<QColor> &color)
{
    m_background = color;
    update();
}

// Only OutlinedIcon reads this; the border of an Icon button follows its icon colour instead.
void KitButton::setCustomBorderColor(const std::optional<QColor> &color)
{
    m_customBorder = color;
    update();
}

void KitButton::setCustomIconColor(const std::optional<QColor> &color)
{
    m_customIconColor = color;
    update();
}

void KitButton::setCustomLabelColor(const std::optional<QColor> &color)
{
    m_customLabelColor = color;
    update();
}

void KitButton::setCustomLabelSize(std::optional<int> size)
{
    if (size == m_customLabelSize)
        return;
    m_customLabelSize = size;
    updateGeometry();
    update();
}

int KitButton::labelSize() const
{
    return m_customLabelSize.value_or(metrics().fontSize);
}

void KitButton::setCustomLabelWeight(std::optional<int> weight)
{
    if (weight == m_customLabelWeight)
        return;
    m_customLabelWeight = weight;
    updateGeometry();
    update();
}

int KitButton::labelWeight() const
{
    return m_customLabelWeight.value_or(600);
}

void KitButton::setTooltipText(const QString &text)
{
    m_tooltipText = text;
    refreshKitStyle();
}

// Kept apart from Qt's own enabled state. refreshKitStyle() combines it with the handler for a
// primary button; on the other kinds it has no effect.
void KitButton::setEnabledFlag(bool enabled)
{
    m_enabledFlag = enabled;
    refreshKitStyle();
}

// metrics() uses this for Ghost only.
void KitButton::setCustomPadding(const std::optional<QMargins> &padding)
{
    m_customPadding = padding;
    updateGeometry();
}

// metrics() uses this for Kind::Icon only; labelled kinds have fixed icon sizes.
void KitButton::setRequestedIconSize(int size)
{
    m_requestedIconSize = size;
    updateGeometry();
    update();
}

// Changes the size as well as the border of an Icon button, since iconButtonMetrics() and the box
// rule in metrics() both depend on it.
void KitButton::setBorderless(bool borderless)
{
    m_borderless = borderless;
    updateGeometry();
    update();
}

void KitButton::setCircular(bool circular)
{
    m_circular = circular;
    update();
}

// Colours an Icon button with the theme's error colour. It is separate from Kind::Destructive,
// which does not read it.
void KitButton::setDestructive(bool destructive)
{
    m_destructive = destructive;
    update();
}

void KitButton::setKeepsDesktopSize(bool keeps)
{
    m_keepsDesktopSize = keeps;
    refreshKitStyle();
}

void KitButton::refreshKitStyle()
{
    m_mobile = !m_keepsDesktopSize && isMobileSize(this);
    // Only the primary button can be disabled; the others stay enabled and simply ignore
    // clicks without a handler.
    if (m_kind == Kind::Primary)
        setEnabled(m_onPressed && m_enabledFlag);
    // The outlined icon button keeps its tooltip on a mobile-size window too.
    bool showTooltip = !m_tooltipText.isEmpty() && (!m_mobile || m_kind == Kind::OutlinedIcon);
    // A primary button loses its tooltip when the flag is off, but keeps it when it is disabled
    // only for want of a handler.
    if (m_kind == Kind::Primary)
        showTooltip = showTooltip && m_enabledFlag;
    setToolTip(showTooltip ? m_tooltipText : QString());
    // Disabled widgets get no tooltip events; keep the tooltip visible for a disabled primary button.
    setAttribute(Qt::WA_AlwaysShowToolTips, showTooltip);
    updateGeometry();
    update();
}

// The brace lists follow the field order of Metrics: height, font size, icon size, padding, box.
// For labelled kinds only the left and right padding are used, as the height is given outright: a
// desktop Primary is 30 high with 12 on each side. Only Icon sets box, which is both its width and
// its height.
KitButton::Metrics KitButton::metrics() const
{
    Metrics m;
    const bool mobile = m_mobile;
    const QMargins kitPadding = mobile ? QMargins(16, 12, 16, 12) : QMargins(12, 0, 12, 0);
    switch (m_kind) {
    case Kind::Primary:
        m = {mobile ? 44 : 30, mobile ? 14 : 11, mobile ? 18 : 16, kitPadding, 0};
        break;
    case Kind::Destructive:
        m = {mobile ? 40 : 30, mobile ? 13 : 11, mobile ? 16 : 14, kitPadding, 0};
        break;
    case Kind::Ghost:
        m = {mobile ? 44 : 30, mobile ? 14 : 12, mobile ? 18 : 16, m_customPadding.value_or(kitPadding), 0};
        break;
    case Kind::GhostIcon:
        m = {mobile ? 44 : 30, mobile ? 14 : 12, mobile ? 18 : 16, kitPadding, 0};
        break;
    case Kind::Outlined:
        m = {mobile ? 40 : 30, mobile ? 13 : 11, 16, QMargins(12, 0, 12, 0), 0};
        break;
    case Kind::OutlinedIcon:
        m = {mobile ? 44 : 30, mobile ? 13 : 11, 16, QMargins(12, 0, 12, 0), 0};
        break;
    case Kind::Icon: {
        const IconButtonMetrics im = iconButtonMetrics(m_requestedIconSize, mobile, m_borderless);
        m.iconSize = im.iconSize;
        // Without a border the box grows if icon and padding need more room: an icon of 20 with
        // padding 8 needs 36, so a boxSize of 30 would become 36.
        m.box = m_borderless ? std::max(im.boxSize, im.iconSize + 2 * im.padding) : im.boxSize;
        m.height = m.box;
        m.padding = QMargins(im.padding, im.padding, im.padding, im.padding);
        break;
    }
    }
    return m;
}

int KitButton::iconPixelSize() const
{
    return metrics().iconSize;
}

QFont KitButton::labelFont() const
{
    return textFont(TextStyle::SmallLabel, labelSize(), labelWeight());
}

QColor KitButton::labelColor() const
{
    const ThemeColors &t = currentTheme();
    if (m_customLabelColor)
        return *m_customLabelColor;
    switch (m_kind) {
    case Kind::Primary: return t.kitPrimaryForeground;
    case Kind::Destructive: return QColor(Qt::white);
    case Kind::Ghost:
    case Kind::GhostIcon: return t.kitForeground;
    case Kind::Outlined:
    case Kind::OutlinedIcon: return t.onSurface;
    case Kind::Icon: return iconColor();
    }
    return t.onSurface;
}

QColor KitButton::iconColor() const
{
    // A colour asked for holds on every kind of button, the labelled ones too.
    if (m_customIconColor)
        return *m_customIconColor;
    const ThemeColors &t = currentTheme();
    // labelColor() calls this method only for Kind::Icon, which never gets past this line to call
    // it back, so the two cannot recurse endlessly. OutlinedIcon takes the theme colour directly,
    // so a custom label colour leaves its glyph alone; on the other labelled kinds the glyph
    // follows the label.
    if (m_kind != Kind::Icon)
        return m_kind == Kind::OutlinedIcon ? t.onSurface : labelColor();
    return m_destructive ? t.error : t.onSurface;
}

QColor KitButton::fillColor() const
{
    const ThemeColors &t = currentTheme();
    // m_hovered can stay true while the button is disabled, so both are checked to keep a disabled
    // button from lighting up.
    const bool hot = m_hovered && isEnabled();
    switch (m_kind) {
    case Kind::Primary: {
        QColor c = m_background.value_or(t.kitPrimary);
        return hot ? withOpacity(c, 0.9) : c;
    }
    case Kind::Destructive: return hot ? withOpacity(t.kitDestructive, 0.9) : t.kitDestructive;
    case Kind::Ghost:
    case Kind::GhostIcon:
    case Kind::Outlined:
    case Kind::OutlinedIcon: return hot ? t.kitMuted : QColor(Qt::transparent);
    case Kind::Icon:
        // A round icon button is filled with the background colour set on it (the chat's send
        // and cancel buttons); a square one shows a fill only on hover.
        if (m_circular && m_background)
            return hot ? withOpacity(*m_background, 0.9) : *m_background;
        if (!hot)
            return Qt::transparent;
        return m_destructive ? withOpacity(t.error, 0.1) : t.focus;
    }
    return Qt::transparent;
}

// A fully transparent result means no border: paintEvent() tests the alpha and then passes a line
// width of 0.
QColor KitButton::borderColor() const
{
    const ThemeColors &t = currentTheme();
    switch (m_kind) {
    case Kind::Outlined: return withOpacity(t.onSurface, 0.8);
    case Kind::OutlinedIcon: return m_customBorder.value_or(withOpacity(t.onSurface, 0.8));
    case Kind::Icon: return m_borderless ? QColor(Qt::transparent) : withOpacity(iconColor(), 0.2);
    case Kind::Primary:
    case Kind::Destructive: return Qt::transparent;
    case Kind::Ghost:
    case Kind::GhostIcon: return Qt::transparent;
    }
    return Qt::transparent;
}

void KitButton::setShortenable(bool shortenable)
{
    m_shortenable = shortenable;
    // A shortenable button may be narrower than its text, never wider.
    setSizePolicy(shortenable ? QSizePolicy::Maximum : QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize KitButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    if (!m_shortenable || m_kind == Kind::Icon)
        return hint;
    const Metrics m = metrics();
    // Leaves room for the padding and about four average characters. With padding 12 + 12 and an
    // average width of 6 that is 48; std::min keeps a button whose full hint is only 40 at 40, so
    // the minimum never exceeds the hint.
    return {std::min(hint.width(), m.padding.left() + m.padding.right() + 4 * QFontMetrics(labelFont()).averageCharWidth()),
            hint.height()};
}

QSize KitButton::sizeHint() const
{
    const Metrics m = metrics();
    if (m_kind == Kind::Icon)
        return QSize(m.box, m.box);
    const QFontMetrics fm(labelFont());
    // A desktop Primary with a 50 wide label and a glyph: 12 + 12 + 50 + 2, then 16 + 8 for icon
    // and gap, gives 100. The gap of 8 must match the one in paintEvent(), or labels would be cut
    // or sit off centre.
    int width = m.padding.left() + m.padding.right() + fm.horizontalAdvance(text()) + 2;
    if (!m_glyph.isNull())
        width += m.iconSize + (text().isEmpty() ? 0 : 8);
    return QSize(width, m.height);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics();
    QRectF box = rect();
    // A bordered icon button keeps its square side, centred, even when the layout stretches the
    // widget; a borderless one fills the whole widget.
    if (m_kind == Kind::Icon && !m_borderless)
        box = QRectF((width() - m.box) / 2.0, (height() - m.box) / 2.0, m.box, m.box);
    const qreal radius = m_circular               ? std::min(box.width(), box.height()) / 2
                         : (m_kind == Kind::Icon) ? 6
                                                  : 8;
    if (isDown() && isEnabled())
        p.setOpacity(0.85);
    paintRoundedBox(p, box, radius, fillColor(), borderColor(), borderColor().alpha() ? 1.0 : 0.0);
    // The ring lies one pixel inside the box, over the fill. Icon buttons draw none, even when
    // showsFocusRing() is true.
    if (showsFocusRing() && m_kind != Kind::Icon)
        paintRoundedBox(p, box.adjusted(1, 1, -1, -1), radius, Qt::transparent, withOpacity(currentTheme().primary, 0.6), 1.0);
    // Set only after the box is painted, so a disabled button keeps its fill and border at full
    // strength and only the glyph and label fade.
    if (!isEnabled())
        p.setOpacity(0.5);

    if (m_kind == Kind::Icon) {
        // Turned about the box centre after the box is drawn, so only the glyph rotates. The
        // transform is not undone because nothing else is drawn before the return.
        if (m_glyphRotation != 0) {
            p.translate(box.center());
            p.rotate(m_glyphRotation);
            p.translate(-box.center());
        }
        drawIconGlyph(p, box, m_glyph, iconColor(), m.iconSize);
        return;
    }
    const QFont font = labelFont();
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text());
    const int gap = (!m_glyph.isNull() && !text().isEmpty()) ? 8 : 0;
    const int iconWidth = m_glyph.isNull() ? 0 : m.iconSize;
    const int available = width() - m.padding.left() - m.padding.right();
    // At the hinted width of 100 above, available is 76 and content 74, so x is 13 and the label
    // fits its room of 52. Squeezed to 60, available is 36, content is capped at 36, x is 12 and
    // the label is elided to a room of 12.
    const int content = std::min(available, iconWidth + gap + textWidth);
    qreal x = m.padding.left() + (available - content) / 2.0;
    const int room = available - iconWidth - gap;
    if (iconWidth) {
        // The icon follows the width the label really gets: in the squeezed case 12 + 12 + 8 = 32,
        // so it ends at 48, just at the right padding. The inner std::max covers a button too
        // narrow even for icon and gap, where room is negative.
        const qreal iconX = m_glyphAfterLabel ? x + std::max(0, std::min(textWidth, room)) + gap : x;
        drawIconGlyph(p, QRectF(iconX, 0, iconWidth, height()), m_glyph, iconColor(), m.iconSize);
        if (!m_glyphAfterLabel)
            x += iconWidth + gap;
    }
    p.setFont(font);
    p.setPen(labelColor());
    const QString shown = textWidth <= room ? text() : fm.elidedText(text(), Qt::ElideRight, std::max(0, room));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (m_shortenable) {
        // Shortened, the whole label is the tooltip (known only here, where it is laid out).
        const QString tip = shown != text() ? text() : (m_mobile ? QString() : m_tooltipText);
        // setToolTip() sends a change event even for the same text, so without this test each
        // repaint would send one.
        if (toolTip() != tip)
            setToolTip(tip);
    }
}

// The button may have been built before it was placed in its window, so the mobile size is worked
// out again here.
void KitButton::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    refreshKitStyle();
    QAbstractButton::showEvent(event);
}

void KitButton::keyPressEvent(QKeyEvent *event)
{
    m_focusRing.keyPressed();
    update();
    // Return and Enter click at once, in addition to the keys the base class handles. Returning
    // without calling the base keeps the event accepted, so the parent does not act on the same
    // key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(event->reason());
    QAbstractButton::focusInEvent(event);
}

void KitButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ZavorizCheckbox::ZavorizCheckbox(bool state, std::function<void(bool)> onChanged, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_state(state), m_onChanged(std::move(onChanged))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Passes on the state asked for and leaves m_state alone: clicking a ticked box calls the
        // handler with false, and the tick goes only once setState(false) is called.
        if (m_onChanged)
            m_onChanged(!m_state);
    });
}

// Does not call the handler, so it can be called from inside the handler without looping.
void ZavorizCheckbox::setState(bool state)
{
    if (state == m_state)
        return;
    m_state = state;
    update();
}

void ZavorizCheckbox::keyPressEvent(QKeyEvent *event)
{
    m_focusRing.keyPressed();
    update();
    QAbstractButton::keyPressEvent(event);
}

void ZavorizCheckbox::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(event->reason());
    QAbstractButton::focusInEvent(event);
}

QSize ZavorizCheckbox::sizeHint() const
{
    // The 8 is the gap between box and label: paintEvent() starts the text at 24 = 16 + 8. A 50
    // wide label gives 74 by 20, no label 16 by 20. Both places must use the same font, or the
    // text would not fit.
    const int labelWidth = text().isEmpty() ? 0 : 8 + QFontMetrics(textFont(TextStyle::MediumLabel)).horizontalAdvance(text());
    return QSize(16 + labelWidth, 20);
}

void ZavorizCheckbox::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, (height() - 16) / 2.0, 16, 16);
    paintRoundedBox(p, box, 4, m_state ? t.kitPrimary : QColor(Qt::transparent), t.kitPrimary, 1.0);
    if (m_state)
        drawIconGlyph(p, box, materialIcon(u"check"), t.kitPrimaryForeground, 14);
    if (showsFocusRing())
        paintRoundedBox(p, box.adjusted(-2, -2, 2, 2), 5, Qt::transparent, withOpacity(t.primary, 0.6), 1.0);
    if (!text().isEmpty()) {
        p.setFont(textFont(TextStyle::MediumLabel));
        p.setPen(t.onSurface);
        p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

}  // namespace zavoriz

#include "moc_zavoriz_button.cpp"
