#include "common_components/views/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zavoriz {

ElidingLabel::ElidingLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidingLabel::setFullText(const QString &text)
{
    m_text = text;
    // QLabel keeps the text too (for accessibility and for code reading text()).
    QLabel::setText(text);
    updateGeometry();
    updateTooltip();
    update();
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, contentsRect().width()));
}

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
    return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("Ab…")) + m.left() + m.right()),
            hint.height()};
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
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
    setToolTip(shownText() == m_text ? QString() : m_text);
}

} // namespace zavoriz

#include "moc_eliding_label.cpp"
