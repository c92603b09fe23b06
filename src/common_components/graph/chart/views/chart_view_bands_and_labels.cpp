/*
 * Draws a chart's bands with their names and its free text labels as QCustomPlot items. Each band
 * becomes a filled rectangle or a single line on the grid layer, and its name is given several
 * places along the band to choose from. lineCrosses judges such a place by walking the graphs kept
 * in `drawn`, so it knows just the series drawn by then. Band names and value labels register in
 * separate stores, and drawnBandLabels reads the names back from theirs.
 */
#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/views/chart_items.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zavoriz {

using namespace chart_view_internal;

void ChartView::Impl::drawBandsAndLabels()
{
    const ThemeColors &theme = currentTheme();
    for (const ChartBand &band : spec.bands) {
        // A band needs both ends, but they may come in either order: low and high are sorted out
        // below.
        if (!hasValue(band.from) || !hasValue(band.to))
            continue;
        const ChartAxis *config = spec.axis(band.axis);
        // A band whose axis has no configuration is treated as lying on a vertical axis.
        const bool horizontal = config ? config->isHorizontal() : false;
        QCPAxis *axis = axisFor(band.axis, horizontal);
        QCPAxis *other = horizontal ? axisFor(QString::fromLatin1(kPrimaryYAxis), false)
                                    : axisFor(QString::fromLatin1(kPrimaryXAxis), true);
        const double low = std::min(band.from, band.to);
        const double high = std::max(band.from, band.to);
        const bool bordered = band.borderWidth > 0 && band.border.isValid();
        if (low == high && bordered) {
            // A band of no width is its line: a filled rectangle would have no area.
            auto *line = new KitInstantLine(plot, axis, low, band.border, band.borderWidth);
            line->setLayer(QStringLiteral("grid"));
            line->setClipToAxisRect(true);
        } else {
            auto *rect = new QCPItemRect(plot);
            rect->setLayer(QStringLiteral("grid")); // under the series
            rect->setClipToAxisRect(true);
            rect->setPen(bordered && low != high ? QPen(band.border, band.borderWidth) : QPen(Qt::NoPen));
            rect->setBrush(band.color);
            // Along the band's axis the corners are data coordinates; across it they are fractions
            // of the axis rect. The band therefore spans the whole plot area whatever range the
            // other axis shows.
            for (QCPItemPosition *corner : {rect->topLeft, rect->bottomRight}) {
                corner->setAxes(horizontal ? axis : other, horizontal ? other : axis);
                corner->setAxisRect(plot->axisRect());
                if (horizontal)
                    corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
                else
                    corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
            }
            if (horizontal) {
                rect->topLeft->setCoords(low, 0);
                rect->bottomRight->setCoords(high, 1);
            } else {
                // The top edge is the higher value unless the axis is reversed. A band from 20 to
                // 30 gets its top at 30, or at 20 on a reversed axis. The direction is read once
                // here, so it has to be set on the axis before the bands are drawn.
                rect->topLeft->setCoords(0, axis->rangeReversed() ? low : high);
                rect->bottomRight->setCoords(1, axis->rangeReversed() ? high : low);
            }
        }
        if (band.label.isEmpty())
            continue;
        auto *label = new KitBandLabel(plot, &drawnBandLabels);
        label->setLayer(QStringLiteral("grid"));
        label->setClipToAxisRect(true);
        label->position->setAxes(horizontal ? axis : other, horizontal ? other : axis);
        label->position->setAxisRect(plot->axisRect());
        if (horizontal) {
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(low, 0);
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            // At the start of the band, else at its end or its middle, wherever no line runs.
            const bool reversed = axis->rangeReversed();
            label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(0, low);
            label->setPositionAlignment(Qt::AlignLeft | (reversed ? Qt::AlignTop : Qt::AlignBottom));
            // The alignments keep the name inside the band at either edge. For 20 to 30 on an axis
            // that is not reversed, the text stands on 20, hangs from 30, or is centred on 25; a
            // reversed axis swaps standing and hanging.
            label->setPlaces({{low, Qt::AlignLeft | (reversed ? Qt::AlignTop : Qt::AlignBottom)},
                              {high, Qt::AlignLeft | (reversed ? Qt::AlignBottom : Qt::AlignTop)},
                              {(low + high) / 2, Qt::AlignLeft | Qt::AlignVCenter}},
                             [this](const QRectF &box) { return lineCrosses(box); });
        }
        label->setPadding(QMargins(4, 1, 4, 1));
        label->setFont(textFont(TextStyle::SmallLabel));
        label->setColor(band.labelColor.isValid() ? band.labelColor : withOpacity(theme.onSurface, 0.7));
        label->setText(band.label);
    }
    for (const ChartLabel &item : spec.labels) {
        // A label at the top needs no y, because it is placed by ratio at the upper edge of the
        // axis rect.
        if (!hasValue(item.x) || (!hasValue(item.y) && !item.atTop) || item.text.isEmpty())
            continue;
        // The cast gives both branches of the conditional one pointer type; the two label classes
        // differ.
        QCPItemText *label = item.atTop ? static_cast<QCPItemText *>(new KitEdgeLabel(plot, &drawnLabels))
                                        : new KitDataLabel(plot, &drawnLabels);
        label->setClipToAxisRect(true);
        label->position->setAxes(axisFor(item.xAxis, true), axisFor(item.yAxis, false));
        if (item.atTop) {
            label->position->setAxisRect(plot->axisRect());
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(item.x, 0);
            label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else {
            label->position->setCoords(item.x, item.y);
            label->setPositionAlignment(Qt::AlignCenter);
        }
        QFont font = textFont(TextStyle::SmallLabel);
        font.setPointSizeF(item.pointSize);
        font.setBold(item.bold);
        label->setFont(font);
        label->setColor(item.textColor.isValid() ? item.textColor : theme.onSurface);
        if (item.background.isValid()) {
            label->setBrush(item.background);
            label->setPen(Qt::NoPen);
        }
        label->setPadding(QMargins(4, 2, 4, 2));
        label->setText(item.text);
    }
}

bool ChartView::Impl::lineCrosses(const QRectF &box) const
{
    // `drawn` and the series of the spec share their index. Only line, step line and spline series
    // keep a graph in `line`, so areas, columns and trend lines do not count as crossing.
    for (size_t s = 0; s < drawn.size() && s < spec.series.size(); ++s) {
        const QCPGraph *line = drawn[s].line;
        if (!line || !spec.series[s].visible || !line->visible())
            continue;
        // Half the pen's width plus half a pixel: a pen of 2 reaches 1.5 pixels to each side. The
        // margin also gives a level or upright segment an area, without which QRectF::intersects
        // would report no overlap.
        const double half = line->pen().widthF() / 2 + 0.5;
        const QCPAxis *keys = line->keyAxis();
        const QCPAxis *values = line->valueAxis();
        // Each segment between two points with values, as the box around it: a straight line
        // and a step between the two lie inside it.
        std::optional<QPointF> previous;
        for (auto it = line->data()->constBegin(); it != line->data()->constEnd(); ++it) {
            if (!std::isfinite(it->key) || !std::isfinite(it->value)) {
                previous.reset();
                continue;
            }
            const QPointF point(keys->coordToPixel(it->key), values->coordToPixel(it->value));
            // The first point, or the first after a gap, forms a box with itself, so a lone point
            // still counts. The test errs towards a crossing: a segment from (0, 0) to (100, 100)
            // also claims a label near (80, 10).
            const QPointF from = previous.value_or(point);
            previous = point;
            const QRectF around = QRectF(from, point).normalized().adjusted(-half, -half, half, half);
            if (around.intersects(box))
                return true;
        }
    }
    return false;
}

QStringList ChartView::drawnBandLabels() const
{
    QStringList texts;
    // The cast relies on text items being the ones that register in this store, as the band labels
    // above do.
    for (const auto &[owner, box] : m->drawnBandLabels.boxes)
        texts << static_cast<const QCPItemText *>(owner)->text();
    return texts;
}

} // namespace zavoriz
