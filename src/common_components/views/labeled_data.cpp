/*
 * Shows named values, outlined badges and coloured JSON in the fonts and colours of the current
 * theme. The painted widgets keep only their texts and work out fonts and positions anew in both
 * sizeHint and paintEvent, so the gaps and margins in the two must stay in step or text is cut
 * off. A hover on a value with an average goes through setHovered, which makes a card on the
 * window, and placeCard, which keeps it beside the control. The JSON box lets a text view do the
 * drawing and rebuilds its whole document on a restyle, because the colours are stored in the
 * text.
 */
#include "common_components/views/labeled_data.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/json_spans.h"
#include "common_components/views/kit_paint.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// The hover card of LabeledData; a child of the window so that nothing clips it.
class HoverCard final : public QWidget {
public:
    HoverCard(QString name, QString value, QString average, QWidget *parent)
        : QWidget(parent), m_name(std::move(name)), m_value(std::move(value)), m_average(std::move(average))
    {
        // Mouse events pass through the card to the widgets it covers, so showing it takes no
        // hover or click away from them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    int preferredWidth() const
    {
        // Must be the font paintEvent draws with. The 16 is the 8 left free on either side of both
        // lines there.
        const QFontMetrics fm(textFont(TextStyle::SmallLabel, 11));
        return 16 + std::max(fm.horizontalAdvance(m_name + QStringLiteral(": ") + m_value),
                             fm.horizontalAdvance(QStringLiteral("Average this month: ") + m_average));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, rect(), 8, t.surface, t.primary, 0.4);
        // While the height is animated the card can be shorter than its text; the clip cuts the
        // lines one pixel inside the edge, so they do not run over the border.
        p.setClipRect(rect().adjusted(1, 1, -1, -1));
        p.setFont(textFont(TextStyle::SmallLabel, 11));
        p.setPen(t.onSurface);
        // Half of the full height, not of the current one, so the lines stay put while the card
        // changes height: the first takes 11 to 29 and the second 33 to 51.
        const int mid = 62 / 2;
        p.drawText(QRect(8, mid - 20, width() - 16, 18), Qt::AlignCenter,
                   m_name + QStringLiteral(": ") + m_value);
        p.drawText(QRect(8, mid + 2, width() - 16, 18), Qt::AlignCenter,
                   QStringLiteral("Average this month: ") + m_average);
    }

private:
    QString m_name;
    QString m_value;
    QString m_average;
};

// The value classes have fixed colours in both themes; punctuation, spaces and anything else take
// the theme's text colour.
QColor tokenColour(JsonTokenClass c, const ThemeColors &t)
{
    switch (c) {
    case JsonTokenClass::Key:
        return QColor::fromRgba(0xFF1976D2);
    case JsonTokenClass::String:
        return QColor::fromRgba(0xFF388E3C);
    case JsonTokenClass::Number:
        return QColor::fromRgba(0xFFF57C00);
    case JsonTokenClass::Boolean:
        return QColor::fromRgba(0xFFD32F2F);
    case JsonTokenClass::Null:
        return QColor::fromRgba(0xFF757575);
    case JsonTokenClass::Structure:
    case JsonTokenClass::Space:
    case JsonTokenClass::Other:
        return t.onSurface;
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new class is not handled above.
    return t.onSurface;
}

} // namespace

LabeledData::LabeledData(const QString &name, const QString &value, std::optional<QString> monthAverage,
                         DataOrientation orientation, QWidget *parent)
    : QWidget(parent), m_name(name), m_value(value), m_average(std::move(monthAverage)),
      m_orientation(orientation)
{
    setAttribute(Qt::WA_Hover);
    // The rows are placed from the font heights, so the height stays at what sizeHint gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

LabeledData::~LabeledData()
{
    // The card is a child of the window, so Qt would not delete it along with this control.
    // Deleting null does nothing, which covers a control that was never hovered and a window that
    // deleted its card first.
    delete m_card.data();
}

bool LabeledData::isHoverCardShown() const
{
    // There is no card before the first hover, nor at all without an average.
    return m_card && m_card->isVisible();
}

QSize LabeledData::sizeHint() const
{
    const QFontMetrics label(textFont(TextStyle::SmallLabel));
    const QFontMetrics title(textFont(TextStyle::SmallTitle));
    // The value is elided against its exact width: a rounded-down advance would cut its last character.
    const QFontMetricsF exactTitle(textFont(TextStyle::SmallTitle));
    const int valueWidth = int(std::ceil(exactTitle.horizontalAdvance(m_value)));
    if (m_orientation == DataOrientation::Vertical) {
        // The average follows the value after a gap of 4. With a name 60 wide, a value of 80 and
        // an average of 30, the width is 8 + max(60, 80 + 34) = 122.
        const int averageWidth = m_average ? 4 + label.horizontalAdvance(*m_average) : 0;
        return QSize(8 + std::max(label.horizontalAdvance(m_name), valueWidth + averageWidth),
                     8 + label.height() + title.height());
    }
    // The average is not measured here because paintEvent does not draw it in the horizontal
    // layout; there it appears on the hover card only.
    return QSize(8 + valueWidth + 4 + label.horizontalAdvance(m_name), 8 + title.height());
}

void LabeledData::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered)
        paintRoundedBox(p, rect(), 4, t.focus, Qt::transparent, 0);
    const QFont labelFont = textFont(TextStyle::SmallLabel);
    const QFont titleFont = textFont(TextStyle::SmallTitle);
    const QFontMetrics label(labelFont);
    const QFontMetrics title(titleFont);
    p.setPen(t.onSurface);
    if (m_orientation == DataOrientation::Vertical) {
        p.setFont(labelFont);
        p.drawText(QRect(4, 4, width() - 8, label.height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        p.setFont(titleFont);
        // Room for the average is taken off first, so in a narrow control the value is shortened
        // and the average stays whole. At width 100 with an average 30 wide, the value gets 100 -
        // 8 - 34 = 58.
        const int averageWidth = m_average ? 4 + label.horizontalAdvance(*m_average) : 0;
        const QRect valueRect(4, 4 + label.height(), width() - 8 - averageWidth, title.height());
        p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                   title.elidedText(m_value, Qt::ElideRight, valueRect.width()));
        if (m_average) {
            p.setFont(labelFont);
            p.setPen(withOpacity(t.onSurface, 0.7));
            // The average follows the text really drawn, not the space kept for it. With 58
            // available, a value 40 wide puts it at 48; one 90 wide is elided to at most 58 and
            // puts it at 66, so the average ends at 96, inside the right margin of 4.
            const int x = 4 + std::min(valueRect.width(), title.horizontalAdvance(m_value)) + 4;
            p.drawText(QRect(x, valueRect.top() + 4, width() - x, valueRect.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, *m_average);
        }
        return;
    }
    p.setFont(titleFont);
    const int valueWidth = title.horizontalAdvance(m_value);
    p.drawText(QRect(4, 4, valueWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter, m_value);
    p.setFont(labelFont);
    // Drawing at a point places the baseline there, not the top of the text. The name sits on a
    // baseline 2 above that of the value.
    const int baseline = 4 + title.ascent();
    p.drawText(QPoint(4 + valueWidth + 4, baseline - 2), m_name);
}

void LabeledData::setHovered(bool hovered)
{
    // A repeated state must not restart the animation.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
    if (!m_average)
        return;
    // Made at the first hover rather than in the constructor, when the control may not yet be
    // inside its final window. If the window has deleted the card, the pointer is null and a new
    // one is made.
    if (!m_card)
        m_card = new HoverCard(m_name, m_value, *m_average, window());
    if (!m_cardAnimation) {
        m_cardAnimation = new QVariantAnimation(this);
        m_cardAnimation->setDuration(200);
        m_cardAnimation->setEasingCurve(QEasingCurve::InOutCubic);
        // The animation belongs to this control and the card to the window, so the card can vanish
        // while the animation runs; hence the check on each step. At height 0 the card is hidden.
        connect(m_cardAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            if (!m_card)
                return;
            placeCard();
            const int h = v.toInt();
            m_card->setFixedHeight(std::max(h, 0));
            m_card->setVisible(h > 0);
        });
    }
    m_cardAnimation->stop();
    // The height must be read before the lines below set the final one, or start and end would be
    // equal and nothing would ease. Starting from the height on show also makes a reversal smooth:
    // leaving when the card is 30 high runs from 30 to 0.
    m_cardAnimation->setStartValue(m_card->isVisible() ? m_card->height() : 0);
    m_cardAnimation->setEndValue(hovered ? 62 : 0);
    m_card->setFixedHeight(hovered ? 62 : 0); // the end state at once; the animation eases toward it
    m_card->setVisible(hovered);
    placeCard();
    // Siblings added to the window after the card would otherwise be drawn over it.
    m_card->raise();
    m_cardAnimation->start();
}

void LabeledData::placeCard()
{
    if (!m_card)
        return;
    // Left edge 24 left of the control; bottom edge 66 below the control's bottom.
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    // The bottom edge is the fixed one, and the top follows from the current height. For a control
    // at y 100 and 40 high, the bottom is 206; the full card of 62 then starts at 144, which is 4
    // below the control.
    const int bottom = topLeft.y() + height() + 66;
    // The cast holds because setHovered is the only place that fills m_card, and it stores a
    // HoverCard.
    const int w = static_cast<HoverCard *>(m_card.data())->preferredWidth();
    m_card->setGeometry(topLeft.x() - 24, bottom - m_card->height(), w, m_card->height());
}

void LabeledData::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void LabeledData::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void LabeledData::moveEvent(QMoveEvent *event)
{
    // The card is not a child of this control, so it does not follow by itself when a layout moves
    // the control.
    placeCard();
    QWidget::moveEvent(event);
}

CompactLabeledData::CompactLabeledData(const QString &caption, const QString &value, const QString &unit,
                                       QWidget *parent)
    : QWidget(parent), m_caption(caption), m_value(value), m_unit(unit)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The figure is painted, not a label: screen readers (and tests) read it from here.
    setAccessibleName(unit.isEmpty() ? QStringLiteral("%1: %2").arg(caption, value)
                                     : QStringLiteral("%1: %2 %3").arg(caption, value, unit));
}

QSize CompactLabeledData::sizeHint() const
{
    const QFontMetrics cap(textFont(TextStyle::SmallBody));
    const QFontMetrics val(textFont(TextStyle::MediumTitle, 16, 700));
    // The unit uses the caption's font and stands 4 after the value. A caption 50 wide over a
    // value of 30 and a unit of 15 needs max(50, 30 + 19) = 50.
    const int unitWidth = m_unit.isEmpty() ? 0 : 4 + cap.horizontalAdvance(m_unit);
    return QSize(std::max(cap.horizontalAdvance(m_caption), val.horizontalAdvance(m_value) + unitWidth),
                 cap.height() + 2 + val.height());
}

void CompactLabeledData::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont capFont = textFont(TextStyle::SmallBody);
    const QFont valFont = textFont(TextStyle::MediumTitle, 16, 700);
    const QFontMetrics cap(capFont);
    const QFontMetrics val(valFont);
    p.setPen(t.onSurface);
    p.setFont(capFont);
    p.drawText(QPoint(0, cap.ascent()), m_caption);
    // The value's row starts 2 below the caption's row; adding the ascent gives the baseline that
    // drawing at a point expects. With a caption height of 15 and an ascent of 16 that is 33.
    const int baseline = cap.height() + 2 + val.ascent();
    p.setFont(valFont);
    p.drawText(QPoint(0, baseline), m_value);
    if (!m_unit.isEmpty()) {
        p.setFont(capFont);
        p.setPen(withOpacity(t.onSurface, 0.7));
        p.drawText(QPoint(val.horizontalAdvance(m_value) + 4, baseline), m_unit); // same baseline
    }
}

OutlinedText::OutlinedText(const QString &text, std::optional<QColor> outline, QWidget *parent)
    : QWidget(parent), m_text(text), m_outline(outline)
{
    // The hint is the widest the badge gets, while a tight row may shrink it down to
    // minimumSizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize OutlinedText::sizeHint() const
{
    const QFontMetrics fm(textFont(TextStyle::SmallLabel));
    // Across, 8 of padding and 1 of border on either side; down, 4 and 1. shownText takes off the
    // same 18.
    return QSize(fm.horizontalAdvance(m_text) + 16 + 2, fm.height() + 8 + 2);
}

QSize OutlinedText::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // A long badge may shrink to 64, but a short one is never asked to be wider than its text: 150
    // gives 64 and 40 gives 40.
    return QSize(std::min(full.width(), 64), full.height());
}

QString OutlinedText::shownText() const
{
    if (width() >= sizeHint().width())
        return m_text;
    // At width 100 the text has 82 to fit in. The lower bound keeps the width from going negative
    // in a badge narrower than its padding.
    return QFontMetrics(textFont(TextStyle::SmallLabel))
        .elidedText(m_text, Qt::ElideMiddle, std::max(0, width() - 18));
}

void OutlinedText::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a colour of its own the badge takes a lighter shade of the primary colour, chosen at
    // each paint so that it follows a theme switch.
    const QColor outline = m_outline.value_or(t.dark ? t.primary.lighter(120) : t.primary.lighter(140));
    paintRoundedBox(p, rect(), 16, Qt::transparent, outline, 1.0);
    p.setFont(textFont(TextStyle::SmallLabel));
    p.setPen(t.onSurface);
    p.drawText(rect(), Qt::AlignCenter, shownText());
}

void OutlinedText::setDetail(const QString &detail)
{
    m_detail = detail;
    updateToolTip();
}

void OutlinedText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Whether the text is cut depends on the width, so the tooltip is worked out again at each
    // resize.
    updateToolTip();
}

void OutlinedText::updateToolTip()
{
    QStringList lines;
    // The same comparison as in shownText, so the whole text is in the tooltip just when the badge
    // shortens it. With no lines the tooltip is empty and Qt shows none.
    if (width() < sizeHint().width())
        lines << m_text;
    if (!m_detail.isEmpty())
        lines << m_detail;
    setToolTip(lines.join(QLatin1Char('\n')));
}

JsonHighlightedWidget::JsonHighlightedWidget(const QString &json, int maxHeight, QWidget *parent)
    : QWidget(parent), m_json(json), m_view(new QTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    // Keeps the view inside the rounded box that paintEvent draws around it.
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_view);
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    // Wrapping would blur the indentation; long lines scroll sideways instead, which sizeHint
    // allows for.
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    // sizeHint reads this bound back through maximumHeight, so changing the maximum later also
    // changes the hint.
    setMaximumHeight(maxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refreshKitStyle();
}

QString JsonHighlightedWidget::shownText() const
{
    return m_view->toPlainText();
}

QSize JsonHighlightedWidget::sizeHint() const
{
    const QMargins margins = layout()->contentsMargins();
    QTextDocument *document = m_view->document();
    // A document 120.4 high with no frame and margins of 12 gives 121 + 24 = 145, before any
    // scroll bar and the upper bound.
    int height = int(std::ceil(document->size().height())) + 2 * m_view->frameWidth() + margins.top() +
                 margins.bottom();
    // Lines wider than the view bring the horizontal scroll bar under them.
    if (document->idealWidth() > m_view->viewport()->width())
        height += m_view->horizontalScrollBar()->sizeHint().height();
    return QSize(QWidget::sizeHint().width(), std::min(height, maximumHeight()));
}

void JsonHighlightedWidget::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    m_view->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; color: %1; }").arg(cssColor(t.onSurface)));
    // The colours sit in the character formats, so a new theme needs the text inserted again. This
    // also drops the user's selection.
    m_view->clear();
    QFont font = monoFont(12, 400);
    QTextCursor cursor(m_view->document());
    QTextBlockFormat block;
    block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    // Set on the single empty block before any text goes in: each line break inserted later starts
    // a block that inherits this spacing of 1.4 lines.
    cursor.setBlockFormat(block);
    const QString text = formatJsonForDisplay(m_json);
    for (const JsonSpan &span : parseJsonToSpans(text)) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(tokenColour(span.tokenClass, t));
        cursor.insertText(span.text, format);
    }
    // Puts the view's own cursor, which is separate from the one used for inserting, at the top so
    // that the first lines show.
    m_view->moveCursor(QTextCursor::Start);
    // The hint depends on the document, so the parent layout has to ask for it again.
    updateGeometry();
}

void JsonHighlightedWidget::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    paintRoundedBox(p, rect(), 8, t.surface, withOpacity(t.outline, 0.2), 1.0);
}

} // namespace zavoriz

#include "moc_labeled_data.cpp"
