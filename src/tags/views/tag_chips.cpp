/*
 * Draws tags as chips, as wrapped lists of chips, as one-line labels, and as a counter whose card
 * unfolds on hover. Each painted widget works out its size in sizeHint() from the same paddings
 * and fonts that its paintEvent() steps through, so a change to one needs the same change in the
 * other. The card is a child of the window, not of the counter, so the counter has to remove it
 * when the pointer leaves and when it is destroyed.
 */
#include "tags/views/tag_chips.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "tags/tag_color.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {
namespace {

// Sizes at scale 1; each use multiplies them by the chip's scale.
constexpr double kChipPadX = 6;
constexpr double kChipPadY = 3;
constexpr double kChipGap = 4;
constexpr double kCloseIcon = 12;

// The font shrinks with the scale but not below 6 px: scale 0.63 gives 6.93, rounded to 7, while
// 0.3 gives 3 and is raised to 6.
QFont scaledLabelFont(double scale)
{
    QFont font = textFont(TextStyle::SmallLabel);
    font.setPixelSize(std::max(6, int(std::lround(11 * scale))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4 * scale);
    return font;
}

} // namespace

TagChipSquared::TagChipSquared(const QString &color, const QString &name, double scale, bool showDot,
                               std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), m_color(readChipColor(color)), m_name(name), m_scale(scale), m_showDot(showDot),
      m_onRemove(std::move(onRemove))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the close icon.
    setMouseTracking(hasCloseIcon());
    setToolTip(name);
}

QFont TagChipSquared::nameFont() const
{
    return scaledLabelFont(m_scale);
}

// Adds up the parts from left to right. At scale 1, a name 30 px wide with a dot takes 12 + 30 + 8
// + 4 = 54 px, and a close icon adds 4 + 12, making 70. The height is that of the tallest part
// plus the padding.
QSize TagChipSquared::sizeHint() const
{
    const QFontMetricsF fm(nameFont());
    double width = 2 * kChipPadX * m_scale + fm.horizontalAdvance(m_name);
    double height = std::max(fm.height(), m_showDot ? dotDiameter() : 0.0);
    if (m_showDot)
        width += dotDiameter() + kChipGap * m_scale;
    if (hasCloseIcon()) {
        width += kChipGap * m_scale + kCloseIcon * m_scale;
        height = std::max(height, kCloseIcon * m_scale);
    }
    // Rounded up, so that a fraction of a pixel does not cut the end of the name.
    return QSize(int(std::ceil(width)), int(std::ceil(height + 2 * kChipPadY * m_scale)));
}

// Painting, cursor and clicks all use this rectangle, so the icon reacts where it is drawn. It is
// measured from the right edge: a chip 70 px wide at scale 1 has it at x = 70 - 6 - 12 = 52.
QRect TagChipSquared::closeIconRect() const
{
    if (!hasCloseIcon())
        return {};
    const int side = int(std::ceil(kCloseIcon * m_scale));
    const int x = width() - int(std::lround(kChipPadX * m_scale)) - side;
    return QRect(x, (height() - side) / 2, side, side);
}

void TagChipSquared::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tints multiply the colour's own alpha instead of replacing it: a colour at alpha 0.5
    // gets a fill of 0.1 and a border of 0.25.
    QColor fill = m_color;
    fill.setAlphaF(m_color.alphaF() * 0.2);
    QColor border = m_color;
    border.setAlphaF(m_color.alphaF() * 0.5);
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4 * m_scale, fill, border, 1.0);
    double x = kChipPadX * m_scale;
    if (m_showDot) {
        const double d = dotDiameter();
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(x, (height() - d) / 2.0, d, d));
        x += d + kChipGap * m_scale;
    }
    p.setFont(nameFont());
    p.setPen(t.onSurface);
    const QRectF textRect(x, 0, width() - x, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_name);
    if (hasCloseIcon())
        drawIconGlyph(p, closeIconRect(), materialIcon("close"), t.onSurface, int(std::ceil(kCloseIcon * m_scale)));
}

void TagChipSquared::mouseMoveEvent(QMouseEvent *event)
{
    // Without a remove action the rectangle is empty and contains no point, so the cursor stays an
    // arrow.
    setCursor(closeIconRect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TagChipSquared::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onRemove && event->button() == Qt::LeftButton && closeIconRect().contains(event->position().toPoint())) {
        const auto onRemove = m_onRemove; // the action may delete this chip
        onRemove();
        // Returns without the base handler, because the chip may be gone by now.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

TagChipList::TagChipList(const ValueList &tags, QWidget *parent) : QWidget(parent)
{
    auto *layout = new FlowLayout(this, 4, 4);
    for (const Value &tag : tags) {
        const Value &color = tag["color"];
        QString name = QStringLiteral("Unknown");
        // Any string counts as a custom name, so an empty one still wins over the type code.
        if (tag["customName"].isString())
            name = tag["customName"].toQString();
        else if (tag["tagTypeCode"].isString())
            name = tag["tagTypeCode"].toQString();
        // A colour that is neither null nor a string is passed on as its text form. The chip gets
        // its parent from the layout, and chips() relies on that to find it among the direct
        // children.
        layout->addWidget(new TagChipSquared(color.isNull() ? QStringLiteral("0xFF000000") : color.isString() ? color.toQString() : color.toString(), name,
                                             1.0, true));
    }
}

QList<TagChipSquared *> TagChipList::chips() const
{
    return findChildren<TagChipSquared *>(Qt::FindDirectChildrenOnly);
}

TagDisplaySimple::TagDisplaySimple(TagModel tag, QWidget *parent) : QWidget(parent), m_tag(std::move(tag))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor TagDisplaySimple::dotColor() const
{
    return readLabelColor(m_tag.color);
}

// Dot 8, gap 6, name; with a comment also gap 6, divider 1, gap 6 and the comment. A name of 40 px
// and a comment of 50 px need 54 + 63 = 117 px, and paintEvent() then starts the comment at x =
// 67.
QSize TagDisplaySimple::sizeHint() const
{
    const QFontMetrics fm(scaledLabelFont(1.0));
    int width = 8 + 6 + fm.horizontalAdvance(m_tag.displayName());
    if (m_tag.comment)
        width += 6 + 1 + 6 + fm.horizontalAdvance(*m_tag.comment);
    return QSize(width, std::max(fm.height(), 12) + 4);
}

void TagDisplaySimple::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(scaledLabelFont(1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor());
    p.drawEllipse(QRectF(0, (height() - 8) / 2.0, 8, 8));
    p.setFont(scaledLabelFont(1.0));
    p.setPen(t.onSurface);
    int x = 14;
    const QString name = m_tag.displayName();
    // The extra pixel keeps the rectangle from clipping the last letter.
    p.drawText(QRect(x, 0, fm.horizontalAdvance(name) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!m_tag.comment)
        return;
    x += fm.horizontalAdvance(name) + 6;
    p.setPen(QPen(t.outline, 1));
    // The half pixel centres the 1 px line on a pixel column; it spans the middle half of the
    // height, from 4 to 12 in a label 16 px high.
    p.drawLine(QPointF(x + 0.5, height() * 0.25), QPointF(x + 0.5, height() * 0.75));
    x += 7;
    p.setPen(withOpacity(t.onSurface, 0.7));
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_tag.comment);
}

// As a child of the window the card can reach beyond the anchor and any scroll area around it. It
// is measured only after all its chips are in the layout.
QWidget *showHiddenTagsCard(QWidget *anchor, const QRect &anchorRect, const std::vector<TagModel> &tags)
{
    QWidget *windowWidget = anchor->window();
    auto *card = new KitThemed<QWidget>([](QWidget *w) {
        const ThemeColors &t = currentTheme();
        w->setStyleSheet(
            QStringLiteral("#hiddenTagsCard { background: %1; border: 1px solid %2; border-radius: 8px; }"
                           " QLabel { color: %3; background: transparent; border: none; }")
                .arg(cssColor(t.card), cssColor(t.outlineVariant), cssColor(t.onSurface)));
    });
    card->setParent(windowWidget);
    // Has to match the selector in the style sheet above, which keeps the background and border on
    // the card itself.
    card->setObjectName(QStringLiteral("hiddenTagsCard"));
    // If the card took the mouse, opening under the pointer would make the anchor lose its hover
    // and remove the card again.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Hidden Tags (%1)").arg(tags.size()), card);
    title->setFont(textFont(TextStyle::MediumLabel));
    layout->addWidget(title);
    auto *chips = new QWidget(card);
    chips->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *wrap = new FlowLayout(chips, 4, 4);
    for (const TagModel &tag : tags)
        wrap->addWidget(new TagChipSquared(tag.color, tag.displayName(), 0.63, true));
    layout->addWidget(chips);
    // The 20 stands for the left and right margins: a title of 90 px needs at least 110, and a
    // card that asks for 420 is held to 300.
    const int width = std::min(300, std::max(card->sizeHint().width(), title->sizeHint().width() + 20));
    // The height follows from the final width, since narrower cards wrap their chips onto more
    // lines; the size hint serves when the layout reports no such height.
    const int height =
        layout->heightForWidth(width) > 0 ? layout->heightForWidth(width) : card->sizeHint().height();
    // bottomLeft() is still the last row inside the rectangle, so one more pixel puts the card
    // right below it.
    card->setGeometry(
        QRect(anchor->mapTo(windowWidget, anchorRect.bottomLeft() + QPoint(0, 1)), QSize(width, height)));
    card->show();
    card->raise();
    return card;
}

OverflowedTagWidget::OverflowedTagWidget(std::vector<TagModel> hiddenTags, double scale, QWidget *parent)
    : QWidget(parent), m_hidden(std::move(hiddenTags)), m_scale(scale)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_hidden.empty())
        hide();
}

OverflowedTagWidget::~OverflowedTagWidget()
{
    // The window owns the card, which would otherwise stay on screen after its counter.
    removeCard();
}

QSize OverflowedTagWidget::sizeHint() const
{
    if (m_hidden.empty())
        return QSize(0, 0);
    const int side = int(std::lround(24 * m_scale));
    return QSize(side, side);
}

void OverflowedTagWidget::paintEvent(QPaintEvent *)
{
    if (m_hidden.empty())
        return;
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedBox(p, box, 4 * m_scale, withOpacity(t.onSurface, 0.06), m_hovered ? t.primary : t.outlineVariant, 1.0);
    const int icon = int(std::lround(14 * m_scale));
    // The icon's area stops 3 scaled pixels short at the right and bottom to leave room for the
    // badge.
    drawIconGlyph(p, QRectF(0, 0, width(), height()).adjusted(0, 0, -3 * m_scale, -3 * m_scale), materialIcon("label"),
                  t.onSurface, icon);
    // The badge at the lower right corner.
    const QString number = QString::number(m_hidden.size());
    QFont font = textFont(TextStyle::SmallLabel);
    font.setPixelSize(std::max(6, int(std::lround(8 * m_scale))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setBold(true);
    const QFontMetricsF fm(font);
    // Wide numbers enlarge the circle: with a font height of 10, a number 9 px wide gives a
    // diameter of 13.
    const double d = std::max(fm.height(), fm.horizontalAdvance(number) + 4);
    const QRectF badge(width() - d, height() - d, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(t.primary);
    p.drawEllipse(badge);
    p.setFont(font);
    p.setPen(t.onPrimary);
    p.drawText(badge, Qt::AlignCenter, number);
}

void OverflowedTagWidget::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    showCard();
    QWidget::enterEvent(event);
}

void OverflowedTagWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    removeCard();
    QWidget::leaveEvent(event);
}

void OverflowedTagWidget::showCard()
{
    if (m_hidden.empty())
        return;
    // Drops any earlier card first, so that the counter has at most one.
    removeCard();
    m_card = showHiddenTagsCard(this, rect(), m_hidden);
}

// Hides the card at once and leaves its deletion to the event loop. The pointer is cleared right
// away, so card() no longer returns a card that is on its way out.
void OverflowedTagWidget::removeCard()
{
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = nullptr;
}

} // namespace zavoriz

#include "moc_tag_chips.cpp"
