/*
 * Draws a rounded, bordered box behind one content widget and holds the content inside it through
 * layout margins. The box is painted from the margin alone, while the layout inset adds border
 * width and padding to that same margin, so the two must stay in step. Hover and selection only
 * change the border colour and need a repaint.
 */
#include "common_components/views/zavoriz_card.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

ZavorizCard::ZavorizCard(QWidget *content, Options options, QWidget *parent)
    : QWidget(parent), m_content(content), m_options(options)
{
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    if (content)
        layout->addWidget(content);
    // The option gives the width of the box, so the margin is added on both sides: 200 with margin
    // 8 makes 216.
    if (options.width)
        setFixedWidth(*options.width + 2 * options.margin);
    refreshKitStyle();
}

QColor ZavorizCard::borderColor() const
{
    const ThemeColors &t = currentTheme();
    // Hover is tested first, so it hides the selected colour while the pointer is inside.
    if (m_pointerOver && m_options.highlightOnHover)
        return t.outlineVariant;
    if (m_options.selected)
        return t.primary;
    return t.kitBorder;
}

int ZavorizCard::borderWidth() const
{
    return isMobileSize(this) ? 2 : 1;
}

void ZavorizCard::setSelected(bool selected)
{
    m_options.selected = selected;
    update();
}

void ZavorizCard::refreshKitStyle()
{
    const int inset = m_options.margin + borderWidth() + m_options.padding;
    layout()->setContentsMargins(inset, inset, inset, inset);
    update();
}

void ZavorizCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box = QRectF(rect()).adjusted(m_options.margin, m_options.margin, -m_options.margin, -m_options.margin);
    paintRoundedBox(p, box, 8, currentTheme().card, borderColor(), borderWidth());
}

void ZavorizCard::enterEvent(QEnterEvent *event)
{
    m_pointerOver = true;
    update();
    QWidget::enterEvent(event);
}

void ZavorizCard::leaveEvent(QEvent *event)
{
    m_pointerOver = false;
    update();
    QWidget::leaveEvent(event);
}

void ZavorizCard::showEvent(QShowEvent *event)
{
    // The inset from the constructor predates showing and may rest on another border width.
    watchWindowSize(this);
    refreshKitStyle();
    QWidget::showEvent(event);
}

}  // namespace zavoriz

#include "moc_zavoriz_card.cpp"
