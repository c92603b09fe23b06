/*
 * Shows one filter as a rounded chip with its text, an optional edit button and a remove button.
 * The buttons are child widgets in a layout, while the text is painted into a gap the layout keeps
 * free for it. Three animations, for entry, hover and exit, each run from 0 to 1 and repaint the
 * chip at every step; drawScale multiplies them into one scale for the painting. Pressing remove
 * starts the exit animation, and onRemove is called only when it has finished.
 */
#include "common_components/views/zavoriz_filter_chip.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

constexpr int labelLeft = 10;
constexpr int buttonIconSize = 10;

// The side of the edit and remove buttons: room for the icon the kit draws at the window's
// size (larger on a mobile-size window) and 4 pixels around it.
int buttonSide(bool mobile)
{
    return iconButtonMetrics(buttonIconSize, mobile, true).iconSize + 8;
}

// The chip is 4 pixels taller than its buttons on either side: 26 on a desktop-size window.
int chipHeight(bool mobile)
{
    return buttonSide(mobile) + 8;
}

// The owner is both parent and receiver, so the animation is deleted with it. The signal is
// connected after the end values are set, and each later step only asks for a repaint.
QVariantAnimation *makeAnimation(QWidget *owner, int ms, QEasingCurve::Type curve)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return animation;
}

// The curve is already applied to the value. The Back curves go outside 0 to 1 on their way, so
// callers can't take that range for granted.
double eased(const QVariantAnimation *animation)
{
    return animation->currentValue().isValid() ? animation->currentValue().toDouble() : 0.0;
}

}  // namespace

ZavorizFilterChip::ZavorizFilterChip(const ZavorizFilter &filter, std::function<void()> onRemove, std::function<void()> onEdit,
                                     QWidget *parent)
    : QWidget(parent), m_filter(filter), m_onRemove(std::move(onRemove)), m_onEdit(std::move(onEdit))
{
    setObjectName(QStringLiteral("filterChip"));
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(labelLeft, 2, 6, 2);
    layout->setSpacing(2);
    // An empty gap where paintEvent draws the label; it must stay the first item for the text and
    // the buttons not to overlap.
    layout->addSpacing(labelWidth());
    // Without onEdit there is no edit button and m_edit is left unset, which sizeHint, sizeButtons
    // and animateRemoval all check.
    if (m_onEdit) {
        auto *edit = new ZavorizIconButton(materialIcon(u"edit"), [this] {
            if (m_onEdit)
                m_onEdit();
        }, buttonIconSize, this);
        edit->setBorderless(true);
        edit->setTooltipText(QStringLiteral("Edit filter"));
        m_edit = edit;
        layout->addWidget(edit);
    }
    auto *remove = new ZavorizIconButton(materialIcon(u"close"), [this] { animateRemoval(); }, buttonIconSize, this);
    remove->setBorderless(true);
    remove->setTooltipText(QStringLiteral("Remove filter"));
    m_remove = remove;
    layout->addWidget(remove);

    sizeButtons();

    m_entry = makeAnimation(this, entryMs, QEasingCurve::OutBack);
    m_exit = makeAnimation(this, exitMs, QEasingCurve::InBack);
    m_hover = makeAnimation(this, hoverMs, QEasingCurve::OutCubic);
    // The callback comes last, after the chip's own flag is reset, so nothing of the chip is
    // touched once the owner has been told to remove it.
    connect(m_exit, &QVariantAnimation::finished, this, [this] {
        m_removing = false;
        if (m_onRemove)
            m_onRemove();
    });
    m_entry->start();
}

// With no values the text is just the field and the symbol. One value follows after a space, and
// several are joined in brackets, as in "(a OR b)".
QString ZavorizFilterChip::labelText(const ZavorizFilter &filter)
{
    QString text = filter.dataField() + QLatin1Char(' ') + comparisonSymbol(filter.comparison());
    const ValueList &values = filter.values();
    if (values.size() == 1) {
        text += QLatin1Char(' ') + values.front().toString();
    } else if (values.size() > 1) {
        QStringList texts;
        for (const Value &v : values)
            texts << v.toString();
        text += QStringLiteral(" (") + texts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return text;
}

// At rest entry is 1 and exit and hover are 0, giving 1.0; full hover gives 1.05. Entry begins at
// 0.95, and OutBack carries it a little past 1 before it settles. InBack first dips below 0, so on
// removal the chip swells slightly and then shrinks to nothing.
double ZavorizFilterChip::drawScale() const
{
    const double entry = m_entry->state() == QAbstractAnimation::Stopped && !m_entry->currentValue().isValid() ? 1.0 : eased(m_entry);
    return (0.95 + 0.05 * entry) * (1.0 - eased(m_exit)) * (1.0 + 0.05 * eased(m_hover));
}

QSize ZavorizFilterChip::sizeHint() const
{
    const bool mobile = isMobileSize(this);
    const int side = buttonSide(mobile);
    // Adds the left room, the label, a gap of 2 and the right margin of 6, then the buttons. With
    // a label of 60 and buttons of 18 that is 78 + 18 = 96, or 116 with an edit button.
    int width = labelLeft + labelWidth() + 2 + 6;
    if (m_edit)
        width += side + 2;
    width += side;
    return QSize(width, chipHeight(mobile));
}

// The button size depends on the window's size, so the buttons are resized first and the layout is
// then told to ask for the size hint again.
void ZavorizFilterChip::refreshKitStyle()
{
    sizeButtons();
    updateGeometry();
    update();
}

void ZavorizFilterChip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have sized the buttons before the chip was in its window, so they are
    // sized again here.
    watchWindowSize(this);
    refreshKitStyle();
}

void ZavorizFilterChip::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = drawScale();
    // Moving the centre to the origin and back makes the scale act around the middle of the chip
    // instead of its top left corner. The child buttons are not scaled by this painter.
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    const double hover = eased(m_hover);
    const QRectF box = QRectF(rect()).adjusted(3, 2, -3, -2);
    // Testing the animation as well keeps the shadow while it fades after the pointer has left.
    // Its opacity rises with the animation up to 0.12.
    if (m_hovered || hover > 0) {
        QColor shadow = withOpacity(Qt::black, 0.12 * hover);
        paintRoundedBox(p, box.translated(0, 1.5), 20, shadow, Qt::transparent, 0);
    }
    const QColor border = m_hovered ? t.primary : t.secondary;
    // The border colour switches at once with m_hovered, while its thickness grows smoothly from
    // 0.4 to 1.0.
    paintRoundedBox(p, box, 20, t.card, withOpacity(border, m_hovered ? 1.0 : 0.8), 0.4 + 0.6 * hover);
    p.setFont(textFont(TextStyle::SmallLabel));
    p.setPen(getColorForVariable(m_filter.dataField(), isDarkTheme()));
    p.drawText(QRectF(labelLeft, 0, labelWidth() + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ZavorizFilterChip::enterEvent(QEnterEvent *event)
{
    onHoverChange(true);
    QWidget::enterEvent(event);
}

void ZavorizFilterChip::leaveEvent(QEvent *event)
{
    onHoverChange(false);
    QWidget::leaveEvent(event);
}

// Only starts the exit; the owner hears of it from the finished handler. The buttons are hidden
// because they would stay at full size while the painted chip shrinks.
void ZavorizFilterChip::animateRemoval()
{
    if (m_removing)
        return;   // one press, one removal
    m_removing = true;
    if (m_edit)
        m_edit->hide();
    m_remove->hide();
    m_exit->stop();
    m_exit->setDirection(QAbstractAnimation::Forward);
    m_exit->start();
}

// A running animation is just turned round and goes on from where it is, so a quick pass of the
// pointer makes no jump. A stopped one needs start(), which begins at the end value when the
// direction is backward.
void ZavorizFilterChip::onHoverChange(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover->setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_hover->state() != QAbstractAnimation::Running)
        m_hover->start();
    update();
}

void ZavorizFilterChip::sizeButtons()
{
    const int side = buttonSide(isMobileSize(this));
    for (KitButton *button : {m_edit, m_remove}) {
        if (button)
            button->setFixedSize(side, side);
    }
}

// The 2 spare pixels keep the last letter from being cut. It must use the same font as paintEvent,
// or the reserved gap and the drawn text would differ.
int ZavorizFilterChip::labelWidth() const
{
    return QFontMetrics(textFont(TextStyle::SmallLabel)).horizontalAdvance(text()) + 2;
}

}  // namespace zavoriz

#include "moc_zavoriz_filter_chip.cpp"
