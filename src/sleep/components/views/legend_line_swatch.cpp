/*
 * Paints a short sample of a chart series' line and pairs it with the series name as one legend
 * entry. legendEntry builds the row and passes the line's look to a LegendLineSwatch, which keeps
 * it and paints from those stored values alone.
 */
#include "sleep/components/views/legend_line_swatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace zavoriz {

LegendLineSwatch::LegendLineSwatch(const QColor &color, double width, const QVector<qreal> &dashes, double opacity,
                                   QWidget *parent)
    : QWidget(parent), m_color(color), m_width(std::min(width, 4.0)), m_dashes(dashes), m_opacity(opacity)
{
    setFixedSize(18, 12);
}

void LegendLineSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QPen pen(m_color, m_width);
    if (!m_dashes.isEmpty()) {
        // Dash lengths are in pixels and a pen counts them in line widths; shortened so that a
        // dashed line shows a gap within the swatch.
        QVector<qreal> pattern;
        // A dash of 8 at width 2 becomes 8 / 4 / 2 = 1 line width; one of 2 would become 0.25 and
        // is raised to 0.5, so short dashes don't vanish.
        for (qreal d : m_dashes)
            pattern << std::max<qreal>(d / 4 / m_width, 0.5);
        pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.drawLine(QPointF(1, height() / 2.0), QPointF(width() - 1, height() / 2.0));
}

QWidget *legendEntry(const QColor &color, double width, const QVector<qreal> &dashes, double opacity,
                     const QString &name, TextStyle style, QWidget *parent)
{
    // The swatch and the label are children of this widget, so deleting the entry frees them too.
    auto *item = new QWidget(parent);
    auto *line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new LegendLineSwatch(color, width, dashes, opacity, item));
    auto *text = new QLabel(name, item);
    text->setFont(textFont(style));
    line->addWidget(text);
    return item;
}

} // namespace zavoriz
