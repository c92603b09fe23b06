#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/views/chart_tickers.h"
#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace zavoriz {

using namespace chart_view_internal;

QCPAxis *ChartView::Impl::axisFor(const QString &name, bool horizontal) const
{
    const auto it = axes.find(name);
    if (it != axes.end() && (it->second->orientation() == Qt::Horizontal) == horizontal)
        return it->second;
    // Unknown name: the first axis of the orientation.
    for (const ChartAxis &axis : spec.axes)
        if (axis.isHorizontal() == horizontal)
            if (auto found = axes.find(axis.name); found != axes.end())
                return found->second;
    return horizontal ? plot->xAxis : plot->yAxis;
}

void ChartView::Impl::setUpAxes()
{
    QCPAxisRect *rect = plot->axisRect();
    // Drop the extra axes of the previous description; keep the four default ones.
    for (QCPAxis *axis : rect->axes()) {
        if (axis != plot->xAxis && axis != plot->yAxis && axis != plot->xAxis2 && axis != plot->yAxis2)
            rect->removeAxis(axis);
    }
    axes.clear();
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        axis->setRangeReversed(false);
        axis->setLabel({});
    }

    std::vector<ChartAxis> wanted = spec.axes;
    const bool hasHorizontal =
        std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return a.isHorizontal(); });
    const bool hasVertical =
        std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return !a.isHorizontal(); });
    if (!hasHorizontal)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom));
    if (!hasVertical)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left));

    const ThemeColors &theme = currentTheme();
    const QColor labelColor = withOpacity(theme.onSurface, 0.7);
    std::map<ChartAxisSide, int> used;
    for (const ChartAxis &config : wanted) {
        QCPAxis *axis = nullptr;
        const int count = used[config.side]++;
        QCPAxis *defaults[] = {plot->xAxis, plot->xAxis2, plot->yAxis, plot->yAxis2};
        const QCPAxis::AxisType type = config.side == ChartAxisSide::Bottom ? QCPAxis::atBottom
                                       : config.side == ChartAxisSide::Top  ? QCPAxis::atTop
                                       : config.side == ChartAxisSide::Left ? QCPAxis::atLeft
                                                                            : QCPAxis::atRight;
        axis = count == 0 ? defaults[int(config.side)] : rect->addAxis(type);
        axes[config.name] = axis;

        axis->setVisible(config.visible);
        axis->setTickLabels(config.visible);
        axis->setBasePen(config.lineWidth > 0 ? QPen(withOpacity(theme.onSurface, 0.3), config.lineWidth)
                                              : Qt::NoPen);
        const QPen tickPen = config.tickLength > 0 ? QPen(withOpacity(theme.onSurface, 0.3), 1) : Qt::NoPen;
        axis->setTickPen(tickPen);
        axis->setTickLength(0, int(config.tickLength));
        axis->setSubTicks(false);
        axis->setTickLabelFont(textFont(TextStyle::SmallLabel));
        axis->setTickLabelColor(labelColor);
        axis->setLabelFont(textFont(TextStyle::MediumLabel));
        axis->setLabelColor(labelColor);
        axis->setLabel(config.title);
        axis->setTickLabelRotation(config.labelRotation);
        axis->grid()->setVisible(config.majorGrid.width > 0);
        axis->grid()->setPen(gridPen(config.majorGrid));
        axis->grid()->setZeroLinePen(gridPen(config.majorGrid));
        axis->grid()->setSubGridVisible(false);
        switch (config.kind) {
        case ChartAxisKind::DateTime:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitDateTicker(axis, config)));
            break;
        case ChartAxisKind::Category:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(axis, config.categories)));
            break;
        case ChartAxisKind::Numeric:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(
                new KitNumberTicker(axis, config.labelFormatter, config.tickSteps)));
            break;
        }
        axis->setRangeReversed(config.inverted);
    }
    // Axes the chart description lacked are part of the layout but not shown.
    for (const ChartAxis &config : wanted)
        if (std::none_of(spec.axes.begin(), spec.axes.end(),
                         [&](const ChartAxis &a) { return a.name == config.name; }))
            axes[config.name]->setVisible(false);
    trackAxis = axisFor(QString::fromLatin1(kPrimaryXAxis), true);
}

void ChartView::Impl::applyPlotOffsets()
{
    for (auto room = markerRooms.begin(); room != markerRooms.end();) {
        QCPAxis *axis = room->first;
        if (axis->range() != room->second.applied) { // zoomed, panned or set by its owner
            room = markerRooms.erase(room);
            continue;
        }
        const QCPRange &fitted = room->second.fitted;
        const int length =
            axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
        room->second.applied = QCPRange(
            fitted.lower, fitted.upper + fitted.size() * 8.0 / std::max(length > 16 ? length - 8 : 200, 1));
        axis->setRange(room->second.applied);
        ++room;
    }
    for (const auto &[axis, fitted] : offsetRanges) {
        const auto &[range, offset] = fitted;
        const int length =
            axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
        const double inner = double(length) - 2 * offset;
        if (inner <= 1) {
            axis->setRange(range);
            continue;
        }
        const double pad = range.size() * offset / inner;
        axis->setRange(range.lower - pad, range.upper + pad);
    }
}

void ChartView::Impl::fitRanges()
{
    offsetRanges.clear();
    markerRooms.clear();
    if (spec.heatmap)
        return;
    std::map<QCPAxis *, Extent> extents;
    for (int s = 0; s < int(spec.series.size()); ++s) {
        const DrawnSeries &d = drawn[s];
        if (!spec.series[s].visible || !d.xAxis)
            continue;
        extents[d.xAxis].add(d.xExtent);
        extents[d.yAxis].add(d.yExtent);
    }
    for (const auto &[name, axis] : axes) {
        const ChartAxis *config = spec.axis(name);
        Extent e = extents.count(axis) ? extents[axis] : Extent{};
        const bool category = config && config->kind == ChartAxisKind::Category;
        const bool date = config && config->kind == ChartAxisKind::DateTime;
        if (category && config) {
            e.add(0);
            e.add(std::max<double>(0, config->categories.size() - 1));
        }
        if (!e.valid()) {
            if (config && config->rangeWithoutData) {
                e.add(config->rangeWithoutData->first);
                e.add(config->rangeWithoutData->second);
            } else if (date) {
                const double now = double(QDateTime::currentMSecsSinceEpoch());
                e.add(now - 7 * kDayMs);
                e.add(now);
            } else {
                e.add(0);
                e.add(1);
            }
        }
        double low = config && config->minimum ? *config->minimum : e.low;
        double high = config && config->maximum ? *config->maximum : e.high;
        if (high < low)
            std::swap(low, high);
        if (high == low) {
            const double pad = date ? kDayMs / 2 : category ? 0.5 : std::max(std::abs(low) * 0.1, 1.0);
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
            if (high == low)
                high = low + 1;
        } else if (!config || config->rangePadding) {
            const double pad = category ? 0.5 : (high - low) * 0.05;
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
        } else if (!date && !category && !(config && config->maximum)) {
            // Without padding the highest point still keeps room for its marker: 8 pixels.
            const int length =
                axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
            const QCPRange fitted(low, high);
            high += (high - low) * 8.0 / std::max(length > 16 ? length - 8 : 200, 1);
            if (!(config && config->plotOffset > 0))
                markerRooms[axis] = {fitted, QCPRange(low, high)};
        }
        axis->setRange(low, high);
        if (config && config->plotOffset > 0)
            offsetRanges[axis] = {QCPRange(low, high), config->plotOffset};
    }
    applyPlotOffsets();
}

} // namespace zavoriz
