/*
 * Paints one horizontal bar per zone with its label at the left, and a column of times at the
 * right. paintEvent() computes the layout afresh from the current width and the bars given at
 * construction. The bars come first; then either a plain time column or, for power, a two-line
 * legend is drawn, both splitting the height into the same slots as the bars.
 */
#include "training/components/zone_graph/views/time_in_zone_graph.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace zavoriz {

TimeInZoneGraph::TimeInZoneGraph(ZoneGraphKind kind, std::vector<ZoneBar> bars, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_bars(std::move(bars))
{
    setFixedHeight(160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimeInZoneGraph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &theme = currentTheme();
    const QColor barColor = theme.dark ? QColor(Qt::white) : withOpacity(QColor(Qt::black), 0.87);
    const QColor text = theme.onSurface;
    const QColor dimmed = withOpacity(theme.onSurface, 0.6);
    const bool power = m_kind == ZoneGraphKind::Power;
    // At a width of 600 the power list takes 150 and leaves the chart 450; the other kinds take
    // 100 and leave 500.
    const int listWidth = power ? width() / 4 : 100;
    const QRectF chart(0, 0, width() - listWidth, height());
    const int n = int(m_bars.size());
    // Has to come before the height is divided by n.
    if (n == 0)
        return;

    const QFont labelFont = textFont(TextStyle::SmallBody, 10);
    const QFontMetrics labelMetrics(labelFont);
    int labelWidth = 0;
    for (const ZoneBar &bar : m_bars)
        labelWidth = std::max(labelWidth, labelMetrics.horizontalAdvance(bar.label));
    // Labels share one width, the widest plus 8, so that the bars start at the same x. It is held
    // to half the chart, and longer labels are elided to fit.
    labelWidth = std::min(labelWidth + 8, int(chart.width() / 2));
    const double slot = chart.height() / n;
    const QRectF plot(chart.left() + labelWidth, chart.top(), chart.width() - labelWidth - 8, chart.height());

    // Bars as a category axis stacks them, the first zone at the bottom and the last at the top,
    // so each stands beside its zone's time line; 70 % of their slot, rounded ends.
    for (int i = 0; i < n; ++i) {
        const ZoneBar &bar = m_bars[size_t(i)];
        // Counts slots from the bottom: with five zones a slot is 32 high, zone 0 starts at y 128
        // and zone 4 at 0.
        const QRectF row(chart.left(), chart.top() + (n - 1 - i) * slot, chart.width(), slot);
        p.setFont(labelFont);
        p.setPen(text);
        p.drawText(QRectF(row.left(), row.top(), labelWidth - 6, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                   labelMetrics.elidedText(bar.label, Qt::ElideRight, labelWidth - 6));
        // Shares are not normalised and can pass 100, which would draw beyond the plot.
        const double share = std::clamp(bar.percentage, 0.0, 100.0) / 100.0;
        const double h = slot * 0.7;
        const QRectF rect(plot.left(), row.top() + (slot - h) / 2, plot.width() * share, h);
        if (rect.width() > 0) {
            QPainterPath path;
            // Bars narrower than 8 get a smaller horizontal radius, so the corners fit the width:
            // 3 wide gives 1.5.
            path.addRoundedRect(rect, std::min(4.0, rect.width() / 2), 4);
            p.fillPath(path, barColor);
        }
    }

    const QRectF list(width() - listWidth, 0, listWidth, height());
    const QFont timeFont = textFont(TextStyle::SmallBody, 10);
    p.setFont(timeFont);
    if (!power) {
        // One line per zone, last zone at the top.
        for (int i = 0; i < n; ++i) {
            const ZoneBar &bar = m_bars[size_t(n - 1 - i)];
            p.setPen(text);
            p.drawText(QRectF(list.left(), list.top() + i * slot, list.width(), slot), Qt::AlignLeft | Qt::AlignVCenter,
                       zoneTimeText(bar, m_kind));
        }
        return;
    }
    const QFont small = textFont(TextStyle::SmallLabel, 9);
    // Runs top down, the reverse of the bars, so the name rather than the position links an entry
    // to its bar.
    for (int i = 0; i < n; ++i) {
        const ZoneBar &bar = m_bars[size_t(i)];
        const QRectF row(list.left(), list.top() + i * slot, list.width(), slot);
        p.fillRect(QRectF(row.left(), row.center().y() - 6, 12, 12), barColor);
        const QRectF textRect(row.left() + 18, row.top(), row.width() - 18, row.height());
        p.setFont(timeFont);
        p.setPen(text);
        // Name and time meet at the middle of the slot: the name sits at the bottom of the upper
        // half, the time at the top of the lower.
        p.drawText(QRectF(textRect.left(), textRect.top(), textRect.width(), textRect.height() / 2),
                   Qt::AlignLeft | Qt::AlignBottom, QFontMetrics(timeFont).elidedText(bar.name, Qt::ElideRight, int(textRect.width())));
        p.setFont(small);
        p.setPen(dimmed);
        p.drawText(QRectF(textRect.left(), textRect.center().y(), textRect.width(), textRect.height() / 2),
                   Qt::AlignLeft | Qt::AlignTop, zoneTimeText(bar, m_kind));
    }
}

} // namespace zavoriz

#include "moc_time_in_zone_graph.cpp"
