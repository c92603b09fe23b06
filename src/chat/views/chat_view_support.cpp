/*
 * Shared building blocks for chat views: labels with palette colours, a box that remembers its
 * content's measurements, and a rounded frame with padding. ChatMeasuredBox has no layout; it
 * stretches one content widget over itself and answers size questions from caches. Layout
 * requests, a show or new content empty these caches, and all but the show also tell the parent
 * layout to ask again. Colours are taken when a widget is made, so a theme switch does not reach
 * them by itself.
 */
#include "chat/views/chat_view_support.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/kit_paint.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

QLabel *chatLabel(const QString &text, TextStyle style, int weight, const QColor &color, bool italic, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps markup in the text visible as typed; QLabel would otherwise detect and
    // render it.
    label->setTextFormat(Qt::PlainText);
    QFont font = textFont(style, 0, weight);
    font.setItalic(italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *chatLinesLabel(const QString &text, int maxLines, TextStyle style, int weight, const QColor &color,
                       QWidget *parent)
{
    auto *label = new ElidedLinesLabel(text, maxLines, parent);
    label->setFont(textFont(style, 0, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QColor chatOnSurface(double opacity)
{
    return withOpacity(currentTheme().onSurface, opacity);
}

QColor assistantColor()
{
    // The values are ARGB with alpha first: 0xFFC2185B is opaque red 194, green 24, blue 91.
    return isDarkTheme() ? QColor::fromRgba(0xFFFECACA) : QColor::fromRgba(0xFFC2185B);
}

ChatMeasuredBox::ChatMeasuredBox(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool ChatMeasuredBox::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

// Looks for the width among the remembered pairs before measuring. Without content it returns -1,
// Qt's answer for no height that depends on width.
int ChatMeasuredBox::heightForWidth(int width) const
{
    if (!m_content)
        return -1;
    for (const Measure &measure : m_heights)
        if (measure.width == width)
            return measure.height;
    int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // The content's own limits are applied here: a measured 500 with a maximum of 300 gives 300.
    height = std::clamp(height, m_content->minimumHeight(), m_content->maximumHeight());
    m_heights[m_nextHeight] = {width, height};
    // Wraps around, so once the array is full the oldest entry is overwritten.
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

QSize ChatMeasuredBox::sizeHint() const
{
    if (!m_content)
        return QWidget::sizeHint();
    if (!m_sizeHint)
        m_sizeHint = m_content->sizeHint();
    return *m_sizeHint;
}

QSize ChatMeasuredBox::minimumSizeHint() const
{
    if (!m_content)
        return QWidget::minimumSizeHint();
    if (!m_minimumSizeHint)
        m_minimumSizeHint = m_content->minimumSizeHint();
    return *m_minimumSizeHint;
}

// Swaps the shown content; null leaves the box empty. The old widget is only released from the
// filter, not deleted, so its owner must do that. The new one should already be a child of this
// box, since its geometry is set in the box's coordinates and show() on a parentless widget opens
// a window.
void ChatMeasuredBox::setContent(QWidget *content)
{
    if (m_content)
        m_content->removeEventFilter(this);
    m_content = content;
    if (content) {
        content->installEventFilter(this);
        content->setGeometry(rect());
        content->show();
    }
    // Must come before updateGeometry, or the parent layout could be given the old content's
    // sizes.
    forgetMeasures();
    updateGeometry();
}

bool ChatMeasuredBox::event(QEvent *event)
{
    // Without a layout of its own, the box hears of the content's new geometry as a layout request.
    if (event->type() == QEvent::LayoutRequest) {
        forgetMeasures();
        updateGeometry();
    } else if (event->type() == QEvent::Show) {
        // Styles and fonts may only be settled when a widget is shown, so earlier measurements are
        // not kept.
        forgetMeasures();
    }
    return QWidget::event(event);
}

bool ChatMeasuredBox::eventFilter(QObject *watched, QEvent *event)
{
    // Something inside the content changed: its layout is about to be redone.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        forgetMeasures();
        updateGeometry();
    }
    // The event is passed on, so the content still redoes its own layout.
    return QWidget::eventFilter(watched, event);
}

void ChatMeasuredBox::resizeEvent(QResizeEvent *)
{
    if (m_content)
        m_content->setGeometry(rect());
}

void ChatMeasuredBox::forgetMeasures()
{
    m_heights.fill({});
    m_sizeHint.reset();
    m_minimumSizeHint.reset();
}

// Selectable monospace text that scrolls once it is taller than the box allows; maxHeight counts
// the padding and must be above 24.
QWidget *chatMonoTextBox(const QString &text, const QString &objectName, int maxHeight)
{
    const ThemeColors &t = currentTheme();
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(monoFont(12));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    // Transparent backgrounds let the fill painted by the surrounding ChatBox show through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // 24 is the padding of 12 above and below. With maxHeight 200, inner is 176: a label hint of
    // 40 gives a minimum of 44, while a hint of 300 is held at 176 and scrolls.
    const int inner = maxHeight - 24;
    scroll->setMaximumHeight(inner);
    scroll->setMinimumHeight(std::min(label->sizeHint().height() + 4, inner));
    return new ChatBox(scroll, t.surface, withOpacity(t.outline, 0.2), 8, 12);
}

ChatBox::ChatBox(QWidget *content, QColor fill, QColor border, int radius, int padding, QWidget *parent, int borderWidth)
    : QWidget(parent), m_content(content), m_fill(fill), m_border(border), m_radius(radius), m_borderWidth(borderWidth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // Adding the content to the layout makes it a child of the box, which then deletes it.
    layout->addWidget(content);
}

void ChatBox::setColors(QColor fill, QColor border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void ChatBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a border one pixel wide on pixel centres, keeping it sharp and
    // inside the widget: a width of 100 is drawn from 0.5 to 99.5.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_fill, m_border, m_borderWidth);
}

}  // namespace zavoriz

#include "moc_chat_view_support.cpp"
