/*
 * Draws a heatmap as a grid of coloured rectangles with centred texts, using the top x axis and
 * the left y axis. Column c and row r sit at the whole-number coordinates (c, r), which the
 * tickers, ranges, cells and texts have in common. Both axes are entered in `axes` under the
 * primary names. The name lists set the size of the grid, while colours, texts and bold flags may
 * be shorter.
 */
#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/views/chart_tickers.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QFontMetricsF>

namespace zavoriz {

using namespace chart_view_internal;

void ChartView::Impl::drawHeatmap()
{
    // The heatmap has to be set before this is called, since it is dereferenced straight away.
    const ChartHeatmap &heat = *spec.heatmap;
    const int rows = int(heat.rowNames.size());
    const int columns = int(heat.columnNames.size());
    QCPAxis *x = plot->xAxis2;
    QCPAxis *y = plot->yAxis;
    x->setVisible(true);
    y->setVisible(true);
    for (QCPAxis *axis : {x, y}) {
        axis->setBasePen(Qt::NoPen);
        axis->setTickPen(Qt::NoPen);
        axis->grid()->setVisible(false);
        axis->setTickLabelFont(textFont(TextStyle::SmallLabel));
        axis->setTickLabelColor(currentTheme().onSurface);
    }
    // Names stay on one line of at most 80 pixels, cut with an ellipsis: long variable strings
    // would otherwise widen the name column and crowd the header names out of their columns.
    // Every row and column keeps its name: rows are 32 pixels high, columns as wide as a name.
    const QFontMetricsF metrics(textFont(TextStyle::SmallLabel));
    // Measured in the same font as the tick labels, so the 80 pixels hold for the text as drawn.
    auto elided = [&metrics](const QStringList &names) {
        QStringList out;
        for (const QString &name : names)
            out << metrics.elidedText(name, Qt::ElideRight, 80);
        return out;
    };
    x->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(x, elided(heat.columnNames), false)));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(y, elided(heat.rowNames), false)));
    // Half a unit is added around the outer centres: three columns at 0, 1 and 2 give a range from
    // -0.5 to 2.5.
    x->setRange(-0.5, columns - 0.5);
    y->setRange(-0.5, rows - 0.5);
    // Puts row 0 at the top. Smaller y values now lie higher, which is why a cell's top corner
    // below takes r - 0.42.
    y->setRangeReversed(true);
    axes[QString::fromLatin1(kPrimaryXAxis)] = x;
    axes[QString::fromLatin1(kPrimaryYAxis)] = y;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *cell = new QCPItemRect(plot);
            cell->topLeft->setAxes(x, y);
            cell->bottomRight->setAxes(x, y);
            // A cell fills 0.92 of its column and 0.84 of its row, leaving gaps between
            // neighbours. Column 1 of row 0 spans x 0.54 to 1.46 and y -0.42 to 0.42.
            cell->topLeft->setCoords(c - 0.46, r - 0.42);
            cell->bottomRight->setCoords(c + 0.46, r + 0.42);
            // A cell without an entry keeps an invalid colour and is left unfilled.
            const QColor color =
                r < int(heat.colors.size()) && c < int(heat.colors[r].size()) ? heat.colors[r][c] : QColor();
            cell->setPen(Qt::NoPen);
            cell->setBrush(color.isValid() ? QBrush(color) : Qt::NoBrush);
            auto *text = new QCPItemText(plot);
            text->position->setAxes(x, y);
            text->position->setCoords(c, r);
            text->setPositionAlignment(Qt::AlignCenter);
            const bool bold = r < int(heat.bold.size()) && c < int(heat.bold[r].size()) && heat.bold[r][c];
            text->setFont(textFont(TextStyle::SmallLabel, 0, bold ? 700 : 400));
            text->setColor(currentTheme().onSurface);
            text->setText(r < int(heat.texts.size()) && c < int(heat.texts[r].size()) ? heat.texts[r][c]
                                                                                      : QString());
        }
    }
}

} // namespace zavoriz
