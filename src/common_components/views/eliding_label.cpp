/*
 * Draws text that is shortened with "…" to the room it has, on one line or on several.
 * ElidingLabel keeps the whole text and works out font and shortened text afresh whenever it
 * paints, measures or sets its tooltip. ElidedLinesLabel lets QLabel paint instead: refit() puts
 * the lines of linesAt() into the label's text, while m_full stays the source. Its heights come
 * from linesAt() too, so the height asked for matches the lines shown.
 */
#include "common_components/views/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zavoriz {

QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0)
        return {text};
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < maxLines; ++i) {
        // An invalid line means the text has run out, so a short text gives fewer than maxLines
        // lines.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no text length until its width is set, so this comes before textLength() is
        // read.
        line.setLineWidth(width);
        // The last line allowed takes everything from its start to the end of the text, not just
        // what wraps there; eliding adds "…" only when that is too wide.
        if (i == maxLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                                   width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

ElidingLabel::ElidingLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

// The way to change the text: painting and measuring read m_text, which a plain setText() leaves
// as it was.
void ElidingLabel::setFullText(const QString &text)
{
    m_text = text;
    // QLabel keeps the text too (for accessibility and for code reading text()).
    QLabel::setText(text);
    updateGeometry();
    updateTooltip();
    update();
}

void ElidingLabel::setShrinkToFit(double smallestScale, int keepCharacters)
{
    m_smallestScale = std::clamp(smallestScale, 0.1, 1.0);
    m_keepCharacters = std::max(1, keepCharacters);
    // A shrinking label may also be lower than its font's line, down to its smallest size's.
    setSizePolicy(QSizePolicy::Preferred, m_smallestScale < 1.0 ? QSizePolicy::Maximum : QSizePolicy::Fixed);
    updateGeometry();
    updateTooltip();
    update();
}

// Scales the label's own font, which is sized either in pixels or in points; pixelSize() is -1 in
// the second case. Pixel sizes round down, so 15 at 0.95 becomes 14, and no size falls under 1.
QFont ElidingLabel::scaledFont(double scale) const
{
    QFont scaled = font();
    if (scaled.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, int(std::floor(scaled.pixelSize() * scale))));
    else
        scaled.setPointSizeF(std::max(1.0, scaled.pointSizeF() * scale));
    return scaled;
}

QFont ElidingLabel::shownFont() const
{
    const int room = std::max(0, contentsRect().width());
    const int height = std::max(0, contentsRect().height());
    const auto fits = [&](const QFont &candidate) {
        const QFontMetrics metrics(candidate);
        return metrics.horizontalAdvance(m_text) <= room && metrics.height() <= height;
    };
    if (m_smallestScale >= 1.0 || fits(font()))
        return font();
    // Down in steps of 5 % until the whole text fits its width and height; the smallest size
    // shortens it.
    for (double scale = 0.95; scale > m_smallestScale; scale -= 0.05) {
        const QFont candidate = scaledFont(scale);
        if (fits(candidate))
            return candidate;
    }
    return scaledFont(m_smallestScale);
}

// Measures in the font that paintEvent() draws with; another font would cut the text at the wrong
// place.
QString ElidingLabel::shownText() const
{
    return QFontMetrics(shownFont()).elidedText(m_text, Qt::ElideRight, std::max(0, contentsRect().width()));
}

// Measured in the full-size font even when the label may shrink, so it is given room for full size
// where there is some.
QSize ElidingLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_text) + m.left() + m.right() + 1,
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const QMargins m = contentsMargins();
    if (m_smallestScale < 1.0) {
        const QFontMetrics smallest(scaledFont(m_smallestScale));
        // With 8 characters to keep, "Notification" is measured as "Notifica…".
        const QString kept =
            m_text.size() > m_keepCharacters ? m_text.left(m_keepCharacters) + QStringLiteral("…") : m_text;
        return {std::min(hint.width(), smallest.horizontalAdvance(kept) + m.left() + m.right() + 1),
                smallest.height() + m.top() + m.bottom()};
    }
    // Never more than the hint, so a very short text does not ask for the width of "Ab…".
    return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("Ab…")) + m.left() + m.right()),
            hint.height()};
}

// Replaces QLabel's painting, so the enabled state, alignment and margins are applied by hand
// here.
void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(shownFont());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateTooltip();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        updateTooltip();
    }
}

void ElidingLabel::updateTooltip()
{
    // A text shown whole gets an empty tooltip, which clears an earlier one.
    setToolTip(shownText() == m_text ? QString() : m_text);
}

ElidedLinesLabel::ElidedLinesLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_full(text), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored across: the hint's width neither widens the layout nor limits the label. Down, the
    // layout asks heightForWidth().
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(m_full);
}

// Paragraphs share one budget of m_maxLines, each wrapping into what the earlier ones left. With 3
// lines, "a\n\nb\nc" fills up with "a", an empty line and "b"; "c" finds nothing left, so the last
// line becomes "b…". Line breaks at the end of the text are dropped first and take no lines.
QStringList ElidedLinesLabel::linesAt(int width) const
{
    QString text = m_full;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    bool cut = false;
    for (const QString &paragraph : paragraphs) {
        const int left = m_maxLines - int(lines.size());
        if (left <= 0) {
            cut = true;
            break;
        }
        if (paragraph.trimmed().isEmpty())
            lines << QString();
        else
            lines << elidedLines(paragraph, font(), width, left);
    }
    if (lines.size() > m_maxLines) { // a width too small to lay out
        lines = lines.mid(0, m_maxLines);
        cut = true;
    }
    // A last line that elidedLines() has shortened already gets no second "…". The list is not
    // empty here, since split() gives at least one paragraph and m_maxLines is at least 1.
    if (cut && width > 0 && !lines.last().endsWith(QChar(0x2026)))
        lines.last() = fontMetrics().elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, width);
    return lines;
}

int ElidedLinesLabel::heightForWidth(int width) const
{
    // Takes off the same margins as refit(), so both break the text at the same width.
    const QMargins margins = contentsMargins();
    const int lines = int(linesAt(width - margins.left() - margins.right()).size());
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ElidedLinesLabel::sizeHint() const
{
    int width = 0;
    for (const QString &paragraph : m_full.split(QLatin1Char('\n')))
        width = std::max(width, fontMetrics().horizontalAdvance(paragraph));
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ElidedLinesLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void ElidedLinesLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLinesLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

// Starts again from m_full, not from the text shown, so a label that grows wider gets its cut
// words back.
void ElidedLinesLabel::refit()
{
    const QMargins margins = contentsMargins();
    const QString shown = linesAt(width() - margins.left() - margins.right()).join(QLatin1Char('\n'));
    // setText() asks the layout for a new pass, so it is called only when the lines differ;
    // otherwise each resize would cause another pass.
    if (shown != text())
        setText(shown);
}

} // namespace zavoriz

#include "moc_eliding_label.cpp"
