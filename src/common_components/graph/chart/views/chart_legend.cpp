/*
 * Shows the names and colours of a chart's series, wrapped in rows below the plot or stacked at
 * its right. ChartLegend filters the series of a spec into entries, hands them to the inner widget
 * that measures and paints them, and then sizes itself from those measurements. Measuring and
 * painting repeat the same wrapping rule, so the two must change together. New content, a new font
 * or a new width below the plot leads to another sizing.
 */
#include "common_components/graph/chart/views/chart_legend.h"

#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace zavoriz {

namespace chart_view_internal {

ChartLegendEntries::ChartLegendEntries(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLegendEntries"));
    setFont(textFont(TextStyle::SmallLabel));
}

bool ChartLegendEntries::setEntries(std::vector<Entry> entries, ChartLegendPosition position)
{
    // Unchanged content returns early, which spares a layout pass and a repaint.
    if (entries == m_entries && position == m_position)
        return false;
    m_entries = std::move(entries);
    m_position = position;
    updateGeometry();
    update();
    return true;
}

int ChartLegendEntries::entryWidth(const Entry &entry) const
{
    return kSquare + kGap + QFontMetrics(font()).horizontalAdvance(entry.name);
}

int ChartLegendEntries::rowHeight() const
{
    return std::max(kSquare, QFontMetrics(font()).height());
}

int ChartLegendEntries::widestEntry() const
{
    int widest = 0;
    for (const Entry &entry : m_entries)
        widest = std::max(widest, entryWidth(entry));
    return widest;
}

int ChartLegendEntries::heightAt(int width) const
{
    // Without this an empty list at the right would give a height of -kRowGap.
    if (m_entries.empty())
        return 0;
    if (m_position == ChartLegendPosition::Right)
        return int(m_entries.size()) * (rowHeight() + kRowGap) - kRowGap;
    int rows = 1, x = 0;
    for (const Entry &entry : m_entries) {
        const int w = entryWidth(entry);
        // The x > 0 test keeps a name wider than the legend from leaving an empty row before it.
        // At width 200, three entries of 80 start at 0, 96 and 192; the third would end at 272, so
        // it opens a second row.
        if (x > 0 && x + w > width) {
            ++rows;
            x = 0;
        }
        x += w + kEntryGap;
    }
    return rows * (rowHeight() + kRowGap) - kRowGap;
}

QSize ChartLegendEntries::sizeHint() const
{
    const int w = m_position == ChartLegendPosition::Right ? widestEntry() : std::max(width(), 100);
    return {w, heightAt(w)};
}

void ChartLegendEntries::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const ThemeColors &theme = currentTheme();
    const int row = rowHeight();
    int x = 0, y = 0;
    for (const Entry &entry : m_entries) {
        const int w = entryWidth(entry);
        // Must match the test in heightAt, or the painted rows would not fit the height reserved
        // for them.
        if (m_position == ChartLegendPosition::Bottom && x > 0 && x + w > width()) {
            x = 0;
            y += row + kRowGap;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.color);
        painter.drawRoundedRect(QRectF(x, y + (row - kSquare) / 2.0, kSquare, kSquare), 2, 2);
        painter.setPen(theme.onSurface);
        painter.drawText(QRect(x + kSquare + kGap, y, w - kSquare - kGap, row),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.name);
        if (m_position == ChartLegendPosition::Right)
            y += row + kRowGap;
        else
            x += w + kEntryGap;
    }
}

ChartLegend::ChartLegend(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("chartLegend"));
    setFrameShape(QFrame::NoFrame);
    // The entries follow the viewport's width, so names below the plot wrap to it; there is no
    // horizontal scroll bar to reach beyond it.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // setWidget hands ownership to the scroll area.
    m_entries = new ChartLegendEntries;
    setWidget(m_entries);
    hide();
}

void ChartLegend::setContent(const ChartSpec &spec)
{
    std::vector<ChartLegendEntries::Entry> entries;
    if (spec.legend != ChartLegendPosition::None && !spec.heatmap)
        for (const ChartSeries &series : spec.series)
            if (series.visible && series.inLegend && !series.name.isEmpty())
                entries.push_back({series.name, withAlpha(series.color, series.opacity)});
    m_position = spec.legend;
    m_entries->setEntries(std::move(entries), spec.legend);
    // Reads the entries just set, so it has to come after setEntries. A spec whose series are all
    // filtered out hides the legend.
    setVisible(spec.legend != ChartLegendPosition::None && !m_entries->entries().empty());
    fitSize();
}

void ChartLegend::refreshStyle()
{
    // Widths and row height are measured with this font, so the size is fitted again afterwards.
    m_entries->setFont(textFont(TextStyle::SmallLabel));
    m_entries->update();
    fitSize();
}

void ChartLegend::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // fitSize changes the height, which brings another resize event; comparing widths stops that
    // from repeating.
    if (m_position == ChartLegendPosition::Bottom && event->oldSize().width() != event->size().width())
        fitSize();
}

void ChartLegend::fitSize()
{
    const int row = QFontMetrics(m_entries->font()).height() + 4;
    if (m_position == ChartLegendPosition::Right) {
        // Lifts the fixed height a legend below the plot may have left; the width is freed the
        // same way in the other case.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(std::min(180, m_entries->widestEntry() + verticalScrollBar()->sizeHint().width() + 4));
        return;
    }
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    const int width = std::max(1, viewport()->width());
    // With a font height of 14, row is 18: one row of entries gives 14 + 2 = 16, while three rows
    // need 50 and are capped at 36 + 2 = 38, the rest being scrolled.
    setFixedHeight(std::min(m_entries->heightAt(width), 2 * row) + 2);
}

} // namespace chart_view_internal

} // namespace zavoriz
